// @vitest-environment node
import { expect, test } from "vitest";
import { referenceLine, selectedVerses, selectionCopyText, versesCopyText } from "./verseActions";
import { buildVerseIndex } from "./verseIndex";
import { para, verse } from "./testNodes";

const location = { translationId: 1, bookCode: "GEN", chapter: 1, bookName: "Genesis", abbreviation: "KJV", direction: "ltr", language: "en" };
const index = buildVerseIndex([para("p", verse("1"), "In the beginning.", verse("2"), "And the earth.", verse("3"), "Let there be light.")]);

test("selected verses come in the chapter's order with their text, and copy as the verses format", () => {
  const verses = selectedVerses(["3", "1", "2"], index, location);
  expect(verses.map((v) => v.verse)).toEqual(["1", "2", "3"]);
  expect(referenceLine(verses)).toBe("Genesis 1:1–3 (KJV)");
  expect(versesCopyText(verses)).toBe("Genesis 1:1–3 (KJV)\n1 In the beginning.\n2 And the earth.\n3 Let there be light.");
});

test("copying parts of verses 3, 4, 5 and 7 gives the text, a blank line and Genesis 1:3–5, 7 (KJV)", () => {
  const p1 = {};
  const p2 = {};
  const pieces = [
    { label: "3", text: "light", block: p1 },
    { label: "4", text: " saw the light", block: p1 },
    { label: "5", text: "called", block: p1 },
    { label: "7", text: "firmament", block: p2 },
  ];
  expect(selectionCopyText(pieces, location)).toBe("light saw the lightcalled\nfirmament\n\nGenesis 1:3–5, 7 (KJV)");
  expect(selectionCopyText([{ label: "3", text: "", block: p1 }], location)).toBeNull();
});
