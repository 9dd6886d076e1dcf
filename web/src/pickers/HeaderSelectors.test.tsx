// The page header's "Bible versions" and "Choose book and chapter" dialogs: what they offer and the
// position each choice reports.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../preferences/appPreferences";
import type { Translation } from "../native/types";
import type { ReaderPosition } from "./visitHistory";
import { HeaderSelectors } from "./HeaderSelectors";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const kjv: Translation = {
  id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr",
  books: [
    { code: "GEN", name: "Genesis", chapters: [1, 2, 3] },
    { code: "TOB", name: "Tobit", chapters: [1, 2] },
    { code: "1CO", name: "1 Corinthians", chapters: [0, 1, 2] },
    { code: "JHN", name: "John", chapters: [1, 2, 3] },
    { code: "1JN", name: "1 John", chapters: [1, 2, 3] },
  ],
};
// Only New Testament books, and John without its third chapter.
const amh: Translation = {
  id: 2, name: "መጽሐፍ ቅዱስ", abbreviation: "AMH", language: "am", attribution: "", direction: "ltr",
  books: [
    { code: "JHN", name: "ዮሐንስ", chapters: [1, 2] },
    { code: "ROM", name: "ሮሜ", chapters: [1] },
  ],
};
const empty: Translation = { id: 3, name: "Empty Edition", abbreviation: "EMP", language: "en", attribution: "", direction: "ltr", books: [{ code: "GEN", name: "Genesis", chapters: [] }] };

let root: Root;
let container: HTMLElement;
let chosen: ReaderPosition[];
let throughs: Array<string | null | undefined>;
// Every chapter of these test Bibles has the verses 1 to 20.
const chapterVerses = async () => Array.from({ length: 20 }, (_, k) => String(k + 1));
let catalog: ReturnType<typeof vi.fn<() => void>>;

async function render(translations: Translation[], position: ReaderPosition | null) {
  await act(async () =>
    root.render(
      <AppPreferencesProvider initial={defaultAppPreferences}>
        <HeaderSelectors translations={translations} position={position} loading={false} onPassage={(next, through) => { chosen.push(next); throughs.push(through); }} onCatalog={catalog} chapterVerses={chapterVerses} />
      </AppPreferencesProvider>,
    ),
  );
}
const dialog = () => document.querySelector<HTMLElement>("[data-header-picker]");
const press = async (element: Element | null | undefined) => {
  expect(element).toBeTruthy();
  await act(async () => (element as HTMLElement).click());
};
const type = async (label: string, text: string) => {
  const input = document.querySelector<HTMLInputElement>(`[data-header-picker] input[aria-label='${label}']`)!;
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
  return input;
};
const tabs = () => [...(dialog()?.querySelectorAll("[role=tab]") ?? [])].map((tab) => tab.textContent);
const bookRows = () => [...(dialog()?.querySelectorAll("[data-book]") ?? [])].filter((row) => !row.closest("[hidden]")).map((row) => (row as HTMLElement).dataset.book);

beforeEach(() => {
  chosen = [];
  throughs = [];
  catalog = vi.fn<() => void>();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
});

describe("the header passage selectors", () => {
  it("show the abbreviation and the passage, and offer only translations with chapters", async () => {
    await render([kjv, amh, empty], { translationId: 1, bookCode: "1CO", chapter: 0 });
    expect(container.querySelector("[data-translation-button]")?.getAttribute("aria-label")).toBe("Bible translation: KJV");
    expect(container.querySelector("[data-passage-button]")?.textContent).toBe("1 Corinthians Introduction");
    await press(container.querySelector("[data-translation-button]"));
    expect(dialog()?.textContent).toContain("Choose an installed Bible. Your passage stays with you.");
    expect([...dialog()!.querySelectorAll("[data-translation]")].map((row) => row.textContent)).toEqual(["KJVKing James VersionEnglish", "AMHመጽሐፍ ቅዱስአማርኛ"]);
    expect(dialog()!.querySelector("[aria-current]")?.getAttribute("data-translation")).toBe("1");
    await type("Search translations", "zulu");
    expect(dialog()?.textContent).toContain("No matching translations");
  });

  it.each([
    ["keeps the passage the target has", { translationId: 2, bookCode: "JHN", chapter: 2, verse: "3" }, { translationId: 1, bookCode: "JHN", chapter: 2, verse: "3" }],
    ["falls back to the target's first chapter", { translationId: 1, bookCode: "JHN", chapter: 3 }, { translationId: 2, bookCode: "JHN", chapter: 1 }],
  ])("choosing a translation %s", async (_case, position, expected) => {
    await render([kjv, amh], position);
    await press(container.querySelector("[data-translation-button]"));
    await press(dialog()!.querySelector(`[data-translation='${expected.translationId}']`));
    expect(chosen).toEqual([expected]);
    expect(dialog()).toBeNull();
  });

  it.each([
    ["groups in tabs, on the current book's group", kjv, "", ["Old Testament", "New Testament", "Other books"], ["GEN"]],
    ["holds a deuterocanonical book under Other books", kjv, "tob", [], ["TOB"]],
    ["lists 1 Corinthians flat for 1 co", kjv, "1 co", [], ["1CO"]],
    ["shows a New Testament only edition as one flat list", amh, "", [], ["JHN", "ROM"]],
  ])("the book tab %s", async (_case, translation, query, expectedTabs, expectedBooks) => {
    await render([translation], { translationId: translation.id, bookCode: translation.books[0].code, chapter: 1 });
    await press(container.querySelector("[data-passage-button]"));
    if (query) await type("Search books", query);
    expect(tabs().filter((name) => name !== "Book" && name !== "Chapter")).toEqual(expectedTabs);
    expect(bookRows()).toEqual(expectedBooks);
  });

  it("choosing a book moves to its chapters; a chapter opens and closes; opening again starts on the current book", async () => {
    await render([kjv], { translationId: 1, bookCode: "GEN", chapter: 2 });
    await press(container.querySelector("[data-passage-button]"));
    expect(dialog()?.textContent).toContain("King James Version · Genesis");
    await type("Search books", "john");
    await press(dialog()!.querySelector("[data-book='1JN']"));
    expect(dialog()!.querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("Chapter");
    expect(dialog()?.textContent).toContain("King James Version · 1 John");
    expect([...dialog()!.querySelectorAll("[data-chapter]")].map((button) => button.textContent)).toEqual(["1", "2", "3"]);
    expect(dialog()!.querySelector("[data-chapter][aria-current]")).toBeNull();
    await press(dialog()!.querySelector("[data-chapter='3']"));
    expect(chosen).toEqual([{ translationId: 1, bookCode: "1JN", chapter: 3 }]);
    expect(dialog()).toBeNull();

    await press(container.querySelector("[data-passage-button]"));
    expect(dialog()!.querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("Book");
    expect((dialog()!.querySelector("input[aria-label='Search books']") as HTMLInputElement).value).toBe("");
    expect(dialog()?.textContent).toContain("King James Version · Genesis");
  });

  it("Enter on a typed book and chapter opens it; on a book alone shows its chapters", async () => {
    await render([kjv], { translationId: 1, bookCode: "GEN", chapter: 1 });
    await press(container.querySelector("[data-passage-button]"));
    let input = await type("Search books", "john 3");
    await act(async () => input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await vi.waitFor(() => expect(chosen).toEqual([{ translationId: 1, bookCode: "JHN", chapter: 3 }]));

    await press(container.querySelector("[data-passage-button]"));
    input = await type("Search books", "1 cor");
    await act(async () => input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await vi.waitFor(() => expect(dialog()?.querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("Chapter"));
    expect(chosen).toHaveLength(1);
    expect([...dialog()!.querySelectorAll("[data-chapter]")].map((button) => button.textContent)).toEqual(["Intro", "1", "2"]);
  });

  it.each([
    // A short name is the book a reader means, not a book whose name or code holds the letters.
    ["jn 3:16", "Open John 3:16", { translationId: 1, bookCode: "JHN", chapter: 3, verse: "16" }, undefined],
    ["jn 3 16", "Open John 3:16", { translationId: 1, bookCode: "JHN", chapter: 3, verse: "16" }, undefined],
    ["Jn. 3.16", "Open John 3:16", { translationId: 1, bookCode: "JHN", chapter: 3, verse: "16" }, undefined],
    ["1 Jn 2:1", "Open 1 John 2:1", { translationId: 1, bookCode: "1JN", chapter: 2, verse: "1" }, undefined],
    ["gen 2", "Open Genesis 2", { translationId: 1, bookCode: "GEN", chapter: 2 }, undefined],
    // A range opens at its first verse and names its last for the reader to mark.
    ["Gen 3:1-4", "Open Genesis 3:1–4", { translationId: 1, bookCode: "GEN", chapter: 3, verse: "1" }, "4"],
  ])("a typed %j is offered as the passage it names and opens it", async (query, offer, expected, through) => {
    await render([kjv], { translationId: 1, bookCode: "GEN", chapter: 1 });
    await press(container.querySelector("[data-passage-button]"));
    await type("Search books", query);
    await vi.waitFor(() => expect(dialog()?.querySelector("[data-typed-passage]")?.textContent).toBe(offer));
    await press(dialog()!.querySelector("[data-typed-passage]"));
    expect(chosen).toEqual([expected]);
    expect(throughs).toEqual([through ?? null]);
  });

  it.each([
    ["a verse the chapter lacks", "John 3:21", "John 3:21 is not in KJV."],
    ["a chapter the book lacks", "Genesis 51", "Genesis 51 is not in KJV."],
    ["a range running past the chapter", "jn 2:19-22", "John 2:19–22 is not in KJV."],
  ])("%s is not offered, and the picker says so; Enter opens nothing", async (_case, query, message) => {
    await render([kjv], { translationId: 1, bookCode: "GEN", chapter: 1 });
    await press(container.querySelector("[data-passage-button]"));
    const input = await type("Search books", query);
    await vi.waitFor(() => expect(dialog()?.querySelector("[data-typed-missing]")?.textContent).toBe(message));
    expect(dialog()?.querySelector("[data-typed-passage]")).toBeNull();
    await act(async () => input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(chosen).toEqual([]);
    expect(dialog()).not.toBeNull();
  });

  it("an installed Bible's own book name opens its passage", async () => {
    await render([amh], { translationId: 2, bookCode: "ROM", chapter: 1 });
    await press(container.querySelector("[data-passage-button]"));
    await type("Search books", "ዮሐንስ 2:5");
    await vi.waitFor(() => expect(dialog()?.querySelector("[data-typed-passage]")?.textContent).toBe("Open ዮሐንስ 2:5"));
    await press(dialog()!.querySelector("[data-typed-passage]"));
    expect(chosen).toEqual([{ translationId: 2, bookCode: "JHN", chapter: 2, verse: "5" }]);
  });

  it("without a translation that has chapters offers only Browse Bibles", async () => {
    await render([empty], null);
    expect([...container.querySelectorAll("button")].map((button) => button.textContent)).toEqual(["Browse Bibles"]);
    await press(container.querySelector("button"));
    expect(catalog).toHaveBeenCalledTimes(1);
  });
});
