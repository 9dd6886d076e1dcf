// The commentaries panel with the bridge stubbed at its one seam: a verse range merged without
// repeats, quotations shown as text, the automatic, chosen and "all" choices, labels without
// numbers, importing (the size limit included), removing and downloading.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AppPreferencesProvider } from "../../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../../preferences/appPreferences";
import { DownloadController } from "../../downloads/downloadController";
import { installFakeHost, tick, type FakeHost } from "../../test/fakeHost";
import { CommentariesPanel } from "./CommentariesPanel";
import { commentarySourceName } from "./CommentaryImportDialog";
import { commentaryCatalog, mergeReplies, verseNumbers, type CommentarySource, type PassageCommentaryEntry } from "./commentaries";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const catalogEntry = commentaryCatalog[0];
const published: CommentarySource = { id: 1, name: catalogEntry.name, sha256: catalogEntry.sourceSha256, coversBook: true };
const mine: CommentarySource = { id: 2, name: "my-notes.json", sha256: "a".repeat(64), coversBook: true };
const elsewhere: CommentarySource = { id: 3, name: "psalms.json", sha256: "b".repeat(64), coversBook: false };

const entry = (sourceId: number, startVerse: number, entryIndex: number, quote: string, extra: Partial<PassageCommentaryEntry> = {}) => ({
  sourceId,
  startVerse,
  entryIndex,
  author: `Author ${sourceId}`,
  quote,
  source: `Work ${sourceId}`,
  ...extra,
});

let host: FakeHost;
let root: Root;
let container: HTMLElement;
let sources: CommentarySource[];
let entriesByVerse: Record<number, PassageCommentaryEntry[]>;
let removed: number[];
let imported: Array<{ name: string; contents: string }>;

beforeEach(() => {
  sources = [published, mine, elsewhere];
  entriesByVerse = {};
  removed = [];
  imported = [];
  host = installFakeHost({
    get_commentary_sources: async (args) => sources.map((source) => ({ ...source, coversBook: args.bookCode === null ? true : source.coversBook })),
    get_passage_commentaries: async (args) => ({ sources, entries: entriesByVerse[args.verse as number] ?? [] }),
    import_passage_commentaries: async (args) => {
      if (String(args.contents).includes("broken")) throw new Error("Invalid commentary JSON: expected value at line 1 column 1");
      imported.push({ name: String(args.name), contents: String(args.contents) });
      return null;
    },
    remove_passage_commentaries: async (args) => {
      removed.push(args.id as number);
      sources = sources.filter((source) => source.id !== args.id);
      return null;
    },
    download_passage_commentary: async () => 4,
  });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host.remove();
});

async function show(verse: string, options: { language?: string; choice?: Record<string, string>; controller?: DownloadController } = {}) {
  const controller = options.controller ?? new DownloadController({ phone: () => false });
  await act(async () => {
    root.render(
      <AppPreferencesProvider initial={{ ...defaultAppPreferences, commentaryByBible: options.choice ?? {} }}>
        <CommentariesPanel
          bookCode="JHN"
          chapter={3}
          verse={verse}
          bible={{ abbreviation: "KJV", language: options.language ?? "en" }}
          downloads={controller}
        />
      </AppPreferencesProvider>,
    );
    await tick();
  });
  await act(tick);
  return controller;
}

const text = () => container.textContent ?? "";
const buttonNamed = (name: string) =>
  [...container.querySelectorAll("button")].find((button) => button.textContent === name || button.getAttribute("aria-label") === name) as HTMLButtonElement;
const calls = (command: string) => host.calls.filter((call) => call.command === command);

describe("verse numbers and merging", () => {
  it.each([
    ["16", [16]],
    ["16-18", [16, 17, 18]],
    ["3a", []],
    ["016", []],
    ["18-16", []],
    ["1000", []],
  ])("label %s studies %j", (label, numbers) => expect(verseNumbers(label)).toEqual(numbers));

  it("keeps the first reply's sources and each quotation once", () => {
    const ranged = entry(1, 16, 0, "ranged", { endVerse: 18 });
    const merged = mergeReplies([
      { sources: [published], entries: [ranged] },
      { sources: [], entries: [ranged, entry(1, 17, 0, "seventeen")] },
    ]);
    expect(merged.sources).toEqual([published]);
    expect(merged.entries.map((e) => e.quote)).toEqual(["ranged", "seventeen"]);
  });
});

describe("the name an imported file gives its source", () => {
  const quote = (source: string) => ({ author: "A", quote: "q", source });
  it.each([
    ["every quotation from one work: the work", "notes.json", { "John 3:16": [quote("Homilies on John")], "John 3:17": [quote(" Homilies on John ")] }, "Homilies on John"],
    ["quotations from several works: the file", "fathers.JSON", { "John 3:16": [quote("Homilies"), quote("Sermons")] }, "fathers"],
    ["a quotation without a work: the file", "notes.json", { "John 3:16": [quote("Homilies"), quote(" ")] }, "notes"],
    ["a work title over 500 bytes: the file", "long.json", { "John 3:16": [quote("ሀ".repeat(200))] }, "long"],
    ["not a commentary file: the file", "odd.json", [1, 2], "odd"],
    ["a file named only .json keeps its name", ".json", "broken", ".json"],
  ])("%s", (_, fileName, contents, name) => {
    expect(commentarySourceName(fileName, typeof contents === "string" ? contents : JSON.stringify(contents))).toBe(name);
  });
});

describe("the commentaries panel", () => {
  it("shows a range's quotations once, as text, from the automatic choice in the Bible's language", async () => {
    const ranged = entry(1, 16, 0, "<b>Love</b> & light", { endVerse: 18 });
    entriesByVerse = { 16: [ranged, entry(2, 16, 0, "mine")], 17: [ranged], 18: [ranged, entry(1, 18, 1, " \n")] };
    await show("16-18");
    expect(calls("get_passage_commentaries").map((call) => call.args.verse)).toEqual([16, 17, 18]);
    // English Bible: the English catalog commentary, not the user's own file.
    const quotes = [...container.querySelectorAll("[data-commentary-entry]")];
    expect(quotes.map((node) => node.getAttribute("data-commentary-entry"))).toEqual(["1/16/0", "1/18/1"]);
    expect(text()).toContain("<b>Love</b> & light");
    expect(container.querySelector("article b")).toBeNull();
    expect(text()).toContain("3:16–18");
    expect(text()).toContain("The source retains an empty quotation here.");
    expect(text()).not.toContain("mine");
  });

  it("draws the quotation's emphasis as emphasis and keeps its text, asterisks included, as it is", async () => {
    // "é" before the stretches and "𝐀" (two UTF-16 units) inside one: offsets are the string's.
    const quote = "Let there be light * é 𝐀 shone";
    entriesByVerse = {
      16: [
        entry(1, 16, 0, quote, {
          emphasis: {
            quote: [
              [0, 18, "bold"],
              [23, 25, "italic"],
              [26, 31, "italic"],
              [0, 99, "italic"], // past the end: left out
            ],
          },
        }),
      ],
    };
    await show("16");
    const paragraph = container.querySelector("[data-commentary-entry='1/16/0'] p.whitespace-pre-wrap") as HTMLElement;
    expect(paragraph.textContent).toBe(quote);
    expect([...paragraph.querySelectorAll("strong")].map((node) => node.textContent)).toEqual(["Let there be light"]);
    expect([...paragraph.querySelectorAll("em")].map((node) => node.textContent)).toEqual(["𝐀", "shone"]);
    expect(paragraph.querySelector("strong em, em strong")).toBeNull();
  });

  it("says another commentary is shown only when there is another one", async () => {
    sources = [mine];
    entriesByVerse = { 16: [entry(2, 16, 0, "mine")] };
    await show("16", { language: "amh" });
    expect(text()).toContain("mine");
    expect(text()).not.toContain("Showing another saved commentary for this passage.");
  });

  it("falls back to another source, honours a chosen one and shows all", async () => {
    entriesByVerse = { 16: [entry(2, 16, 0, "mine")] };
    await show("16", { language: "amh" });
    expect(text()).toContain("Showing another saved commentary for this passage.");
    expect(text()).toContain("mine");

    await act(async () => root.unmount());
    root = createRoot(container);
    await show("16", { choice: { "en/kjv": published.sha256 } });
    expect(text()).toContain("This commentary has no entry for this verse.");

    const select = container.querySelector("select[aria-label=Commentary]") as HTMLSelectElement;
    // Only the sources that cover the book are offered.
    expect([...select.options].map((option) => option.textContent)).toEqual(["Automatic (Bible language)", "All commentaries", published.name, mine.name]);
    await act(async () => {
      select.value = "all";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect(text()).toContain("mine");
    expect(text()).not.toContain("This commentary has no entry");
  });

  it("names no source in its select when the kept choice covers none of the book", async () => {
    entriesByVerse = { 16: [entry(2, 16, 0, "mine")] };
    await show("16", { choice: { "en/kjv": elsewhere.sha256 } });
    const select = container.querySelector("select[aria-label=Commentary]") as HTMLSelectElement;
    expect(select.selectedOptions[0]?.textContent).toBe("Select commentary");
    expect([...select.options].filter((option) => !option.hidden).map((option) => option.textContent)).toEqual([
      "Automatic (Bible language)",
      "All commentaries",
      published.name,
      mine.name,
    ]);
  });

  it("asks only for the sources when the label has no numbers, and says when none covers the book", async () => {
    await show("3a");
    expect(calls("get_passage_commentaries")).toEqual([]);
    expect(text()).toContain("This verse label has no verified mapping to the commentary numbering.");

    await act(async () => root.unmount());
    root = createRoot(container);
    sources = [elsewhere];
    await show("16");
    expect(text()).toContain("No saved commentary covers this book.");
  });

  it("imports a file, refuses one over 80 MB and shows a refusal's sentence", async () => {
    await show("16");
    // The dialog shows the file's form, then its chooser takes the file.
    const choose = async (file: File) => {
      await act(async () => {
        buttonNamed("Add commentary JSON").click();
        await tick();
      });
      expect(document.querySelector("[data-commentary-example]")?.textContent).toContain('"John 3:16"');
      const input = document.querySelector("[data-testid=commentary-file]") as HTMLInputElement;
      await act(async () => {
        Object.defineProperty(input, "files", { value: [file], configurable: true });
        input.dispatchEvent(new Event("change", { bubbles: true }));
        await tick();
      });
      expect(document.querySelector("[data-commentary-import]")).toBeNull();
      for (let round = 0; round < 4; round += 1) await act(async () => await tick());
    };

    const large = new File(["x"], "large.json");
    Object.defineProperty(large, "size", { value: 80_000_001 });
    await choose(large);
    expect(calls("import_passage_commentaries")).toEqual([]);
    expect(text()).toContain("Choose a commentary JSON file under 80 MB.");

    const exact = new File(['{"John 3:16":[]}'], "edge.json");
    Object.defineProperty(exact, "size", { value: 80_000_000 });
    await choose(exact);
    expect(imported).toEqual([{ name: "edge", contents: '{"John 3:16":[]}' }]);

    await choose(new File(["broken"], "broken.json"));
    expect(container.querySelector("[role=alert]")?.textContent).toContain("Invalid commentary JSON: expected value at line 1 column 1");
  });

  it("removes a saved source and downloads a catalog commentary", async () => {
    const controller = await show("16");
    const before = calls("get_commentary_sources").length;
    await act(async () => {
      buttonNamed(`Remove ${mine.name}`).click();
      await tick();
    });
    expect(removed).toEqual([2]);
    expect(calls("get_commentary_sources").length).toBeGreaterThan(before);
    expect(text()).not.toContain(`Remove ${mine.name}`);

    // The published source is saved already; every other catalog entry offers its download.
    expect(text()).toContain("Saved to your offline library.");
    const other = commentaryCatalog.find((candidate) => candidate.sourceSha256 !== published.sha256)!;
    expect(other).toBeDefined();
    const reloads = calls("get_commentary_sources").length;
    await act(async () => {
      [...container.querySelectorAll("button")].find((button) => button.closest(`[aria-label="${other.name}"]`))!.click();
      await tick();
    });
    expect(calls("download_passage_commentary")[0].args.catalogId).toBe(other.id);
    expect(controller.getSnapshot().active).toBeNull();
    expect(calls("get_commentary_sources").length).toBeGreaterThan(reloads);
  });
});
