// What the verse actions act on and how verses are copied: the selected verses in the chapter's
// order, and the two copy formats (verses, reference only).

import type { ChapterLocation } from "./ChapterText";
import type { VerseIndex } from "./verseIndex";
import { verseLabelList } from "./verseLabels";

/** A selected verse, as every verse action receives it. */
export interface SelectedVerse extends ChapterLocation {
  verse: string;
  text: string;
}

/** The labels in document order, each with its verse text. */
export function selectedVerses(labels: Iterable<string>, index: VerseIndex, location: ChapterLocation): SelectedVerse[] {
  const chosen = new Set(labels);
  return index.order.filter((label) => chosen.has(label)).map((label) => ({ ...location, verse: label, text: index.texts.get(label) ?? "" }));
}

/** "<book> <chapter>:<labels> (<abbreviation>)". */
export function referenceLine(verses: readonly SelectedVerse[]): string {
  if (verses.length === 0) return "";
  const [first] = verses;
  return `${first.bookName} ${first.chapter}:${verseLabelList(verses.map((verse) => verse.verse))} (${first.abbreviation})`;
}

/** The reference line, then one line per verse "<label> <text>". */
export function versesCopyText(verses: readonly SelectedVerse[]): string {
  return [referenceLine(verses), ...verses.map((verse) => `${verse.verse} ${verse.text}`)].join("\n");
}

/** The system copy of a text selection inside the chapter: the selected verse text, a blank
 * line and the reference; null when nothing of a verse was selected. */
export function selectionCopyText(pieces: ReadonlyArray<{ label: string; text: string; block: unknown }>, location: ChapterLocation): string | null {
  let text = "";
  let block: unknown = undefined;
  const labels: string[] = [];
  for (const piece of pieces) {
    if (!piece.text) continue;
    if (block !== undefined && piece.block !== block) text += "\n";
    block = piece.block;
    text += piece.text;
    if (!labels.includes(piece.label)) labels.push(piece.label);
  }
  if (!text.trim() || labels.length === 0) return null;
  return `${text}\n\n${location.bookName} ${location.chapter}:${verseLabelList(labels)} (${location.abbreviation})`;
}
