// The passage study pane with the bridge stubbed at its one seam: the study package card and
// its download, the Strong's tab over a range label's merged replies, the lexicon lookup,
// labels without numbers, and the version comparison.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AppPreferencesProvider } from "../../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../../preferences/appPreferences";
import { DownloadController } from "../../downloads/downloadController";
import { installFakeHost, tick, type FakeHost, type Handlers } from "../../test/fakeHost";
import type { Translation } from "../../native/types";
import { para, verse, verseEnd } from "../../reader/testNodes";
import { PassageStudyPanel } from "./PassageStudyPanel";
import { ThemeProvider } from "../../preferences/ThemeProvider";
import { HighlightStore } from "../../stores/highlightStore";
import type { HighlightEntry } from "../../native/types";
import type { SelectedVerse } from "../../reader/verseActions";
import type { StudyVerseActions } from "./StudyVerses";
import { mergeStudies, referenceLabel, verseLabelNumbers, type PassageStudy } from "./studyData";
import { createShellStores, ShellStoresContext, type ShellStores } from "../../shared/ShellStores";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const book = (code: string, name: string): Translation["books"][number] => ({ code, name, chapters: Array.from({ length: 50 }, (_, i) => i + 1) });
const kjv: Translation = { id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books: [book("JHN", "John"), book("ACT", "Acts")] };
const web: Translation = { id: 2, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr", books: [book("JHN", "John")] };

function chapter(verses: Record<string, string>) {
  return { number: 3, content: [para("p", ...Object.entries(verses).flatMap(([label, text]) => [verse(label), text, verseEnd(label)]))] };
}

const entry = (number: string, lemma: string) => ({ number, lemma, transliteration: "tr", pronunciation: "pr", definition: `def of ${number}`, usage: `usage of ${number}` });

function study(label: string, numbers: string[], installed = true): PassageStudy {
  return {
    installed,
    attribution: installed ? "Strong's credit" : "",
    tagged: installed ? { bookCode: "JHN", chapter: 3, verse: label, text: `KJV text ${label}`, numbers } : null,
    entries: installed ? numbers.map((n) => entry(n, `lemma ${n}`)) : [],
    references: [],
    installedEditions: installed ? ["step-lexicons"] : [],
    treasury: [],
    referencesInstalled: false,
  };
}

let host: FakeHost;
let root: Root;
let container: HTMLElement;
let installed = true;

function handlers(extra: Handlers = {}): Handlers {
  return {
    get_chapter: (args) => {
      const position = args.position as { translationId: number };
      return position.translationId === 1 ? chapter({ "16": "For God so loved", "17-18": "For God sent", "19a": "And this" }) : chapter({ "16": "For God so loved the world (WEB)" });
    },
    get_passage_study: (args) => {
      const label = args.verse as string;
      return study(label, label === "17" ? ["G25", "G3056"] : label === "18" ? ["G3056", "G2316"] : ["G25"], installed);
    },
    get_step_lexicon: (args) =>
      args.number === "G25" ? [{ tag: "G0025 love", related: "", lemma: "ἀγαπάω", transliteration: "agapaō", morphology: "verb", gloss: "to love", definition: "one\ntwo" }] : [],
    ...extra,
  };
}

beforeEach(() => {
  installed = true;
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host?.remove();
});

async function show(
  label: string,
  tool: "strongs" | "references" | "commentaries" | "compare" = "strongs",
  controller = new DownloadController({ phone: () => false }),
  onOpenReference?: (reference: string, translationId: number) => Promise<void>,
  verseActions?: StudyVerseActions,
  stores?: ShellStores,
) {
  const panel = (
    <PassageStudyPanel position={{ translationId: 1, bookCode: "JHN", chapter: 3, verse: label }} translations={[kjv, web]} downloads={controller} tool={tool} onOpenReference={onOpenReference} verseActions={verseActions} />
  );
  await act(async () =>
    root.render(
      <AppPreferencesProvider initial={defaultAppPreferences}>
        <ThemeProvider>{stores ? <ShellStoresContext.Provider value={stores}>{panel}</ShellStoresContext.Provider> : panel}</ThemeProvider>
      </AppPreferencesProvider>,
    ),
  );
  await act(async () => {
    await tick();
    await tick();
  });
}

const text = () => container.textContent ?? "";
const toolNames = () => [...container.querySelectorAll("[aria-label='Passage study'] > div [role=tab]")].map((tab) => tab.textContent);
const button = (name: string) => [...container.querySelectorAll("button")].find((candidate) => candidate.textContent?.startsWith(name)) as HTMLButtonElement;

describe("study data", () => {
  it("reads verse label numbers", () => {
    const cases: Array<[string, string[]]> = [["16", ["16"]], ["16-18", ["16", "17", "18"]], ["3a", []], ["016", []], ["18-16", []], ["1000", []], ["0", []]];
    for (const [label, numbers] of cases) expect(verseLabelNumbers(label), label).toEqual(numbers);
  });

  it("labels references and merges replies by number and label", () => {
    const name = (code: string) => ({ JHN: "John", ACT: "Acts" })[code] ?? code;
    const at = (bookCode: string, chapter: number, verse: string) => ({ bookCode, chapter, verse });
    const cases: Array<[ReturnType<typeof at>, ReturnType<typeof at>, string]> = [
      [at("JHN", 3, "16"), at("JHN", 3, "16"), "John 3:16"],
      [at("JHN", 3, "16"), at("JHN", 3, "18"), "John 3:16–18"],
      [at("JHN", 3, "36"), at("JHN", 4, "2"), "John 3:36–4:2"],
      [at("JHN", 21, "25"), at("ACT", 1, "1"), "John 21:25–Acts 1:1"],
    ];
    for (const [start, end, label] of cases) expect(referenceLabel({ start, end }, name)).toBe(label);
    const first = { ...study("17", ["G25", "G3056"]), references: [{ start: at("ACT", 1, "1"), end: at("ACT", 1, "1") }] };
    const second = { ...study("18", ["G3056", "G2316"]), installed: false, references: [{ start: at("ACT", 1, "1"), end: at("ACT", 1, "1") }] };
    const merged = mergeStudies([first, second], ["17", "18"], name);
    expect(merged.installed).toBe(true);
    expect(merged.entries.map((e) => e.number)).toEqual(["G25", "G3056", "G2316"]);
    expect(merged.references.map((r) => r.label)).toEqual(["Acts 1:1"]);
    expect(merged.tagged.map((t) => t.verse)).toEqual(["17", "18"]);
  });
});

// In the main window the shell's study data store says whether the library holds any cross
// reference; only then is the cross-reference tool offered.
describe("the cross-reference tool", () => {
  const at = (bookCode: string, chapter: number, verse: string) => ({ bookCode, chapter, verse });
  const everyTool = ["Strong’s", "Cross-references", "Commentaries", "Compare versions"];
  const withoutReferences = ["Strong’s", "Commentaries", "Compare versions"];

  it.each([
    // what the library holds, the tools offered
    ["a package without references", {}, withoutReferences],
    ["a package holding references (none for this verse)", { referencesInstalled: true }, everyTool],
    ["the treasury edition", { installedEditions: ["step-lexicons", "tsk"] }, everyTool],
  ])("with %s", async (_case, holds, tools) => {
    host = installFakeHost(handlers({ get_passage_study: (args) => ({ ...study(args.verse as string, ["G25"]), ...holds }) }));
    const stores = createShellStores();
    await act(async () => stores.study.reload());
    // A tab asking for the cross references shows them only where they are offered.
    await show("16", "references", undefined, undefined, undefined, stores);
    expect(toolNames()).toEqual(tools);
    const selected = container.querySelector("[aria-label='Passage study'] [role=tab][aria-selected=true]")?.textContent;
    expect(selected).toBe(tools === everyTool ? "Cross-references" : "Strong’s");
    expect(text().includes("No cross-references are available for this verse.")).toBe(tools === everyTool);
    expect(text().includes("Strong’s tags for the KJV passage at 3:16")).toBe(tools !== everyTool);
  });

  it("is hidden until the library has answered, and appears once a package with references is installed", async () => {
    installed = false;
    let answer: (() => void) | null = null;
    const package_ = { references: [{ start: at("ROM", 5, "8"), end: at("ROM", 5, "8") }], referencesInstalled: true };
    host = installFakeHost(
      handlers({
        get_passage_study: (args) => {
          const reply = { ...study(args.verse as string, ["G25"], installed), ...(installed ? package_ : {}) };
          return answer === null && args.bookCode === "GEN" ? new Promise((resolve) => (answer = () => resolve(reply))) : reply;
        },
        download_study_resources: async () => {
          installed = true;
          return null;
        },
      }),
    );
    const stores = createShellStores();
    const start = stores.study.reload();
    await show("16", "strongs", undefined, undefined, undefined, stores);
    // Before and after the first reply (nothing installed): not offered.
    expect(toolNames()).toEqual(withoutReferences);
    await act(async () => {
      answer!();
      await start;
    });
    expect(toolNames()).toEqual(withoutReferences);
    await act(async () => {
      button("Save study resources · ").click();
      await tick();
      await tick();
      await tick();
    });
    expect(text()).toContain("KJV text 16");
    expect(toolNames()).toEqual(everyTool);
    await act(async () => button("Cross-references").click());
    await act(async () => {
      await tick();
      await tick();
    });
    expect(container.querySelector('article[aria-label="Romans 5:8"]')).not.toBeNull();
  });
});

describe("the passage study pane", () => {
  it("offers the study package when it is not saved, and reloads after its download", async () => {
    installed = false;
    host = installFakeHost(
      handlers({
        download_study_resources: async () => {
          installed = true;
          return null;
        },
      }),
    );
    await show("16");
    // The card says what the package holds, and promises no cross-references: it has none.
    expect(text()).toContain("Add the Strong’s dictionary and KJV verse tags");
    const card = [...container.querySelectorAll("h3")].find((h) => h.textContent === "Add the Strong’s dictionary and KJV verse tags")!.parentElement!;
    expect(card.textContent).not.toMatch(/cross-reference/i);
    const save = button("Save study resources · ");
    expect(save.textContent).toMatch(/^Save study resources · \d+\.\d MB$/);
    await act(async () => {
      save.click();
      await tick();
      await tick();
      await tick();
    });
    expect(host.calls.find((call) => call.command === "download_study_resources")?.args).toMatchObject({ operationId: expect.any(String) });
    expect(host.calls.find((call) => call.command === "download_study_resources")?.args).not.toHaveProperty("resourceId");
    expect(text()).toContain("KJV text 16");
  });

  it("merges a range label's verses and looks up the lexicon", async () => {
    host = installFakeHost(handlers());
    await show("17-18");
    const studied = host.calls.filter((call) => call.command === "get_passage_study").map((call) => call.args.verse);
    expect(studied).toEqual(["17", "18"]);
    expect(text()).toContain("KJV text 17");
    expect(text()).toContain("KJV text 18");
    expect(container.querySelectorAll("details summary").length).toBeGreaterThanOrEqual(3);
    expect([...container.querySelectorAll("details > summary")].map((s) => s.textContent).filter((s) => s?.startsWith("G"))).toEqual([
      "G25 lemma G25 tr",
      "G3056 lemma G3056 tr",
      "G2316 lemma G2316 tr",
    ]);
    // The lexicon edition is installed: opening it looks up the first tagged number.
    const lexicon = [...container.querySelectorAll("details")].find((d) => d.querySelector("summary")?.textContent === "Strong's Greek and Hebrew dictionaries")!;
    await act(async () => {
      lexicon.open = true;
      lexicon.dispatchEvent(new Event("toggle"));
      await tick();
      await tick();
    });
    expect(host.calls.filter((call) => call.command === "get_step_lexicon").map((call) => call.args.number)).toEqual(["G25"]);
    expect(text()).toContain("ἀγαπάω · to love G0025");
  });

  it("draws the dictionary's and the lexicon's emphasis as emphasis", async () => {
    host = installFakeHost(
      handlers({
        get_passage_study: (args) => {
          const reply = study(args.verse as string, ["G25"]);
          // "def of G25": "def" italic; "usage of G25": "G25" bold; a stretch past the end is left out.
          reply.entries[0].emphasis = { definition: [[0, 3, "italic"]], usage: [[9, 12, "bold"], [9, 40, "italic"]] };
          return reply;
        },
        get_step_lexicon: () => [
          { tag: "G25", related: "", lemma: "ἀγαπάω", transliteration: "agapaō", morphology: "", gloss: "love", definition: "to love much", emphasis: { definition: [[3, 7, "bold"]] } },
        ],
      }),
    );
    await show("16");
    expect([...container.querySelectorAll("details em")].map((node) => node.textContent)).toEqual(["def"]);
    expect([...container.querySelectorAll("details strong")].map((node) => node.textContent)).toEqual(["G25"]);
    const lexicon = [...container.querySelectorAll("details")].find((d) => d.querySelector("summary")?.textContent === "Strong's Greek and Hebrew dictionaries")!;
    await act(async () => {
      lexicon.open = true;
      lexicon.dispatchEvent(new Event("toggle"));
      await tick();
      await tick();
    });
    expect([...lexicon.querySelectorAll("strong")].map((node) => node.textContent)).toEqual(["love"]);
  });

  it("refuses labels without study numbers and compares versions by label", async () => {
    host = installFakeHost(handlers());
    await show("19a");
    expect(text()).toContain("This verse label has no verified mapping to the study numbering.");
    expect(host.calls.some((call) => call.command === "get_passage_study")).toBe(false);
    await show("16", "compare");
    expect(text()).toContain("For God so loved the world (WEB)");
    expect(text()).toContain("KJV · 3:16");
  });

  it("offers the commentaries as its fourth tool, for the chosen verse of the chapter", async () => {
    const quoted = { sourceId: 7, startVerse: 16, entryIndex: 0, author: "Augustine", quote: "Love sent him.", source: "Tractates" };
    host = installFakeHost(
      handlers({
        get_passage_commentaries: async (args) => ({ sources: [{ id: 7, name: "Early writers", sha256: "a".repeat(64), coversBook: true }], entries: args.verse === 16 ? [quoted] : [] }),
        get_commentary_sources: async () => [],
        get_downloaded_commentary_books: async () => ({}),
      }),
    );
    await show("16");
    const tools = [...container.querySelectorAll("[aria-label='Passage study'] > div [role=tab]")].map((tab) => tab.textContent);
    expect(tools).toEqual(["Strong’s", "Cross-references", "Commentaries", "Compare versions"]);
    await act(async () => button("Commentaries").click());
    await act(async () => {
      await tick();
      await tick();
    });
    expect(host.calls.filter((call) => call.command === "get_passage_commentaries").map((call) => call.args)).toEqual([{ bookCode: "JHN", chapter: 3, verse: 16 }]);
    expect(container.querySelector("[aria-label='Passage study'] section[aria-label=Commentaries]")?.textContent).toContain("Love sent him.");
    // A chapter without verse labels: the studied verse is none of its labels, and no
    // commentaries are asked for.
    host.remove();
    host = installFakeHost(handlers({ get_chapter: () => chapter({}), get_passage_commentaries: async () => ({ sources: [], entries: [] }) }));
    await show("16", "commentaries");
    expect(container.querySelector("section[aria-label=Commentaries]")).toBeNull();
    expect(host.calls.some((call) => call.command === "get_passage_commentaries")).toBe(false);
  });

  it.each([
    // wanted label, KJV's labels, WEB's labels, what each card shows
    ["the same label", "16", { "16": "K16" }, { "16": "W16" }, ["KJV · 3:16 K16", "WEB · 3:16 W16"]],
    ["a verse inside a joined one", "16", { "16": "K16" }, { "15-16": "W joined" }, ["KJV · 3:16 K16", "WEB · 3:15-16 W joined"]],
    ["a range over separate verses, numbered", "16-17", { "16-17": "K both" }, { "16": "W16", "17": "W17" }, ["KJV · 3:16-17 K both", "WEB · 3:16, 17 16W1617W17"]],
    ["a range only partly there", "16-18", { "16-18": "K all" }, { "16": "W16", "17": "W17" }, ["KJV · 3:16-18 K all", "WEB · 3:16-18 This passage is unavailable in this edition."]],
  ])("compares versions: %s", async (_case, label, kjvVerses, webVerses, cards) => {
    host = installFakeHost(handlers({ get_chapter: (args) => chapter((args.position as { translationId: number }).translationId === 1 ? kjvVerses : webVerses) }));
    await show(label, "compare");
    const shown = [...container.querySelectorAll("[data-compare-translation]")].map((card) =>
      `${card.querySelector("p")?.textContent} ${[...card.querySelectorAll("p, button[data-study-verse]")].slice(1).map((line) => line.textContent).join("")}`.trim(),
    );
    expect(shown).toEqual(cards);
  });

  it("a compared verse opens its passage and offers the verse menu", async () => {
    host = installFakeHost(handlers({ get_chapter: () => chapter({ "16": "For God so loved" }) }));
    const opened: Array<[string, number]> = [];
    const highlights = new HighlightStore();
    const added: SelectedVerse[][] = [];
    await show("16", "compare", undefined, async (reference, translationId) => void opened.push([reference, translationId]), { highlights, onAddNote: (verses) => added.push(verses) });
    const web = container.querySelector('[data-compare-translation="WEB"]')!;
    await act(async () => [...web.querySelectorAll("button")].find((b) => b.textContent === "Read passage")!.click());
    expect(opened).toEqual([["JHN 3:16", 2]]);
    await act(async () => web.querySelector<HTMLButtonElement>("button[data-study-verse]")!.click());
    await act(async () => [...document.querySelectorAll<HTMLElement>("[data-verse-menu] [role=menuitem]")].find((item) => item.textContent?.includes("Add note"))!.click());
    expect(added.map((verses) => verses.map((v) => `${v.abbreviation} ${v.bookCode} ${v.chapter}:${v.verse}`))).toEqual([["WEB JHN 3:16"]]);
  });

  it("offers no treasury edition that the build has no archive for", async () => {
    host = installFakeHost(handlers());
    await show("16", "references");
    expect(text()).toContain("No cross-references are available for this verse.");
    expect(text()).not.toContain("Treasury of Scripture Knowledge");
    expect(text()).not.toContain("This study edition is not available yet.");
    expect([...container.querySelectorAll("button")].map((b) => b.textContent).filter((label) => label?.startsWith("Download"))).toEqual([]);
  });

  it("shows each cross reference's verses, opens it and its treasury links, and loads a long range whole", async () => {
    const at = (bookCode: string, chapter: number, verse: string) => ({ bookCode, chapter, verse });
    const long = Object.fromEntries(Array.from({ length: 40 }, (_, i) => [String(i + 1), `Acts verse ${i + 1}`]));
    host = installFakeHost(
      handlers({
        get_chapter: (args) => {
          const position = args.position as { translationId: number; bookCode: string };
          if (position.bookCode === "ACT") return position.translationId === 1 ? chapter(long) : chapter({});
          return chapter({ "16": "For God so loved", "17": "" });
        },
        get_passage_study: () => ({
          ...study("16", ["G25"]),
          references: [
            { start: at("ACT", 1, "1"), end: at("ACT", 1, "40") },
            { start: at("JHN", 3, "17"), end: at("JHN", 3, "17") },
          ],
          installedEditions: ["tsk"],
          treasury: [["God so loved "], ["John 3:17", "JHN 3:17"], ["; see also"]],
        }),
      }),
    );
    const opened: Array<[string, number]> = [];
    await show("16", "references", undefined, async (reference, translationId) => {
      opened.push([reference, translationId]);
      if (reference === "JHN 3:17") throw new Error("This passage is not available in KJV.");
    });
    const acts = container.querySelector('article[aria-label="Acts 1:1–40"]')!;
    expect(acts.textContent).toContain("Acts verse 30");
    expect(acts.textContent).not.toContain("Acts verse 31");
    const empty = container.querySelector('article[aria-label="John 3:17"]')!;
    expect(empty.textContent).toContain("The source retains an empty verse here.");

    await act(async () => {
      button("Acts 1:1–40 · KJV").click();
      await tick();
    });
    expect(opened).toEqual([["ACT 1:1", 1]]);

    await act(async () => {
      button("Show full range").click();
      await tick();
      await tick();
    });
    expect(acts.textContent).toContain("Acts verse 40");
    expect(button("Show full range")).toBeUndefined();

    const treasury = [...container.querySelectorAll("details")].find((d) => d.querySelector("summary")?.textContent?.includes("Treasury"))!;
    await act(async () => {
      treasury.open = true;
      treasury.dispatchEvent(new Event("toggle"));
      await tick();
    });
    expect(treasury.textContent).toContain("God so loved John 3:17; see also");
    await act(async () => {
      (container.querySelector('button[aria-label="Open JHN 3:17 in study pane"]') as HTMLButtonElement).click();
      await tick();
    });
    expect(opened.at(-1)).toEqual(["JHN 3:17", 1]);
    expect(treasury.querySelector('[role="alert"]')?.textContent).toBe("This passage is not available in KJV.");
  });

  it("opens the reader's verse menu on a reference verse, which carries its highlight and acts on that verse", async () => {
    const at = (bookCode: string, chapter: number, verse: string) => ({ bookCode, chapter, verse });
    host = installFakeHost(
      handlers({
        get_chapter: (args) => {
          const position = args.position as { translationId: number; bookCode: string; chapter: number };
          if (position.bookCode === "ACT") return { number: position.chapter, content: chapter({ "1": `Acts ${position.chapter}:1`, "2": `Acts ${position.chapter}:2` }).content };
          return chapter({ "16": "For God so loved" });
        },
        get_passage_study: () => ({ ...study("16", ["G25"]), references: [{ start: at("ACT", 1, "2"), end: at("ACT", 2, "1") }] }),
        set_highlight: () => null,
      }),
    );
    // A highlight on Acts 2:1 in the source Bible, and one on the same address in another Bible.
    const mark = (translationId: number, chapter: number, verse: string, color: string): HighlightEntry => ({
      translationId, bookCode: "ACT", chapter, verse, color, bookName: "Acts", abbreviation: "KJV", language: "en", direction: "ltr", text: "",
    });
    const highlights = new HighlightStore(async () => [mark(1, 2, "1", "yellow"), mark(2, 1, "2", "green")]);
    await highlights.reload();
    const added: SelectedVerse[][] = [];
    const studied: Array<[string, string]> = [];
    await show("16", "references", undefined, undefined, {
      highlights,
      onAddNote: (verses) => added.push(verses),
      onStudyVerse: (verse, tool) => studied.push([`${verse.bookCode} ${verse.chapter}:${verse.verse}`, tool]),
    });
    const verses = () => [...container.querySelectorAll<HTMLButtonElement>("[data-study-verse]")];
    expect(verses().map((verse) => verse.textContent)).toEqual(["1:2Acts 1:2", "2:1Acts 2:1"]);
    expect(verses().map((verse) => !!verse.querySelector("[data-highlight]"))).toEqual([false, true]);

    const menuItems = () => [...document.querySelectorAll<HTMLElement>("[data-verse-menu] [role=menuitem]")].map((item) => item.textContent);
    const choose = async (name: string) => {
      await act(async () => {
        [...document.querySelectorAll<HTMLElement>("[data-verse-menu] [role=menuitem]")].find((item) => item.textContent === name)!.click();
        await tick();
        await tick();
      });
    };
    await act(async () => {
      verses()[0].click();
      await tick();
    });
    expect(verses()[0].getAttribute("aria-pressed")).toBe("true");
    expect(document.querySelector("[data-verse-menu]")?.textContent).toContain("Acts 1:2 KJV");
    // A chapter view's own tools are not offered outside the chapter.
    expect(menuItems()).toEqual(expect.arrayContaining(["Copy verses", "Copy reference", "Cross-references", "Strong’s", "Add note"]));
    expect(menuItems()).not.toContain("Find in chapter");
    expect(menuItems()).not.toContain("Reading settings");
    await choose("Add note");
    expect(added).toEqual([[{ translationId: 1, bookCode: "ACT", chapter: 1, bookName: "Acts", abbreviation: "KJV", direction: "ltr", language: "en", verse: "2", text: "Acts 1:2" }]]);
    expect(document.querySelector("[data-verse-menu]")).toBeNull();
    expect(verses()[0].getAttribute("aria-pressed")).toBe("false");

    await act(async () => {
      verses()[1].click();
      await tick();
    });
    await choose("Strong’s");
    expect(studied).toEqual([["ACT 2:1", "strongs"]]);

    // Escape closes the menu without acting.
    await act(async () => {
      verses()[0].click();
      await tick();
    });
    await act(async () => {
      document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      await tick();
    });
    expect(document.querySelector("[data-verse-menu]")).toBeNull();
    expect(added).toHaveLength(1);
  });
});
