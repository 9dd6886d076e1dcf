// The highlights and reading history pages on the shell's stores, the bridge stubbed.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HighlightEntry, HistoryEntry, Translation } from "../native/types";
import { mountApp, type MountedApp } from "../test/mountApp";
import { para, verse } from "../reader/testNodes";

const web: Translation = {
  id: 1, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr",
  books: [{ code: "JHN", name: "John", chapters: [1, 2, 3] }, { code: "ROM", name: "Romans", chapters: [1, 2, 3, 4, 5] }],
};
const library = async () => ({ translations: [web], position: { translationId: 1, bookCode: "JHN", chapter: 1 } });
const chapter = async (args: Record<string, unknown>) => {
  const { bookCode, chapter: number } = args.position as { bookCode: string; chapter: number };
  return { number, content: [para("p", verse("1"), `${bookCode} ${number} one.`, verse("16"), `${bookCode} ${number} sixteen.`)] };
};
const highlight = (bookCode: string, bookName: string, chapterNumber: number, verseLabel: string, color: string): HighlightEntry => ({
  translationId: 1, bookCode, chapter: chapterNumber, bookName, abbreviation: "WEB", language: "en", direction: "ltr", verse: verseLabel, text: `${bookName} ${chapterNumber}:${verseLabel} text`, color,
});
const visit = (bookCode: string, bookName: string, chapterNumber: number, visitedAt: number): HistoryEntry => ({
  translationId: 1, bookCode, chapter: chapterNumber, bookName, abbreviation: "WEB", language: "en", direction: "ltr", visitedAt,
});

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
});

const heading = () => app.container.querySelector("[data-page-screen=Bible] [data-chapter-heading]")?.textContent;
const page = () => app.container.querySelector("[data-page]")?.getAttribute("data-page");

describe("the highlights page", () => {
  it("lists the highlights, filters them by colour and words, and opens a verse in the reader", async () => {
    app = await mountApp("#/highlights", {
      get_library: library,
      get_chapter: chapter,
      get_highlights: async () => [highlight("JHN", "John", 3, "16", "yellow"), highlight("ROM", "Romans", 5, "1", "green")],
    });
    const entries = () => [...app.container.querySelectorAll("[data-highlight-entry]")].map((entry) => entry.querySelector("button")?.textContent);
    expect(entries()).toEqual(["John 3:16", "Romans 5:1"]);
    expect(app.container.querySelector("[data-highlights-count]")?.textContent).toContain("2 saved verses");
    const color = app.container.querySelector<HTMLSelectElement>("select[aria-label='Filter by color']")!;
    await act(async () => {
      color.value = "green";
      color.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await app.settle();
    expect(entries()).toEqual(["Romans 5:1"]);
    expect(app.container.querySelector("[data-highlights-count]")?.textContent).toContain("1 of 2 saved verses");
    await app.type(app.container.querySelector("input[aria-label='Search highlights']"), "john");
    expect(entries()).toEqual([]);
    await app.press(app.button("Show all highlights"));
    expect(entries()).toEqual(["John 3:16", "Romans 5:1"]);
    await app.press(app.container.querySelector("[data-highlight-entry] button"));
    expect(page()).toBe("Bible");
    expect(heading()).toBe("John 3");
    expect(app.container.querySelector<HTMLElement>("[data-page-screen=Bible] .eluvora-arrival-verse")?.dataset.verse).toBe("16");
    // The verse arrived at is marked; the verses around it stay as readable as ever.
    expect(app.container.querySelector<HTMLElement>("[data-page-screen=Bible] [data-arrival-mark]")?.dataset.verse).toBe("16");
    const faded = [...app.container.querySelectorAll<HTMLElement>("[data-page-screen=Bible] [data-verse]")].filter((element) => /opacity/.test(element.className));
    expect(faded.map((element) => element.dataset.verse)).toEqual([]);
    // The keyboard arrives with it.
    expect((document.activeElement as HTMLElement | null)?.dataset.verseNumberButton).toBe("16");
  });

  it("offers the reader when there are no highlights, and a retry after a load error", async () => {
    let fail = true;
    app = await mountApp("#/highlights", {
      get_highlights: async () => {
        if (fail) throw new Error("The library could not be read.");
        return [];
      },
    });
    expect(app.container.querySelector("[role=alert]")?.textContent).toContain("Could not load highlights: The library could not be read.");
    fail = false;
    await app.press(app.button("Retry"));
    expect(app.container.textContent).toContain("Keep a verse close");
    await app.press(app.button("Open the Bible"));
    expect(page()).toBe("Bible");
  });
});

describe("editing a highlight on its page", () => {
  it("a new colour is saved and closes the editor; a refused save stays open with the reason; Remove takes the verse off the list", async () => {
    let refuse = false;
    const saves: unknown[] = [];
    app = await mountApp("#/highlights", {
      get_library: library,
      get_highlights: async () => [highlight("JHN", "John", 3, "16", "yellow"), highlight("ROM", "Romans", 5, "1", "green")],
      set_highlight: async (args) => {
        if (refuse) throw new Error("This verse is not in your library.");
        saves.push(args);
        return null;
      },
    });
    const editor = () => document.querySelector("[data-edit-highlight-popover]");
    const swatches = () => [...app.container.querySelectorAll("[data-highlight-entry] [role=img]")].map((dot) => dot.getAttribute("aria-label"));
    await app.press(app.container.querySelector("button[aria-label='Highlight John 3:16, Yellow']"));
    expect(editor()?.textContent).toContain("WEB · Edit highlight");
    await app.press(editor()!.querySelector("button[data-color=green]"));
    expect(saves).toEqual([{ position: { translationId: 1, bookCode: "JHN", chapter: 3 }, verse: "16", color: "green" }]);
    expect(editor()).toBeNull();
    expect(swatches()).toEqual(["Green highlight", "Green highlight"]);

    refuse = true;
    await app.press(app.container.querySelector("button[aria-label='Highlight Romans 5:1, Green']"));
    await app.press(editor()!.querySelector("button[data-color=pink]"));
    expect(editor()?.querySelector("[role=alert]")?.textContent).toBe("Could not save highlights. This verse is not in your library.");
    expect(swatches()).toEqual(["Green highlight", "Green highlight"]);

    refuse = false;
    await app.press(app.button("Remove highlight"));
    expect(saves.at(-1)).toEqual({ position: { translationId: 1, bookCode: "ROM", chapter: 5 }, verse: "1", color: null });
    expect(editor()).toBeNull();
    expect([...app.container.querySelectorAll("[data-highlight-entry]")]).toHaveLength(1);
  });
});

describe("the highlights page at a large library's size", () => {
  it("puts only the rows in view in the page, searches all of them, and edits through one shared popover", async () => {
    const many = Array.from({ length: 5000 }, (_, index) => ({ ...highlight("PSA", "Psalms", 1 + (index % 150), String(1 + Math.floor(index / 150)), "yellow"), text: `Saved verse number ${index}` }));
    app = await mountApp("#/highlights", { get_library: library, get_highlights: async () => many, set_highlight: async () => null });
    const rows = () => [...app.container.querySelectorAll("[data-highlight-entry]")];
    expect(app.container.querySelector("[data-highlights-count]")?.textContent).toContain("5,000 saved verses");
    expect(rows().length).toBeGreaterThan(0);
    expect(rows().length).toBeLessThan(40);
    await app.type(app.container.querySelector("input[aria-label='Search highlights']"), "number 4999");
    expect(rows().map((row) => row.querySelector("button")?.textContent)).toEqual(["Psalms 50:34"]);
    await app.press(app.container.querySelector("button[aria-label='Highlight Psalms 50:34, Yellow']"));
    expect(document.querySelectorAll("[data-edit-highlight-popover]")).toHaveLength(1);
    expect(document.querySelector("[data-edit-highlight-popover]")?.textContent).toContain("Psalms 50:34");
  });

  it("keeps offering the chosen Bible after its last highlight is removed", async () => {
    const other = { ...highlight("JHN", "John", 3, "16", "yellow"), translationId: 2, abbreviation: "KJV" };
    app = await mountApp("#/highlights", { get_library: library, get_highlights: async () => [highlight("ROM", "Romans", 5, "1", "green"), other], set_highlight: async () => null });
    const bible = app.container.querySelector<HTMLSelectElement>("select[aria-label='Filter by Bible']")!;
    await act(async () => {
      bible.value = "2";
      bible.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await app.settle();
    await app.press(app.container.querySelector("button[aria-label='Highlight John 3:16, Yellow']"));
    await app.press(app.button("Remove highlight"));
    expect(app.container.textContent).toContain("No highlights match");
    const offered = app.container.querySelector<HTMLSelectElement>("select[aria-label='Filter by Bible']")!;
    expect([...offered.options].map((option) => option.textContent)).toEqual(["All Bibles", "KJV · en", "WEB · en"]);
    expect(offered.value).toBe("2");
  });
});

describe("the reading history page", () => {
  it("lists the visits, searches them, opens one, and clears the list after confirming", async () => {
    const now = Date.now();
    let entries = [visit("JHN", "John", 3, now), visit("ROM", "Romans", 3, now - 1000), visit("JHN", "John", 1, now - 2000)];
    app = await mountApp("#/history", {
      get_library: library,
      get_chapter: chapter,
      get_reading_history: async () => entries,
      clear_reading_history: async () => {
        entries = [];
        return null;
      },
    });
    const titles = () => [...app.container.querySelectorAll("[data-history-page] li button span span:first-child")].map((title) => title.textContent);
    expect(titles()).toEqual(["John 3", "Romans 3", "John 1"]);
    await app.type(app.container.querySelector("input[aria-label='Search reading history']"), "john 3");
    expect(titles()).toEqual(["John 3"]);
    expect(app.container.querySelector("[data-history-count]")?.textContent).toContain("1 chapter of 3");
    await app.press(app.container.querySelector("[data-history-page] li button"));
    expect(page()).toBe("Bible");
    expect(heading()).toBe("John 3");

    window.location.hash = "#/history";
    await app.settle();
    await app.press(app.button("Clear history"));
    expect(document.body.textContent).toContain("Clear reading history?");
    const confirm = [...document.querySelectorAll<HTMLButtonElement>("[role=alertdialog] button")].find((candidate) => candidate.textContent === "Clear history");
    await app.press(confirm);
    expect(app.host.calls.some((call) => call.command === "clear_reading_history")).toBe(true);
    expect(app.container.textContent).toContain("Your next chapter starts here");
  });
});
