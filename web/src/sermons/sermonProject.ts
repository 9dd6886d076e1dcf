// Sermon projects as the native side stores them (personal items of kind "sermon"), and the small
// pure pieces of the Sermons page: a new project, the tab a project opens on, the word count and
// the blocks a saved quotation inserts into the manuscript.

import type { SavedPassage } from "../native/types";
import { checkPassageCitation, type DocNode } from "../notes/noteDocument";
import { copyPassage, passageLabel } from "../personal/savedPassage";
import type { SelectedVerse } from "../reader/verseActions";

export interface SermonQuotation {
  id: string;
  text: string;
  source: string;
  passage: SavedPassage | null;
}

export interface SermonProject {
  id: string;
  title: string;
  outline: string;
  notes: string;
  manuscript?: DocNode | null;
  quotations: SermonQuotation[];
  noteKeys: string[];
  resourceIds: number[];
  updatedAt: number;
}

export function newId(): string {
  return crypto.randomUUID();
}

export function newProject(name: string, now: number, id: string = newId()): SermonProject {
  return { id, title: name.trim(), outline: "", notes: "", quotations: [], noteKeys: [], resourceIds: [], updatedAt: now };
}

/** A project with preparation but no manuscript opens on "preparation", any other on "manuscript". */
export function openingTab(project: SermonProject): "manuscript" | "preparation" {
  const prepared =
    project.outline !== "" || project.notes !== "" || project.quotations.length > 0 || project.noteKeys.length > 0 || project.resourceIds.length > 0;
  return !project.manuscript && prepared ? "preparation" : "manuscript";
}

/** Runs of characters that are neither white space nor the Ethiopic word separator. */
export function wordCount(text: string): number {
  return text.match(/[^\s\u1361]+/gu)?.length ?? 0;
}

/** A quotation typed by the user: text and source trimmed, no passage. */
export function typedQuotation(text: string, source: string, id: string = newId()): SermonQuotation {
  return { id, text: text.trim(), source: source.trim(), passage: null };
}

/** Chosen verses as a quotation: one "{label} {text}" line per verse, the passage as its source. */
export function scriptureQuotation(passage: SavedPassage, verses: readonly SelectedVerse[], id: string = newId()): SermonQuotation {
  const saved = copyPassage(passage);
  return {
    id,
    text: verses.map((verse) => `${verse.verse} ${verse.text}`.trim()).join("\n"),
    source: `${passageLabel(saved)} · ${saved.abbreviation}`,
    passage: saved,
  };
}

/** How a saved quotation is offered in the manuscript's insert menu. */
export function quotationChoiceLabel(quotation: SermonQuotation): string {
  const label = quotation.source || quotation.text;
  return [...label].slice(0, 80).join("");
}

/** A blockquote of the quotation's lines (empty lines as empty paragraphs), then its passage as a
 * citation when that is valid, else its source in italics when there is one, then an empty
 * paragraph to keep writing in. */
export function savedQuotationBlocks(quotation: SermonQuotation): DocNode[] {
  const lines = quotation.text.split(/\r\n|\r|\n/);
  const blocks: DocNode[] = [
    { type: "blockquote", content: lines.map((line) => (line === "" ? { type: "paragraph" } : { type: "paragraph", content: [{ type: "text", text: line }] })) },
  ];
  const citation = checkPassageCitation(quotation.passage);
  if (citation) blocks.push({ type: "paragraph", content: [{ type: "passageCitation", attrs: { ...citation } }] });
  else if (quotation.source) blocks.push({ type: "paragraph", content: [{ type: "text", text: quotation.source, marks: [{ type: "italic" }] }] });
  blocks.push({ type: "paragraph" });
  return blocks;
}

/** The saved copy sent to the native side: title trimmed, stamped now. */
export function forSaving(project: SermonProject, now: number): SermonProject {
  return { ...project, title: project.title.trim(), updatedAt: now };
}
