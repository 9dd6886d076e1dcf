// @vitest-environment node
import { describe, expect, test } from "vitest";
import type { Translation } from "../native/types";
import { chapterPlace, neighbourChapter, openingChapter } from "./navigation";
import { positionInTranslation } from "../native/positions";

const translation: Translation = {
  id: 1, name: "Test", abbreviation: "TST", language: "en", attribution: "", direction: "ltr",
  books: [
    { code: "GEN", name: "Genesis", chapters: [1, 2] },
    { code: "EXO", name: "Exodus", chapters: [0, 1, 2, 3] },
    { code: "REV", name: "Revelation", chapters: [1] },
  ],
};
const at = (bookCode: string, chapter: number) => ({ translationId: 1, bookCode, chapter });

describe("navigation rules", () => {
  test.each([
    [at("GEN", 1), 1, at("GEN", 2)],
    [at("GEN", 2), 1, at("EXO", 0)],
    [at("EXO", 0), -1, at("GEN", 2)],
    [at("EXO", 3), 1, at("REV", 1)],
    [at("REV", 1), 1, null],
    [at("GEN", 1), -1, null],
    [at("NUM", 1), 1, null],
  ] as const)("%j moved by %i", (position, delta, expected) => {
    expect(neighbourChapter(translation, position, delta)).toEqual(expected);
  });

  test.each([
    [1, 0, { introduction: true }],
    [1, 2, { introduction: false, n: 2, m: 3 }],
    [0, 1, { introduction: false, n: 1, m: 2 }],
  ])("place of book %i chapter %i", (book, chapter, expected) => {
    expect(chapterPlace(translation.books[book], chapter)).toEqual(expected);
  });

  test("a book opens at its first chapter above 0, else its introduction", () => {
    expect(openingChapter(translation.books[1])).toBe(1);
    expect(openingChapter({ code: "TOB", name: "Tobit", chapters: [0] })).toBe(0);
  });

  test("switching translation keeps book and chapter only when the target has them", () => {
    const other: Translation = { ...translation, id: 2, books: [{ code: "EXO", name: "Exodus", chapters: [0, 1] }] };
    expect(positionInTranslation(other, at("EXO", 1))).toEqual({ translationId: 2, bookCode: "EXO", chapter: 1 });
    expect(positionInTranslation(other, at("GEN", 2))).toEqual({ translationId: 2, bookCode: "EXO", chapter: 1 });
  });
});
