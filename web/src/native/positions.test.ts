// @vitest-environment node
import { describe, expect, it } from "vitest";
import { chapterLabel, firstReadablePosition, positionInTranslation } from "./positions";
import type { Translation } from "./types";

const translation = (books: Translation["books"]): Translation => ({
  id: 7,
  name: "Test",
  abbreviation: "TST",
  language: "en",
  attribution: "",
  direction: "ltr",
  books,
});

describe("position rules", () => {
  it("opens a first book that has only an introduction at chapter 0", () => {
    expect(firstReadablePosition(translation([{ code: "GEN", name: "Genesis", chapters: [0] }]))).toEqual({ translationId: 7, bookCode: "GEN", chapter: 0 });
  });

  it("skips the introduction when the book has chapters", () => {
    expect(firstReadablePosition(translation([{ code: "MAT", name: "Matthew", chapters: [0, 1, 2] }]))?.chapter).toBe(1);
  });

  it("keeps a position only when the translation has its book and chapter", () => {
    const target = translation([{ code: "JHN", name: "John", chapters: [1, 2, 3] }]);
    expect(positionInTranslation(target, { translationId: 1, bookCode: "JHN", chapter: 3, verse: "16" })).toEqual({ translationId: 7, bookCode: "JHN", chapter: 3, verse: "16" });
    expect(positionInTranslation(target, { translationId: 1, bookCode: "JHN", chapter: 21 })).toEqual({ translationId: 7, bookCode: "JHN", chapter: 1 });
  });

  it("labels chapters", () => {
    expect([chapterLabel(0), chapterLabel(5)]).toEqual(["Introduction", "Chapter 5"]);
  });
});
