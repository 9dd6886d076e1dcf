// The study search panel from the sidebar's search button, the bridge stubbed.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Translation } from "../native/types";
import { para, verse } from "../reader/testNodes";
import { deferred } from "../test/fakeHost";
import { mountApp, type MountedApp } from "../test/mountApp";
import type { StudySearchResult } from "./studySearch";
import { FIRST_FRAME_ROWS, rowsToFill } from "./StudySearchPanel";

const web: Translation = {
  id: 1, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr",
  books: [{ code: "1CO", name: "1 Corinthians", chapters: [13] }, { code: "ROM", name: "Romans", chapters: [5] }],
};
const hit = (bookCode: string, bookName: string, chapter: number, label: string, text: string) => ({
  translationId: 1, bookCode, chapter, bookName, abbreviation: "WEB", language: "en", direction: "ltr", verse: label, text,
});
const reply = (partial: Partial<StudySearchResult>): StudySearchResult => ({
  verses: [], hasMore: false, hasTranslations: true, notes: [], resources: [], moreNotes: false, moreResources: false, ...partial,
});

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
});

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe("the study search panel", () => {
  it("searches after two characters, lists the scope's collections, loads more, and opens a verse", async () => {
    const searches: Array<Record<string, unknown>> = [];
    // The notes-only search answers when the test says, so that what the panel shows before its
    // answer is seen whatever the machine's speed.
    const notesAnswer = deferred<void>();
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [web], position: null }),
      get_chapter: async (args) => {
        const { bookCode, chapter } = args.position as { bookCode: string; chapter: number };
        return { number: chapter, content: [para("p", verse("13"), `${bookCode} ${chapter} faith, hope, love.`)] };
      },
      search_study: async (args) => {
        searches.push(args);
        const options = args.options as { offset?: number; scope?: string };
        if (options.scope === "notes") await notesAnswer.promise;
        if (options.offset) return reply({ verses: [hit("ROM", "Romans", 5, "2", "hope of the glory")], hasMore: false });
        return reply({
          verses: [hit("1CO", "1 Corinthians", 13, "13", "faith, hope, and love remain")],
          hasMore: true,
          notes: [{ id: 4, title: "", text: "faith and hope", notebook: null }],
        });
      },
    });
    await app.press(document.querySelector("button[aria-label=Search]"));
    const panel = () => document.getElementById("study-search-panel")!;
    expect(panel()).not.toBeNull();
    const field = panel().querySelector("input[aria-label='Search study library']");
    expect(document.activeElement).toBe(field);
    await app.type(field, "f");
    expect(panel().querySelector("[data-search-status]")?.textContent).toBe("Search with two or more characters. Use quotation marks for an exact phrase.");
    await app.type(field, "faith hope");
    await wait(250);
    await app.settle();
    expect(searches).toEqual([{ query: "faith hope", options: { scope: "all", translationId: null, bookCode: null } }]);
    expect([...panel().querySelectorAll("h3")].map((heading) => heading.textContent)).toEqual(["Bible · 1", "Notes · 1"]);
    expect([...panel().querySelectorAll("mark")].map((mark) => mark.textContent)).toEqual(["faith", "hope", "faith", "hope"]);

    await app.press(app.button("Load more Bible results"));
    expect(searches[1]).toEqual({ query: "faith hope", options: { scope: "bible", translationId: null, bookCode: null, offset: 1 } });
    expect(panel().querySelector("h3")?.textContent).toBe("Bible · 2");
    expect(app.button("Load more Bible results")).toBeUndefined();

    // The filters open from their toggle; Home has a "Notes" shortcut of its own: the scope button is the panel's.
    await app.press(panel().querySelector("button[aria-label='Search filters']"));
    await app.press([...panel().querySelectorAll("button")].find((button) => button.textContent?.trim() === "Notes")!);
    expect([...panel().querySelectorAll("h3")].map((heading) => heading.textContent)).toEqual([]);
    notesAnswer.resolve();
    await wait(250);
    await app.settle();
    expect(searches.at(-1)?.options).toEqual({ scope: "notes", translationId: null, bookCode: null });
    expect([...panel().querySelectorAll("h3")].map((heading) => heading.textContent)).toEqual(["Notes · 1"]);

    await app.press(app.button("All"));
    await wait(250);
    await app.settle();
    await app.press(panel().querySelector("[data-search-result]"));
    expect(app.container.querySelector("[data-page]")?.getAttribute("data-page")).toBe("Bible");
    expect(app.container.querySelector("[data-page-screen=Bible] [data-chapter-heading]")?.textContent).toBe("1 Corinthians 13");
  });

  it("shows in a new answer's first frame only the rows that fill the list's height", async () => {
    const verses = Array.from({ length: 30 }, (_, i) => hit("ROM", "Romans", 5, String(i + 1), `hope ${i + 1}`));
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [web], position: null }),
      search_study: async () => reply({ verses }),
    });
    await app.press(document.querySelector("button[aria-label=Search]"));
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => {});
    // The list as the panel lays it out at 800×600: 404 px high, rows with quote buttons.
    const list = document.querySelector("#study-search-panel .overflow-y-auto")!;
    Object.defineProperty(list, "clientHeight", { configurable: true, get: () => 404 });
    await app.type(document.querySelector("#study-search-panel input[aria-label='Search study library']"), "hope");
    await wait(250);
    await app.settle();
    const rows = () => document.querySelectorAll("#study-search-panel [data-search-result]").length;
    expect(rows()).toBe(4);
    for (const run of frames.splice(0)) run(0);
    await wait(10);
    await app.settle();
    expect(rows()).toBe(30);
  });

  it("shows a new answer's first rows in its first frame and the rest once it is painted; a page loaded later keeps every row", async () => {
    const verses = Array.from({ length: 30 }, (_, i) => hit("ROM", "Romans", 5, String(i + 1), `hope ${i + 1}`));
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [web], position: null }),
      search_study: async (args) =>
        (args.options as { offset?: number }).offset ? reply({ verses: [hit("ROM", "Romans", 6, "1", "hope more")] }) : reply({ verses, hasMore: true }),
    });
    await app.press(document.querySelector("button[aria-label=Search]"));
    // The frames come when the test says.
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => {});
    await app.type(document.querySelector("#study-search-panel input[aria-label='Search study library']"), "hope");
    await wait(250);
    await app.settle();
    const panel = document.getElementById("study-search-panel")!;
    const rows = () => [...panel.querySelectorAll("[data-search-result]")].map((row) => row.textContent);
    expect(panel.querySelector("h3")?.textContent).toBe("Bible · 30");
    expect(panel.querySelector("[data-search-status]")?.textContent).toBe("Results loaded: 30");
    expect(rows()).toHaveLength(FIRST_FRAME_ROWS);
    expect(rows()[FIRST_FRAME_ROWS - 1]).toContain(`Romans 5:${FIRST_FRAME_ROWS}`);
    expect(app.button("Load more Bible results")).toBeUndefined();
    for (const run of frames.splice(0)) run(0);
    await wait(10);
    await app.settle();
    expect(rows()).toHaveLength(30);
    expect(rows()[29]).toContain("Romans 5:30");
    await app.press(app.button("Load more Bible results"));
    await app.settle();
    expect(rows()).toHaveLength(31);
    expect(rows()[30]).toContain("Romans 6:1");
  });

  it("clears a book filter that the chosen translation lacks", async () => {
    const other: Translation = { ...web, id: 2, abbreviation: "KJV", name: "King James Version", books: [{ code: "ROM", name: "Romans", chapters: [5] }] };
    app = await mountApp("#/home", { get_library: async () => ({ translations: [web, other], position: null }), search_study: async () => reply({}) });
    await app.press(document.querySelector("button[aria-label=Search]"));
    const choose = async (label: string, value: string) => {
      const select = document.querySelector<HTMLSelectElement>(`#study-search-panel select[aria-label='${label}']`)!;
      select.value = value;
      select.dispatchEvent(new Event("change", { bubbles: true }));
      await app.settle();
    };
    const toggle = () => document.querySelector("#study-search-panel button[aria-label='Search filters']")!;
    expect(document.querySelector("#study-search-panel select")).toBeNull();
    await app.press(toggle());
    await choose("Search book", "1CO");
    // Closed again, the toggle stays emphasised while a filter is set.
    await app.press(toggle());
    expect(toggle().hasAttribute("data-emphasised")).toBe(true);
    await app.press(toggle());
    expect(document.querySelector("#study-search-panel")?.textContent).toContain("Filters apply to Bible results.");
    await choose("Search translation", "2");
    expect(document.querySelector<HTMLSelectElement>("#study-search-panel select[aria-label='Search book']")!.value).toBe("");
    await choose("Search book", "ROM");
    await choose("Search translation", "1");
    expect(document.querySelector<HTMLSelectElement>("#study-search-panel select[aria-label='Search book']")!.value).toBe("ROM");
  });

  it("lists the hits of the Bible being read first and quotes a hit into a new note", async () => {
    const kjv: Translation = { ...web, id: 2, abbreviation: "KJV", name: "King James Version" };
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [web, kjv], position: { translationId: 2, bookCode: "ROM", chapter: 5 } }),
      search_study: async () =>
        reply({ verses: [hit("ROM", "Romans", 5, "2", "hope of glory"), { ...hit("ROM", "Romans", 5, "2", "hope of the glory"), translationId: 2, abbreviation: "KJV" }] }),
    });
    await app.press(document.querySelector("button[aria-label=Search]"));
    await app.type(document.querySelector("#study-search-panel input[aria-label='Search study library']"), "hope");
    await wait(250);
    await app.settle();
    const results = [...document.querySelectorAll("#study-search-panel [data-search-result]")].map((row) => row.textContent);
    expect(results[0]).toContain("KJV · en");
    expect(results[1]).toContain("WEB · en");
    await app.press(app.button("Quote into new note"));
    await app.settle();
    expect(document.body.textContent).toContain("Verse quoted into your note.");
  });

  it("a resource hit opens the study resources at the hit's section, also when another resource was open", async () => {
    const book = (id: number, name: string, titles: string[]) => ({
      id, name, createdAt: 1, format: "epub" as const, text: "",
      document: { format: "epub" as const, data: null, sections: titles.map((title) => ({ title, text: `${title}\n\n${title} text` })) },
    });
    const stored = [book(1, "Sermons.epub", ["Advent", "Lent"]), book(2, "Letters.epub", ["Grace", "Faith", "Hope"])];
    localStorage.setItem("eluvora-reading-resource", "1");
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [web], position: null }),
      get_study_resources: async () => stored.map(({ id, name, createdAt, format }) => ({ id, name, createdAt, format })),
      get_study_resource: async (args) => stored.find((entry) => entry.id === args.id)!,
      search_study: async () => reply({ resources: [{ id: 2, name: "Letters.epub", text: "Hope text", section: 2 }] }),
    });
    await app.press(document.querySelector("button[aria-label=Search]"));
    await app.type(document.querySelector("#study-search-panel input[aria-label='Search study library']"), "hope");
    await wait(250);
    await app.settle();
    await app.press(document.querySelector("#study-search-panel [data-search-result]"));
    await app.settle();
    expect(document.querySelector("[role=dialog] article h2")?.textContent).toBe("Hope");
  });
});

describe("rowsToFill", () => {
  const bible = (count: number) => ({ collection: "bible" as const, count });
  const notes = (count: number) => ({ collection: "notes" as const, count });
  it.each([
    // 404 px at 16 px a rem: Bible rows of 6.5 rem with their quote buttons, 4.75 without.
    ["Bible rows with quote buttons", 25.25, [bible(30)], true, 4],
    ["Bible rows without them", 25.25, [bible(30)], false, 5],
    ["notes only", 25.25, [notes(10)], true, 7],
    ["two Bible rows, then the notes under their own heading", 25.25, [bible(2), notes(10)], true, 5],
    ["an answer shorter than the list", 25.25, [bible(3)], true, 3],
    ["a tall list: no more than the cap", 100, [notes(40)], true, FIRST_FRAME_ROWS],
    ["a list not laid out", 0, [bible(30)], true, FIRST_FRAME_ROWS],
  ] as const)("%s", (_, height, collections, quotes, expected) => {
    expect(rowsToFill(height, collections, quotes)).toBe(expected);
  });
});
