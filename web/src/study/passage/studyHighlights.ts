// Character-range highlights on study texts (a tagged KJV verse, a dictionary definition, a
// lexicon sense), kept in local storage per text. Stored ranges apply only while the stored text
// equals the text shown, so a changed source never shows marks in the wrong place.

import { resolve } from "../../reading-settings/palette";

export interface StudyHighlight {
  from: number;
  to: number;
  color: string;
}

const PREFIX = "eluvora-study-highlights:";

export const studyHighlightKey = (identity: string) => `${PREFIX}${identity}`;

/** The stored ranges of the text, when the stored text is this text; broken ranges are dropped. */
export function readStudyHighlights(identity: string, text: string, storage: Storage = localStorage): StudyHighlight[] {
  let stored: unknown;
  try {
    stored = JSON.parse(storage.getItem(studyHighlightKey(identity)) ?? "null");
  } catch {
    return [];
  }
  if (typeof stored !== "object" || stored === null) return [];
  const { text: storedText, highlights } = stored as { text?: unknown; highlights?: unknown };
  if (storedText !== text || !Array.isArray(highlights)) return [];
  return highlights.filter(
    (range): range is StudyHighlight =>
      typeof range === "object" &&
      range !== null &&
      Number.isInteger(range.from) &&
      Number.isInteger(range.to) &&
      range.from >= 0 &&
      range.from < range.to &&
      range.to <= text.length &&
      typeof range.color === "string" &&
      resolve(range.color) !== null,
  );
}

/** The ranges after giving [from, to) the colour (null removes): every range is cut around it. */
export function applyStudyHighlight(ranges: readonly StudyHighlight[], from: number, to: number, color: string | null): StudyHighlight[] {
  const kept: StudyHighlight[] = [];
  for (const range of ranges) {
    if (range.to <= from || range.from >= to) kept.push(range);
    else {
      if (range.from < from) kept.push({ ...range, to: from });
      if (range.to > to) kept.push({ ...range, from: to });
    }
  }
  if (color !== null) kept.push({ from, to, color });
  return kept.sort((a, b) => a.from - b.from);
}

/** Stores the ranges (an empty list removes the key) and tells every view of the text. */
export function writeStudyHighlights(identity: string, text: string, ranges: readonly StudyHighlight[], storage: Storage = localStorage) {
  const key = studyHighlightKey(identity);
  if (ranges.length === 0) storage.removeItem(key);
  else storage.setItem(key, JSON.stringify({ text, highlights: ranges }));
  window.dispatchEvent(new StorageEvent("storage", { key }));
}

/** The text cut into runs, each with the colour over it (null where none). */
export function highlightRuns(text: string, ranges: readonly StudyHighlight[]): Array<{ text: string; from: number; color: string | null }> {
  const runs: Array<{ text: string; from: number; color: string | null }> = [];
  let at = 0;
  for (const range of ranges) {
    if (range.from < at) continue;
    if (range.from > at) runs.push({ text: text.slice(at, range.from), from: at, color: null });
    runs.push({ text: text.slice(range.from, range.to), from: range.from, color: range.color });
    at = range.to;
  }
  if (at < text.length) runs.push({ text: text.slice(at), from: at, color: null });
  return runs;
}
