// @vitest-environment node
// Older quotations: a blockquote of verse paragraphs followed by an italic reference line becomes
// a passage citation only when the line names exactly one passage of the installed Bibles.

import { describe, expect, it } from "vitest";
import type { Translation } from "../native/types";
import type { DocNode } from "./noteDocument";
import { convertOldQuotations } from "./oldQuotations";

const bible = (id: number, abbreviation: string, language: string, chapters = [1, 3]): Translation => ({
  id, name: abbreviation, abbreviation, language, attribution: "", direction: "ltr", books: [{ code: "JHN", name: "John", chapters }],
});
const kjv = bible(1, "KJV", "en");

const text = (value: string, marks?: string[]): DocNode => ({ type: "text", text: value, ...(marks ? { marks: marks.map((type) => ({ type })) } : {}) });
const paragraph = (...content: DocNode[]): DocNode => ({ type: "paragraph", content });
const quote = (...lines: string[]): DocNode => ({ type: "blockquote", content: lines.map((line) => paragraph(text(line))) });
const doc = (...content: DocNode[]): DocNode => ({ type: "doc", content });
const verses = quote("16 For God so loved the world", "17 For God sent not his Son");
const citation = { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16", "17"] };

describe("older quotations", () => {
  it("turns the reference line after the verses into its passage citation", () => {
    const converted = convertOldQuotations(doc(paragraph(text("Before")), verses, paragraph(text("John 3:16–17 (KJV)", ["italic"])), paragraph()), [kjv]);
    expect(converted.content![2]).toEqual({ type: "paragraph", content: [{ type: "passageCitation", attrs: citation }] });
    expect(converted.content!.slice(0, 2)).toEqual([paragraph(text("Before")), verses]);
  });

  it.each([
    ["two Bibles give the same reference", doc(verses, paragraph(text("John 3:16–17 (KJV)", ["italic"]))), [kjv, bible(2, "KJV", "en")]],
    ["the line is bold as well", doc(verses, paragraph(text("John 3:16–17 (KJV)", ["italic", "bold"]))), [kjv]],
    ["the line is not italic", doc(verses, paragraph(text("John 3:16–17 (KJV)"))), [kjv]],
    ["the line does not follow a blockquote", doc(paragraph(text("16 For God")), paragraph(text("John 3:16 (KJV)", ["italic"]))), [kjv]],
    ["a quoted line has no verse label before a space", doc(quote("16 For God", "Amen"), paragraph(text("John 3:16, Amen (KJV)", ["italic"]))), [kjv]],
    ["the reference is written differently", doc(verses, paragraph(text("John 3:16-17 (KJV)", ["italic"]))), [kjv]],
    ["the Bible lacks the chapter", doc(verses, paragraph(text("John 3:16–17 (KJV)", ["italic"]))), [bible(1, "KJV", "en", [1, 2])]],
    ["the reference names another Bible", doc(verses, paragraph(text("John 3:16–17 (WEB)", ["italic"]))), [kjv]],
  ])("leaves the document as written when %s", (_case, document, translations) => {
    expect(convertOldQuotations(document, translations)).toEqual(document);
  });
});
