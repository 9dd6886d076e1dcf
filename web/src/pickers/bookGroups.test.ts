import { describe, expect, test } from "vitest";
import type { Book, Translation } from "../native/types";
import { bookPickerView, initialTab, selectableTranslations } from "./bookGroups";

const book = (code: string, name: string): Book => ({ code, name, chapters: [1] });
const whole = [book("GEN", "Genesis"), book("TOB", "Tobit"), book("MAT", "Matthew"), book("1CO", "1 Corinthians"), book("2CO", "2 Corinthians")];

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
  ])("%s", (_name, books, query, expected) => {
    const view = bookPickerView(books, query);
    expect(view.kind).toBe("list");
    if (view.kind === "list") expect(view.books.map((b) => b.code)).toEqual(expected);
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
