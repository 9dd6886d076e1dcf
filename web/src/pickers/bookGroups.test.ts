// @vitest-environment node
import { beforeAll, describe, expect, it, test } from "vitest";
import type { Book, Translation } from "../native/types";
import { bookPickerView, bookQuery, initialTab, matchingBooks, selectableTranslations } from "./bookGroups";
import { loadReferenceParser } from "./typedReference";

beforeAll(() => loadReferenceParser());

const book = (code: string, name: string): Book => ({ code, name, chapters: [1] });
const whole = [book("GEN", "Genesis"), book("TOB", "Tobit"), book("MAT", "Matthew"), book("1CO", "1 Corinthians"), book("2CO", "2 Corinthians")];

const johns = [book("JHN", "John"), book("1JN", "1 John"), book("2JN", "2 John"), book("3JN", "3 John")];

describe("book picker grouping", () => {
  test("testaments, then other books, in the translation's order", () => {
    const view = bookPickerView(whole, "");
    expect(view.kind).toBe("tabs");
    if (view.kind !== "tabs") return;
    expect(view.groups.map((group) => [group.name, group.books.map((b) => b.code)])).toEqual([
      ["Old Testament", ["GEN"]],
      ["New Testament", ["MAT", "1CO", "2CO"]],
      ["Other books", ["TOB"]],
    ]);
  });

  test.each([
    ["a New Testament only translation shows a flat list", [book("MAT", "Matthew"), book("MRK", "Mark")], "", ["MAT", "MRK"]],
    ["a query replaces the tabs", whole, "1 co", ["1CO"]],
    ["codes match too", whole, " tob ", ["TOB"]],
    ["full-width text is normalised", whole, "ＧＥＮ", ["GEN"]],
    ["nothing matches", whole, "xyz", []],
    ["a book and a chapter list the book first, not only the book named with that number", johns, "john 3", ["JHN", "1JN", "2JN", "3JN"]],
    ["a numbered book and a chapter", johns, "1 john 2", ["1JN"]],
    ["a number alone still matches numbered books", johns, "3", ["3JN"]],
  ])("%s", (_name, books, query, expected) => {
    const view = bookPickerView(books, query);
    expect(view.kind).toBe("list");
    if (view.kind === "list") expect(view.books.map((b) => b.code)).toEqual(expected);
  });

  test.each([
    ["john 3", { text: "john", chapter: 3 }],
    ["1 John 2", { text: "1 john", chapter: 2 }],
    ["john3", { text: "john", chapter: 3 }],
    ["3", { text: "3", chapter: null }],
    ["xyz 3", { text: "xyz 3", chapter: null }],
  ])("the typed chapter of %j", (query, expected) => {
    expect(bookQuery(johns, query)).toEqual({ verse: null, ...expected });
  });

  test("the tab: the user's choice, else the current book's group, else the first", () => {
    const view = bookPickerView(whole, "");
    if (view.kind !== "tabs") throw new Error("tabs expected");
    expect(initialTab(view.groups, null, "1CO")).toBe("New Testament");
    expect(initialTab(view.groups, "Other books", "1CO")).toBe("Other books");
    expect(initialTab(view.groups, null, null)).toBe("Old Testament");
  });

  test("a translation without chapters is not offered", () => {
    const empty = { id: 3, books: [{ code: "GEN", name: "Genesis", chapters: [] }] } as unknown as Translation;
    const full = { id: 4, books: [book("GEN", "Genesis")] } as unknown as Translation;
    expect(selectableTranslations([empty, full]).map((t) => t.id)).toEqual([4]);
  });
});

describe("a typed reference in the book search", () => {
  const books = [
    { code: "JHN", name: "John", chapters: [1, 2, 3] },
    { code: "1JN", name: "1 John", chapters: [1, 2] },
    { code: "PSA", name: "Psalms", chapters: [1, 119] },
  ];
  it.each([
    ["John 3:16", "JHN", 3, "16"],
    ["john 3:16-18", "JHN", 3, "16"],
    ["Joh 3:16", "JHN", 3, "16"],
    ["1 John 2", "1JN", 2, null],
    ["Psalm 119:105", "PSA", 119, "105"],
    ["jn 3:16", "JHN", 3, "16"],
    ["jn 3 16", "JHN", 3, "16"],
    ["Jn. 3.16", "JHN", 3, "16"],
    ["Ps 23:1-4", "PSA", 23, "1"],
  ])("%s", (query, code, chapter, verse) => {
    expect(matchingBooks(books, query).map((book) => book.code)[0]).toBe(code);
    expect(bookQuery(books, query)).toMatchObject({ chapter, verse });
  });
});
