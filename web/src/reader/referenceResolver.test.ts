// @vitest-environment node
import { describe, expect, test } from "vitest";
import type { Translation } from "../native/types";
import { matchVerseLabel, parseReference, resolveReference } from "./referenceResolver";
import { para, verse } from "./testNodes";

const kjv: Translation = {
  id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr",
  books: [
    { code: "GEN", name: "Genesis", chapters: [1, 2] },
    { code: "JHN", name: "John", chapters: [1, 2, 3] },
    { code: "1JN", name: "1 John", chapters: [1] },
    { code: "JUD", name: "Jude", chapters: [1] },
    { code: "JDG", name: "Judges", chapters: [1] },
  ],
};
const amharic: Translation = { ...kjv, id: 2, abbreviation: "AMH", language: "am", books: [{ code: "JHN", name: "ዮሐንስ", chapters: [3] }] };

const chapterWith = (...labels: string[]) => async () => ({ number: 3, content: [para("p", ...labels.flatMap((label) => [verse(label), `text ${label}`]))] });

describe("reference resolver", () => {
  test.each([
    ["John 3:16", { book: "John", chapter: 3, verse: "16" }],
    ["John 3:16–18", { book: "John", chapter: 3, verse: "16-18" }],
    ["1 John 1", { book: "1 John", chapter: 1, verse: null }],
    ["John 3:16a", { book: "John", chapter: 3, verse: "16a" }],
    ["ዮሐንስ ٣:١٦", { book: "ዮሐንስ", chapter: 3, verse: "16" }],
    ["John", null],
    ["John 3:16A", null],
    ["3:16", null],
  ])("parses %s", (reference, expected) => {
    expect(parseReference(reference)).toEqual(expected);
  });

  test.each([
    ["John 3", { translationId: 1, bookCode: "JHN", chapter: 3 }],
    ["Joh 3", { translationId: 1, bookCode: "JHN", chapter: 3 }],
    ["jhn 3", { translationId: 1, bookCode: "JHN", chapter: 3 }],
    ["ዮሐንስ 3", { translationId: 1, bookCode: "JHN", chapter: 3 }],
    ["Song of Songs 1", "The Bible book for this reference is not installed."],
    ["J 3:16", "The Bible book for this reference is not installed."],
    ["Ju 1", "This book name is ambiguous. Open the passage using the Bible selectors."],
    ["John 9", "This passage is not available in KJV."],
    ["John three", "This reference format is not supported yet."],
  ])("resolves %s", async (reference, expected) => {
    const result = resolveReference(reference, [kjv, amharic], 1, chapterWith("16"));
    if (typeof expected === "string") await expect(result).rejects.toThrow(expected);
    else await expect(result).resolves.toEqual(expected);
  });

  test("the current translation must be installed", async () => {
    await expect(resolveReference("John 3", [kjv], 9)).rejects.toThrow("The current Bible is no longer installed.");
  });

  test.each([
    [["16-18", "16", "15-17"], "16-18", "16-18"],
    [["16", "15-17"], "16-18", "16"],
    [["15-17"], "16-18", "15-17"],
    [["16", "16a"], "16a", "16a"],
    [["16"], "16a", null],
    [["15-17"], "20", null],
  ])("labels %j for %s give %s", (labels, wanted, expected) => {
    expect(matchVerseLabel(labels, wanted)).toBe(expected);
  });

  test("a verse is looked up in the fetched chapter", async () => {
    await expect(resolveReference("John 3:16", [kjv], 1, chapterWith("15-17"))).resolves.toEqual({ translationId: 1, bookCode: "JHN", chapter: 3, verse: "15-17" });
    await expect(resolveReference("John 3:40", [kjv], 1, chapterWith("16"))).rejects.toThrow("This passage is not available in KJV.");
  });
});
