// The note document (the rich-text JSON tree that the native side validates and stores), with
// the helpers every note surface shares: the empty document, passage citations and their
// display text, plain text, whether a document needs the advanced editor, and quotations built
// from selected verses.

import type { Note, SavedPassage } from "../native/types";
import type { SelectedVerse } from "../reader/verseActions";
import { verseLabelList } from "../reader/verseLabels";
import { wordStudyText } from "./wordStudy";

export interface DocMark {
  type: string;
  attrs?: Record<string, unknown>;
}

export interface DocNode {
  type: string;
  attrs?: Record<string, unknown>;
  content?: DocNode[];
  marks?: DocMark[];
  text?: string;
}

export const emptyDocument = (): DocNode => ({ type: "doc", content: [{ type: "paragraph" }] });

export function isDocument(value: unknown): value is DocNode {
  return typeof value === "object" && value !== null && (value as DocNode).type === "doc" && Array.isArray((value as DocNode).content);
}

const control = /[\u0000-\u001f\u007f]/;

function citationText(value: unknown): value is string {
  return typeof value === "string" && value.trim() !== "" && value.length <= 200 && !control.test(value);
}

/** The six fields of a valid passage citation, or null. */
export function checkPassageCitation(value: unknown): SavedPassage | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  if (!citationText(v.abbreviation) || !citationText(v.language) || !citationText(v.bookName)) return null;
  if (typeof v.bookCode !== "string" || !/^[A-Za-z0-9-]{1,20}$/.test(v.bookCode)) return null;
  if (typeof v.chapter !== "number" || !Number.isInteger(v.chapter) || v.chapter < 0 || v.chapter > 4294967295) return null;
  if (!Array.isArray(v.verses) || v.verses.length < 1 || v.verses.length > 200) return null;
  for (const label of v.verses) {
    if (typeof label !== "string" || label === "" || label.length > 30 || /[\s\u0000-\u001f\u007f]/.test(label)) return null;
  }
  return {
    abbreviation: v.abbreviation,
    language: v.language,
    bookCode: v.bookCode,
    bookName: v.bookName,
    chapter: v.chapter,
    verses: [...(v.verses as string[])],
  };
}

/** "{bookName} {chapter}:{verses} ({abbreviation})", or "Unavailable passage". */
export function citationDisplayText(value: unknown): string {
  const citation = checkPassageCitation(value);
  if (!citation) return "Unavailable passage";
  return `${citation.bookName} ${citation.chapter}:${verseLabelList(citation.verses)} (${citation.abbreviation})`;
}

export function pdfCitationLabel(attrs: Record<string, unknown> | undefined): string {
  const title = typeof attrs?.title === "string" ? attrs.title : "";
  const first = Number(attrs?.firstPage);
  const last = Number(attrs?.lastPage);
  return last !== first ? `${title} · pp. ${first}–${last}` : `${title} · p. ${first}`;
}

export function noteLinkLabel(attrs: Record<string, unknown> | undefined): string {
  return typeof attrs?.label === "string" && attrs.label.trim() ? attrs.label : "Linked note";
}

/** The node's plain text (the note's excerpt and search text, and the .txt export). */
export function plainText(node: DocNode): string {
  switch (node.type) {
    case "text":
      return node.text ?? "";
    case "passageCitation":
      return citationDisplayText(node.attrs);
    case "pdfCitation":
      return pdfCitationLabel(node.attrs);
    case "noteLink":
      return noteLinkLabel(node.attrs);
    case "hardBreak":
      return "\n";
    case "horizontalRule":
      return "———";
    case "wordStudyContext":
      return wordStudyText(node.attrs?.data);
  }
  const children = (node.content ?? []).map(plainText);
  if (node.type === "paragraph" || node.type === "heading" || node.type === "link") return children.join("");
  if (node.type === "tableRow") return children.join("\t");
  return children.join("\n");
}

const basicMarks = new Set(["bold", "italic"]);
const advancedNodes = new Set(["heading", "horizontalRule", "table", "link"]);

/** A heading, rule, table or link, a block style attribute, or a mark beyond bold and italic. */
export function needsAdvancedEditor(node: DocNode): boolean {
  if (advancedNodes.has(node.type)) return true;
  const attrs = node.attrs ?? {};
  if (["textAlign", "lineHeight", "textIndent"].some((key) => attrs[key] !== undefined && attrs[key] !== null)) return true;
  if ((node.marks ?? []).some((mark) => !basicMarks.has(mark.type))) return true;
  return (node.content ?? []).some(needsAdvancedEditor);
}

/** The quotation of 1–200 verses of one chapter: a blockquote of "{label} {text}" lines, a
 * citation paragraph and an empty paragraph. */
export function quotationBlocks(verses: readonly SelectedVerse[]): DocNode[] {
  if (verses.length < 1 || verses.length > 200) throw new Error("Choose between 1 and 200 verses to quote.");
  const [first] = verses;
  if (verses.some((v) => v.translationId !== first.translationId || v.bookCode !== first.bookCode || v.chapter !== first.chapter)) {
    throw new Error("Choose verses from one Bible chapter at a time.");
  }
  const citation: SavedPassage = {
    abbreviation: first.abbreviation,
    language: first.language,
    bookCode: first.bookCode,
    bookName: first.bookName,
    chapter: first.chapter,
    verses: verses.map((v) => v.verse),
  };
  return [
    {
      type: "blockquote",
      content: verses.map((v) => ({ type: "paragraph", content: [{ type: "text", text: `${v.verse} ${v.text}`.trim() }] })),
    },
    { type: "paragraph", content: [{ type: "passageCitation", attrs: { ...citation } }] },
    { type: "paragraph" },
  ];
}

/** "General note", or "{book name} {chapter}:{verses}" with the verses compacted. */
export function passageLabel(note: Pick<Note, "translationId" | "bookName" | "bookCode" | "chapter" | "verses">): string {
  if (note.translationId === null) return "General note";
  return `${note.bookName ?? note.bookCode ?? ""} ${note.chapter ?? ""}:${verseLabelList(note.verses)}`;
}

/** Removes marks from atoms (they never carry any), returning the same tree when nothing changed. */
export function withoutAtomMarks(node: DocNode): DocNode {
  const atom = ["passageCitation", "pdfCitation", "noteLink", "wordStudyContext"].includes(node.type);
  let changed = atom && node.marks !== undefined;
  const content = node.content?.map((child) => {
    const next = withoutAtomMarks(child);
    if (next !== child) changed = true;
    return next;
  });
  if (!changed) return node;
  const out: DocNode = { ...node, content };
  if (atom) delete out.marks;
  if (!content) delete out.content;
  return out;
}
