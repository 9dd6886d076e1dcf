// @vitest-environment node
// Following a passage citation to a reading position.

import { describe, expect, it } from "vitest";
import type { Translation } from "../native/types";
import { resolveCitation, resolveLabel } from "./citations";
import { pdfCitationLabel } from "./noteDocument";

describe("cited verse labels", () => {
  it.each<[string, string[], string | null]>([
    ["16", ["15", "16"], "16"],
    ["16A", ["16a"], "16a"],
    ["5-6", ["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"], "5"],
    ["7", ["5", "6-8", "9"], "6-8"],
    ["11", ["5", "6-8", "9"], null],
    ["x-1", ["1"], null],
  ])("%s in %j → %s", (cited, labels, expected) => {
    expect(resolveLabel(cited, labels)).toBe(expected);
  });
});

describe("resolving a citation", () => {
  const kjv = { id: 3, abbreviation: "KJV", language: "en", books: [{ code: "JHN", name: "John", chapters: [1, 2, 3] }] } as unknown as Translation;
  const citation = (over: Record<string, unknown> = {}) => ({ abbreviation: "kjv", language: "EN", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16", "17"], ...over });
  const labels = async () => ["15", "16", "17"];

  it("opens the installed translation at the first cited verse, ignoring case", async () => {
    expect(await resolveCitation(citation(), [kjv], labels)).toEqual({ translationId: 3, bookCode: "JHN", chapter: 3, verse: "16" });
  });

  it.each<[string, Record<string, unknown>, string]>([
    ["a translation that is not installed", { abbreviation: "WEB" }, "Import WEB (EN) to open this citation."],
    ["a chapter the Bible lacks", { chapter: 22 }, "The cited chapter is unavailable in this Bible."],
    ["a verse the chapter lacks", { verses: ["16", "99"] }, "The cited verses are unavailable in this Bible."],
    ["an invalid citation", { verses: [] }, "This passage citation is invalid."],
  ])("refuses %s", async (_name, over, message) => {
    await expect(resolveCitation(citation(over), [kjv], labels)).rejects.toThrow(message);
  });
});

describe("PDF citation labels", () => {
  it.each<[number, number, string]>([
    [3, 3, "Letters · p. 3"],
    [3, 4, "Letters · pp. 3–4"],
  ])("pages %i–%i → %s", (firstPage, lastPage, expected) => {
    expect(pdfCitationLabel({ title: "Letters", firstPage, lastPage })).toBe(expected);
  });
});
