// Export file names, Markdown, and the Word and PDF builders' files.

import { describe, expect, it } from "vitest";
import type { Note } from "../native/types";
import { documentMarkdown, exportFileName, notesMarkdown } from "./markdown";
import type { DocNode } from "./noteDocument";
import { buildDocx, buildPdf, loadEthiopicFont, pdfContent } from "./noteExport";
import { fromPlateValue, toPlateValue } from "./plateValue";

const doc = (...content: DocNode[]): DocNode => ({ type: "doc", content });
const p = (...content: DocNode[]): DocNode => ({ type: "paragraph", content });
const text = (value: string, ...marks: string[]): DocNode => ({ type: "text", text: value, ...(marks.length ? { marks: marks.map((type) => ({ type })) } : {}) });

describe("export file names", () => {
  it.each([
    ["Sermon notes", "pdf", "Sermon-notes.pdf"],
    ["   ", "pdf", "Untitled-note.pdf"],
    ["?!…", "pdf", "note.pdf"],
    ["", "docx", "Untitled-note.docx"],
    ["a".repeat(60), "txt", `${"a".repeat(45)}.txt`],
    ["ዮሐንስ 3:16 — ፍቅር", "pdf", "ዮሐንስ-3-16-ፍቅር.pdf"],
    ["../../etc/passwd", "txt", "etc-passwd.txt"],
    ["C:\\Users\\x", "docx", "C-Users-x.docx"],
    [`${"b".repeat(44)} tail`, "pdf", `${"b".repeat(44)}.pdf`],
  ] as const)("%j as %s → %s", (title, kind, expected) => {
    expect(exportFileName(title, kind)).toBe(expected);
  });
});

describe("Markdown", () => {
  it.each<[string, DocNode, string]>([
    ["escapes a line-start number sign", doc(p(text("# not a heading"))), "\\# not a heading"],
    ["marks wrap the text inside its spaces", doc(p(text(" bold ", "bold", "italic"))), " ***bold*** "],
    ["an ordered list starting at 3", doc({ type: "orderedList", attrs: { start: 3 }, content: [{ type: "listItem", content: [p(text("a"))] }, { type: "listItem", content: [p(text("b"))] }] }), "3. a\n4. b"],
    ["a link of another scheme keeps only its text", doc(p({ type: "link", attrs: { href: "javascript:alert(1)" }, content: [text("click")] })), "click"],
    ["a web link", doc(p({ type: "link", attrs: { href: "https://example.org/a>b" }, content: [text("site")] })), "[site](<https://example.org/a%3Eb>)"],
    ["a blockquote", doc({ type: "blockquote", content: [p(text("one")), p(text("two"))] }), "> one\n> \n> two"],
  ])("%s", (_name, document, expected) => {
    expect(documentMarkdown(document)).toBe(expected);
  });

  it("writes a notes list with passage lines, tags and separators", () => {
    const note = (over: Partial<Note>): Note =>
      ({ id: 1, title: "", tags: [], translationId: null, content: doc(p(text("body"))), verses: [], bookName: null, bookCode: null, chapter: null, abbreviation: null, ...over }) as Note;
    expect(notesMarkdown([note({ title: "Love", translationId: 1, bookName: "John", bookCode: "JHN", chapter: 3, verses: ["16", "17"], abbreviation: "KJV", tags: ["a_b"] }), note({})])).toBe(
      "# Love\n\nJohn 3:16–17 (KJV)\n\nTags: a\\_b\n\nbody\n\n---\n\n# Untitled note\n\nGeneral note\n\nbody\n",
    );
  });
});

describe("advanced editor value", () => {
  it("keeps both paragraphs of a blockquote and drops links that fail the address check", () => {
    const document = doc(
      { type: "blockquote", content: [p(text("one")), p(text("two"))] },
      p({ type: "link", attrs: { href: "ftp://example.org" }, content: [text("kept text")] }),
    );
    expect(fromPlateValue(toPlateValue(document))).toEqual(doc({ type: "blockquote", content: [p(text("one")), p(text("two"))] }, p(text("kept text"))));
  });
});

const sample = doc(
  { type: "heading", attrs: { level: 2 }, content: [text("Observation")] },
  p(text("For God so loved the world", "bold"), { type: "hardBreak" }, { type: "link", attrs: { href: "https://example.org" }, content: [text("link")] }),
  { type: "orderedList", attrs: { start: 3 }, content: [{ type: "listItem", content: [p(text("third"))] }] },
  { type: "table", content: [{ type: "tableRow", content: [{ type: "tableHeader", content: [p(text("H"))] }] }, { type: "tableRow", content: [{ type: "tableCell", content: [p(text("c"))] }] }] },
  { type: "horizontalRule" },
);

describe("Word and PDF builders", () => {
  it("builds a Word document: a ZIP holding the document and its content types", async () => {
    const bytes = Buffer.from(await buildDocx("Love", sample), "base64");
    expect(bytes.subarray(0, 2).toString()).toBe("PK");
    expect(bytes.includes(Buffer.from("word/document.xml"))).toBe(true);
    expect(bytes.includes(Buffer.from("[Content_Types].xml"))).toBe(true);
  });

  it("builds a framed PDF", async () => {
    const bytes = Buffer.from(await buildPdf("Love", sample), "base64");
    expect(bytes.subarray(0, 5).toString()).toBe("%PDF-");
    expect(bytes.toString("latin1").trimEnd().endsWith("%%EOF")).toBe(true);
  });

  it("numbers an ordered list from its start and cuts Ethiopic runs into their own font", () => {
    const content = pdfContent("t", doc({ type: "orderedList", attrs: { start: 3 }, content: [{ type: "listItem", content: [p(text("x"))] }] }, p(text("ab ዮሐንስ cd"))));
    expect(content[1]).toMatchObject({ start: 3 });
    expect((content[2].text as Array<{ text: string; font?: string }>).map((run) => [run.text, run.font])).toEqual([["ab ", undefined], ["ዮሐንስ", "Abyssinica"], [" cd", undefined]]);
  });

  it("fails with the font sentence when the Ethiopic font cannot be fetched, and fetches again next time", async () => {
    let calls = 0;
    const failing = (async () => {
      calls += 1;
      return new Response("", { status: 404 });
    }) as typeof fetch;
    await expect(loadEthiopicFont(failing)).rejects.toThrow("The Ethiopic export font could not be loaded.");
    await expect(loadEthiopicFont(failing)).rejects.toThrow("The Ethiopic export font could not be loaded.");
    expect(calls).toBe(2);
  });
});
