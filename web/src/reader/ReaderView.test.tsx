// The Bible page with its real providers, stores and shell, the bridge stubbed at its one seam.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { App } from "../app/App";
import { installFakeHost, tick, type FakeHost, type Handlers } from "../test/fakeHost";
import { markSetupComplete } from "../test/mountApp";
import { flushPages } from "../shared/closeFlush";
import { preloadScreens } from "../shell/routes";
import { subscribeStudyRequests, takeStudyRequest } from "../shared/studyRequest";
// The note editor's module, which the shell loads when a note first opens, loads with the file, so
// that the bounded wait for an opened editor is for its render alone.
import "../notes/NoteEditor";
import type { Translation } from "../native/types";
import { el, note, para, verse } from "./testNodes";
import { drawnMarks, measureRanges, noRangeMeasures } from "../test/measuredRanges";
import type { Note } from "../native/types";
import type * as ReaderViewModule from "./ReaderView";
import type * as BibleScreenModule from "../bible/BibleScreen";
import type * as PlansScreenModule from "../personal/PlansScreen";

// Counts the renders of the reader, of the Bible page around it and of the reading plans page (a
// page that lists the translations); each real component renders inside its counting wrapper.
const renders = vi.hoisted(() => ({ reader: 0, bible: 0, plans: 0 }));
const readerRenders = {
  get count() {
    return renders.reader;
  },
};
// The shell reads the Settings preview's verses (KJV Genesis 1 among them) 1.5 s after the library
// is in; on a slow machine that lands inside these tests' waits and reads as the reader's own
// request, so the reader is tested without it.
vi.mock("../settings/previewLines", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../settings/previewLines")>()),
  previewLines: async () => [],
}));
vi.mock("./ReaderView", async (importOriginal) => {
  const actual = await importOriginal<typeof ReaderViewModule>();
  return {
    ...actual,
    ReaderView: (props: ReaderViewModule.ReaderViewProps) => {
      renders.reader += 1;
      return actual.ReaderView(props);
    },
  };
});
vi.mock("../bible/BibleScreen", async (importOriginal) => {
  const actual = await importOriginal<typeof BibleScreenModule>();
  return {
    ...actual,
    BibleScreen: (props: { active: boolean }) => {
      renders.bible += 1;
      return actual.BibleScreen(props);
    },
  };
});
vi.mock("../personal/PlansScreen", async (importOriginal) => {
  const actual = await importOriginal<typeof PlansScreenModule>();
  return {
    ...actual,
    PlansScreen: () => {
      renders.plans += 1;
      return actual.PlansScreen();
    },
  };
});

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const kjv: Translation = {
  id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "Public domain.", direction: "ltr",
  books: [
    { code: "GEN", name: "Genesis", chapters: [1, 2] },
    { code: "EXO", name: "Exodus", chapters: [0, 1] },
  ],
};
const chapterOf = (args: Record<string, unknown>) => {
  const { bookCode, chapter } = args.position as { bookCode: string; chapter: number };
  return { number: chapter, content: [para("p", verse("1"), `${bookCode} ${chapter} first.`, verse("2"), "Second.")] };
};

const empty = async () => [];
function handlers(overrides: Handlers = {}): Handlers {
  return {
    get_library: async () => ({ translations: [kjv], position: { translationId: 1, bookCode: "GEN", chapter: 2 } }),
    get_chapter: async (args) => chapterOf(args),
    save_reading_position: async () => null,
    get_reading_history: empty,
    get_highlights: empty,
    set_highlight: async () => null,
    set_highlights: async () => null,
    get_notes: empty,
    get_note_drafts: empty,
    get_notebooks: empty,
    get_personal_library: async () => ({ plans: [], bookmarks: [], sermons: [] }),
    get_daily_progress: empty,
    get_media_library: empty,
    set_startup_stage: async () => null,
    finish_startup: async () => null,
    "window.is_maximized": async () => false,
    ...overrides,
  };
}

let host: FakeHost;
let root: Root;
let container: HTMLElement;

async function settle() {
  for (let round = 0; round < 8; round += 1) await act(async () => await tick());
}

async function mount(overrides: Handlers = {}) {
  // The reader past first-run setup, which a library of built-in Bibles would otherwise offer.
  markSetupComplete();
  host = installFakeHost(handlers(overrides));
  container = document.createElement("div");
  document.body.append(container);
  // The screens' code is in before the first render, as it is in the program once the start is
  // over: a page shown first by its hash (the plans page below) is then drawn by this render, not
  // whenever its module happens to finish loading, which no count of ticks bounds.
  await preloadScreens();
  root = createRoot(container);
  await act(async () => root.render(<App role={{ kind: "main" }} />));
  await settle();
}

const heading = () => container.querySelector("[data-chapter-heading]")?.textContent;
const button = (text: string) => [...container.querySelectorAll("button")].find((candidate) => candidate.textContent?.trim() === text)!;
const calls = (command: string) => host.calls.filter((call) => call.command === command).map((call) => call.args);
async function press(element: Element) {
  await act(async () => (element as HTMLElement).click());
  await settle();
}

beforeEach(() => {
  localStorage.clear();
  window.location.hash = "#/bible";
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host.remove();
  vi.unstubAllGlobals();
});

describe("the reader", () => {
  it("opens the library position, saves it, and a failed chapter is fetched again by Retry", async () => {
    let fail = true;
    await mount({
      get_chapter: async (args) => {
        if (fail) throw new Error("This chapter is not in your library.");
        return chapterOf(args);
      },
    });
    expect(heading()).toBe("Genesis 2");
    expect(container.querySelector("[role=alert]")?.textContent).toContain("This chapter is not in your library.");
    expect(calls("save_reading_position")).toEqual([]);
    fail = false;
    await press(button("Retry"));
    expect(container.querySelector("[data-chapter-text]")?.textContent).toContain("GEN 2 first.");
    // Genesis 2 twice; its neighbours are fetched ahead once it is shown.
    expect(calls("get_chapter").filter((args) => (args.position as { chapter: number }).chapter === 2)).toHaveLength(2);
    expect(calls("save_reading_position")).toEqual([{ position: { translationId: 1, bookCode: "GEN", chapter: 2 }, recordHistory: true }]);
  });

  it("the neighbours of a shown chapter are fetched ahead and Next shows the fetched text without asking again", async () => {
    const asked = () => calls("get_chapter").map((args) => { const { bookCode, chapter } = args.position as { bookCode: string; chapter: number }; return `${bookCode} ${chapter}`; });
    let failNext = false;
    await mount({ get_chapter: async (args) => {
      if (failNext) throw new Error("This chapter is not in your library.");
      return chapterOf(args);
    } });
    expect(asked()).toEqual(["GEN 2", "EXO 0", "GEN 1"]);
    failNext = true;
    await press(container.querySelector("[data-next-chapter]")!);
    expect(heading()).toBe("Exodus — Introduction");
    expect(container.querySelector("[data-chapter-text]")?.textContent).toContain("EXO 0 first.");
    // Exodus 1 could not be fetched ahead: opened, it is asked for and its error shown.
    expect(asked()).toEqual(["GEN 2", "EXO 0", "GEN 1", "EXO 1"]);
    await press(container.querySelector("[data-next-chapter]")!);
    expect(asked()).toEqual(["GEN 2", "EXO 0", "GEN 1", "EXO 1", "EXO 1"]);
    expect(container.querySelector("[role=alert]")?.textContent).toContain("This chapter is not in your library.");
  });

  it("a chapter left before its first frame is painted is still saved as the position", async () => {
    await mount();
    await act(async () => (container.querySelector("[data-next-chapter]") as HTMLElement).click());
    expect(heading()).toBe("Exodus — Introduction");
    await act(async () => root.unmount());
    expect(calls("save_reading_position").at(-1)).toEqual({ position: { translationId: 1, bookCode: "EXO", chapter: 0 }, recordHistory: true });
    // The root afterEach unmounts.
    root = createRoot(container);
  });

  it("the window's close flush saves a chapter shown just before it", async () => {
    await mount();
    await act(async () => (container.querySelector("[data-next-chapter]") as HTMLElement).click());
    await act(async () => flushPages());
    expect(calls("save_reading_position").at(-1)).toEqual({ position: { translationId: 1, bookCode: "EXO", chapter: 0 }, recordHistory: true });
  });

  it("a chapter change renders the reader alone: saving the position, the history and the last activity after the paint renders nothing", async () => {
    // A hidden page that lists the translations stays mounted behind the Bible page.
    window.location.hash = "#/plans";
    await mount();
    await press(container.querySelector("nav a[href='#/bible']")!);
    expect(heading()).toBe("Genesis 2");
    expect(renders.plans).toBeGreaterThan(0);
    // Frames are held, so that what runs once the chapter is painted is counted on its own.
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => {});
    const historyReads = calls("get_reading_history").length;
    const before = { ...renders };
    await act(async () => (container.querySelector("[data-next-chapter]") as HTMLElement).click());
    expect(heading()).toBe("Exodus — Introduction");
    expect(calls("save_reading_position")).toHaveLength(1);
    const shown = { ...renders };
    expect(shown.reader).toBeGreaterThan(before.reader);
    // The paint: the position is saved, the history read again and the last activity kept.
    for (let round = 0; round < 4; round += 1) {
      await act(async () => {
        for (const frame of frames.splice(0)) frame(performance.now());
      });
      await settle();
    }
    expect(calls("save_reading_position").at(-1)).toEqual({ position: { translationId: 1, bookCode: "EXO", chapter: 0 }, recordHistory: true });
    expect(calls("get_reading_history").length).toBe(historyReads + 1);
    expect(JSON.parse(localStorage.getItem("eluvora-last-activity")!)).toMatchObject({ kind: "reading", name: "Exodus 0", passage: { bookCode: "EXO", chapter: 0 } });
    expect(renders).toEqual({ ...shown, bible: before.bible, plans: before.plans });
  });

  it("Next at the end of a book opens the next book's introduction; with history off the position is still saved", async () => {
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ recordHistory: false }));
    await mount();
    await press(container.querySelector("[data-next-chapter]")!);
    expect(heading()).toBe("Exodus — Introduction");
    expect(container.querySelector("[data-chapter-place]")?.textContent).toBe("Introduction");
    expect(calls("save_reading_position").at(-1)).toEqual({ position: { translationId: 1, bookCode: "EXO", chapter: 0 }, recordHistory: false });
    await press(container.querySelector("[data-next-chapter]")!);
    expect(heading()).toBe("Exodus 1");
    expect((container.querySelector("[data-next-chapter]") as HTMLButtonElement).disabled).toBe(true);
  });

  it("selecting two verses and choosing yellow sends one set_highlights and draws the colour", async () => {
    await mount();
    await press(container.querySelector("button[aria-label='Select Genesis 2:1']")!);
    await press(container.querySelector("button[aria-label='Select Genesis 2:2']")!);
    expect(container.querySelector("[data-selection-bar] header")?.textContent).toContain("Genesis 2:1–2");
    await press(container.querySelector("[data-selection-bar] button[data-color=yellow]")!);
    expect(calls("set_highlights")).toEqual([{ position: { translationId: 1, bookCode: "GEN", chapter: 2 }, verses: ["1", "2"], color: "yellow" }]);
    expect(container.querySelector("[data-selection-bar]")).toBeNull();
    expect([...container.querySelectorAll("[data-highlight]")].map((mark) => (mark as HTMLElement).dataset.highlight)).toEqual(["1", "2"]);
  });

  // Red-letter text in a highlight keeps a red where one reads on the highlight: the page's own
  // red, else a deeper one; on a dark page no red reads on a built-in colour, and it takes the
  // highlight's text colour as the verse's other words do.
  it.each([
    ["zen-light", "yellow", "#c10007"],
    ["soft-gray", "pink", "#9f0712"],
    ["dark", "yellow", null],
    ["dark", "pink", null],
  ])("red-letter text in a highlight, %s page, %s", async (theme, color, red) => {
    localStorage.setItem("vite-ui-theme", theme);
    const chapter = { number: 2, content: [para("p", verse("1"), "He said, ", el("char", { style: "wj" }, "words in red."), verse("2"), el("char", { style: "wj" }, "Unmarked words in red."))] };
    const entry = { translationId: 1, bookCode: "GEN", chapter: 2, bookName: "Genesis", abbreviation: "KJV", language: "en", direction: "ltr", verse: "1", text: "", color };
    await mount({ get_chapter: async () => chapter, get_highlights: async () => [entry] });
    const marks = [...container.querySelectorAll("[data-chapter-text] mark[data-highlight='1']")] as HTMLElement[];
    expect(marks.map((mark) => [mark.textContent, !!mark.closest("[data-red-letter]")])).toEqual([["He said, ", false], ["words in red.", true]]);
    const [said, words] = marks.map((mark) => mark.style.color);
    expect(said).not.toBe("");
    expect(words).toBe(red ?? said);
    // Red-letter text outside a highlight is drawn in the page's red by its class.
    expect(container.querySelector("[data-verse='2']")?.closest("[data-red-letter]")?.className).toContain("text-red-700");
  });

  it("a refused save keeps the selection and shows the native sentence", async () => {
    await mount({ set_highlight: async () => { throw new Error("This verse is not in your library."); } });
    await press(container.querySelector("button[aria-label='Select Genesis 2:1']")!);
    await press(container.querySelector("[data-selection-bar] button[data-color=green]")!);
    expect(container.querySelector("[data-selection-bar] [role=alert]")?.textContent).toBe("Could not save highlights. This verse is not in your library.");
    expect(container.querySelector("[data-highlight]")).toBeNull();
  });
  it("Ctrl+C with a verse selected and no text selected copies the verse with its reference", async () => {
    await mount();
    await press(container.querySelector("button[aria-label='Select Genesis 2:2']")!);
    const data = new Map<string, string>();
    const event = new Event("copy", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "clipboardData", { value: { setData: (type: string, text: string) => data.set(type, text) } });
    container.querySelector<HTMLElement>("button[aria-label='Select Genesis 2:2']")!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(data.get("text/plain")).toContain("Second.");
    expect(data.get("text/plain")).toContain("Genesis 2:2");
  });

  it("the verse numbers are one Tab stop, moved with the arrow keys", async () => {
    await mount();
    const numbers = () => [...container.querySelectorAll<HTMLButtonElement>("[data-verse-number-button]")];
    expect(numbers().map((button) => button.tabIndex)).toEqual([0, -1]);
    numbers()[0].focus();
    await act(async () => numbers()[0].dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true })));
    expect(document.activeElement).toBe(numbers()[1]);
    expect(numbers().map((button) => button.tabIndex)).toEqual([-1, 0]);
  });
  it("Back is offered after a chapter chosen in the page header's passage dialog, and returns to the chapter before", async () => {
    await mount();
    await press(container.querySelector("button[aria-label='Choose book and chapter']")!);
    await press([...document.querySelectorAll("[role=tab]")].find((tab) => tab.textContent === "Chapter")!);
    await press(document.querySelector("[data-header-picker] [data-chapter='1']")!);
    expect(heading()).toBe("Genesis 1");
    expect(document.querySelector("[data-header-picker]")).toBeNull();
    await press(container.querySelector("button[aria-label='Reading tools']")!);
    const back = [...document.querySelectorAll<HTMLElement>("[role=menuitem]")].find((item) => item.textContent === "Go back")!;
    expect(back.hasAttribute("data-disabled")).toBe(false);
    await press(back);
    expect(heading()).toBe("Genesis 2");
  });

  it("study mode: a footnote and a note marker preview on hover and close the preview when pressed", async () => {
    localStorage.setItem("eluvora-reading-preferences", JSON.stringify({ mode: "study" }));
    const saved = (id: number, title: string, plainText: string): Note => ({
      id, linkKey: `n${id}`, translationId: 1, bookCode: "GEN", chapter: 2, verses: ["1"], bookName: "Genesis", abbreviation: "KJV", language: "en", direction: "ltr",
      title, tags: [], notebookId: null, content: null, plainText, createdAt: 1, updatedAt: 1,
    });
    await mount({
      get_chapter: async () => ({ number: 2, content: [para("p", verse("1"), "Heavens finished.", note("f", "Or, ", "hosts."), verse("2"), "Rest.")] }),
      get_notes: async () => [saved(1, "Rest", "The seventh day."), saved(2, "", "Finished work."), saved(3, "Third", "Not previewed.")],
    });
    const hover = async (element: Element) => {
      await act(async () => {
        element.dispatchEvent(new PointerEvent("pointerenter", { bubbles: true, pointerType: "mouse" }));
        element.dispatchEvent(new MouseEvent("mouseenter", { bubbles: true }));
        element.dispatchEvent(new MouseEvent("mousemove", { bubbles: true }));
        await new Promise((resolve) => setTimeout(resolve, 450));
      });
      await settle();
    };
    const footnote = container.querySelector("[data-chapter-text] button[aria-label='Footnote']")!;
    expect(footnote.hasAttribute("title")).toBe(false);
    await hover(footnote);
    expect(document.querySelector("[data-footnote-preview]")?.textContent).toBe("FootnoteOr, hosts.");
    await press(footnote);
    expect(document.querySelector("[data-footnote-preview]")).toBeNull();
    expect(document.querySelector("[role=dialog]")?.textContent).toContain("Or, hosts.");

    const marker = container.querySelector("button[aria-label='Open 3 notes for Genesis 2:1']")!;
    expect(marker.hasAttribute("title")).toBe(false);
    await hover(marker);
    const preview = document.querySelector("[data-note-preview]")!;
    expect(preview.querySelector("p")?.textContent).toBe("3 notes");
    expect([...preview.querySelectorAll("button")].map((button) => button.getAttribute("aria-label"))).toEqual(["Open note “Rest”", "Open note “Untitled note”"]);
  });
  // One match inside a text, one across two texts (two pieces), one in the next verse.
  const findChapter = { number: 2, content: [para("p", verse("1"), "The world, ", el("char", { style: "wj" }, "the Wo"), "rld.", verse("2"), "Second world.")] };
  describe.each([
    ["marks in a layer under the text, measured from its ranges", true],
    ["marks in the text where the web view measures no ranges", false],
  ])("find draws its matches as %s", (_name, ranged) => {
    it("covers every match exactly, and Next moves the active one", async () => {
      onTestFinished(ranged ? measureRanges() : noRangeMeasures());
      await mount({ get_chapter: async () => findChapter });
      const rendersBefore = readerRenders.count;
      await act(async () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true })));
      await settle();
      const input = container.querySelector<HTMLInputElement>("[data-find-bar] input")!;
      for (const typed of ["w", "wo", "world"]) {
        await act(async () => {
          Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, typed);
          input.dispatchEvent(new Event("input", { bubbles: true }));
        });
        await settle();
      }
      const status = () => container.querySelector("[data-find-status]")?.textContent;
      // What is drawn: each mark in the text, then each mark of the layer, as "number:text".
      const drawn = () => ({
        marks: [...container.querySelectorAll<HTMLElement>("[data-chapter-text] mark[data-find-match]")].map((mark) => `${mark.dataset.findMatch}${mark.hasAttribute("data-find-active") ? "*" : ""}:${mark.textContent}`),
        layer: drawnMarks(container),
      });
      const first = ["0*:world", "1:Wo", "1:rld", "2:world"];
      const second = ["0:world", "1*:Wo", "1*:rld", "2:world"];
      expect(status()).toBe("1 / 3");
      expect(drawn()).toEqual(ranged ? { marks: [], layer: first } : { marks: first, layer: [] });
      await press(container.querySelector("[data-find-bar] button[aria-label='Next match']")!);
      expect(status()).toBe("2 / 3");
      expect(drawn()).toEqual(ranged ? { marks: [], layer: second } : { marks: second, layer: [] });
      // The layer needs no render of the reader: opening, typing and moving render the find bar alone.
      if (ranged) expect(readerRenders.count).toBe(rendersBefore);
      else expect(readerRenders.count).toBeGreaterThan(rendersBefore);
      // A verse drawn again in a highlight colour gets new text nodes: the ranges follow them.
      await press(container.querySelector("button[aria-label='Select Genesis 2:2']")!);
      await press(container.querySelector("[data-selection-bar] button[data-color=yellow]")!);
      expect(container.querySelector("[data-highlight='2']")).not.toBeNull();
      expect(drawn()).toEqual(ranged ? { marks: [], layer: second } : { marks: second, layer: [] });
      // The verse drawn again in its colour is ringed: its own background covers the layer.
      if (ranged) expect([...container.querySelectorAll<HTMLElement>("[data-find-rings] > *")].map((ring) => ring.dataset.findMatch)).toEqual(["1", "1", "2"]);
      await press(container.querySelector("[data-find-bar] button[aria-label='Close find']")!);
      expect(drawn()).toEqual({ marks: [], layer: [] });
      expect(container.querySelector("[data-find-layer], [data-find-rings]")).toBeNull();
      // The keys go back to the chapter (Page Down scrolls it), not to a hidden button.
      expect(document.activeElement).toBe(container.querySelector("[data-reader-scroll]"));
    });
  });

  it.each([
    ["no Bible", []],
    ["only a Bible without chapters", [{ ...kjv, books: [] }]],
  ])("with %s the header offers only Browse Bibles, which opens the catalog", async (_name, translations) => {
    await mount({ get_library: async () => ({ translations, position: null }) });
    const header = container.querySelector("[data-reader-header]")!;
    expect([...header.querySelectorAll("button")].map((b) => b.textContent?.trim())).toEqual(["Browse Bibles"]);
    await press(header.querySelector("button")!);
    expect(window.location.hash).toBe("#/catalog");
  });

  it("study mode: the note markers' open buttons are reached with the keyboard, and Escape returns to the marker", async () => {
    localStorage.setItem("eluvora-reading-preferences", JSON.stringify({ mode: "study" }));
    const saved = (id: number, verses: string[], title: string): Note => ({
      id, linkKey: `n${id}`, translationId: 1, bookCode: "GEN", chapter: 2, verses, bookName: "Genesis", abbreviation: "KJV", language: "en", direction: "ltr",
      title, tags: [], notebookId: null, content: null, plainText: title, createdAt: 1, updatedAt: 1,
    });
    await mount({
      get_chapter: async () => ({ number: 2, content: [para("p", verse("1"), "Heavens finished.", verse("2"), "Rest.")] }),
      get_notes: async () => [saved(1, ["1"], "Rest"), saved(2, ["1"], "Work"), saved(3, ["2"], "Seventh")],
    });
    const key = async (init: KeyboardEventInit) => {
      await act(async () => {
        (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
      });
      await settle();
    };
    const marker = container.querySelector<HTMLElement>("button[aria-label='Open 2 notes for Genesis 2:1']")!;
    await act(async () => marker.focus());
    await settle();
    // Enter on a focused button presses it.
    await act(async () => marker.click());
    await settle();
    const list = () => [...document.querySelectorAll<HTMLButtonElement>("[role=dialog] button[aria-label^='Open note']")];
    expect(list().map((button) => button.getAttribute("aria-label"))).toEqual(["Open note “Rest”", "Open note “Work”"]);
    // Opened from the keyboard, the list takes the focus on its first note; the arrows move in it.
    expect(document.activeElement).toBe(list()[0]);
    await key({ key: "ArrowDown" });
    expect(document.activeElement).toBe(list()[1]);
    await key({ key: "Escape" });
    expect(list()).toEqual([]);
    expect(document.activeElement).toBe(marker);
  });
});

describe("the chapter's own actions", () => {
  const menuItem = (text: string) => [...document.querySelectorAll<HTMLElement>("[role=menuitem]")].find((item) => item.textContent === text);
  const readingTools = () => press(container.querySelector("button[aria-label='Reading tools']")!);

  it("Bookmark chapter, from its button and from Reading tools, keeps the chapter as a passage without verses", async () => {
    await mount({ save_personal_item: async () => null });
    await press(container.querySelector("[data-bookmark-chapter]")!);
    const dialog = () => document.querySelector<HTMLElement>("form[role=dialog]");
    expect(dialog()?.textContent).toContain("Save passage bookmark");
    expect(dialog()?.textContent).toContain("Genesis 2 · KJV");
    await press([...dialog()!.querySelectorAll("button")].find((candidate) => candidate.textContent === "Save bookmark")!);
    const saved = host.calls.filter((call) => JSON.stringify(call.args).includes('"kind":"bookmark"'));
    expect(saved).toHaveLength(1);
    expect(JSON.stringify(saved[0].args)).toMatch(/"bookCode":"GEN","bookName":"Genesis","chapter":2,"verses":\[\]/);
    expect(dialog()).toBeNull();
    // The menu's item opens the same chapter's bookmark, now to edit it.
    await readingTools();
    await press(menuItem("Bookmark chapter")!);
    expect(dialog()?.textContent).toContain("Edit bookmark");
  });

  it("Strong’s in Reading tools opens the word study of the chapter's first verse, in study mode", async () => {
    await mount();
    await readingTools();
    expect(menuItem("Find in chapter")).toBeDefined();
    expect(menuItem("Strong’s")).toBeUndefined();
    await act(async () => document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    await settle();

    await press(container.querySelector("[data-study-mode]")!);
    const requests: unknown[] = [];
    const stop = subscribeStudyRequests(() => requests.push(takeStudyRequest()));
    await readingTools();
    expect([...document.querySelectorAll("[role=menuitem]")].map((item) => item.textContent)[0]).toBe("Strong’s");
    await press(menuItem("Strong’s")!);
    stop();
    expect(requests).toEqual([{ position: { translationId: 1, bookCode: "GEN", chapter: 2, verse: "1" }, tool: "strongs" }]);
    expect(window.location.hash).toBe("#/bible/split");
  });

  it("a verse's right-click offers Add note in reading mode too, and Add note opens the editor on that verse", async () => {
    await mount();
    expect(container.querySelector("[data-reader]")?.getAttribute("data-mode")).toBe("reading");
    const second = container.querySelector("[data-chapter-text] [data-verse='2']")!;
    await act(async () => second.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 40, clientY: 40 })));
    await settle();
    expect(menuItem("Add note")).toBeDefined();
    await press(menuItem("Add note")!);
    await vi.waitFor(() => expect(document.querySelector("[aria-label='Note content']")).not.toBeNull(), { timeout: 5_000 });
    expect(document.body.textContent).toContain("Genesis 2:2 · KJV");
  });

  it("Listen from verse plays the chapter's recording from the chosen verse", async () => {
    await mount({
      get_audio_chapter: async (args) => ({
        id: `${args.editionId}-${args.bookCode}-${args.chapter}`, kind: "audio", name: "Genesis 2", url: "https://files.example/gen2.mp3", localPath: null,
        attribution: "", position: 0, passage: null, verseTimings: [{ verse: "1", start: 0, end: 4.5 }, { verse: "2", start: 4.5, end: 9 }],
      }),
      save_media_position: async () => null,
    });
    await press(container.querySelector("button[aria-label='Select Genesis 2:2']")!);
    await press(button("Listen from verse"));
    expect(calls("get_audio_chapter")).toEqual([expect.objectContaining({ bookCode: "GEN", chapter: 2, editionId: "kjv-elwyth" })]);
    expect(container.querySelector("[data-selection-bar]")).toBeNull();
  });
});
