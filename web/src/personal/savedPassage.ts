// Saved passages (named by translation abbreviation and language, so they survive reinstalls),
// their labels and their resolution against the installed translations; local dates and day
// numbers shared by plans, bookmarks and the daily reading.

import type { ReadingPosition, SavedPassage, Translation } from "../native/types";
import { verseLabelList } from "../reader/verseLabels";

/** A copy holding exactly the six fields of a saved passage. */
export function copyPassage(p: SavedPassage): SavedPassage {
  return { abbreviation: p.abbreviation, language: p.language, bookCode: p.bookCode, bookName: p.bookName, chapter: p.chapter, verses: [...p.verses] };
}

export function passageLabel(p: SavedPassage): string {
  const base = `${p.bookName} ${p.chapter}`;
  return p.verses.length > 0 ? `${base}:${verseLabelList(p.verses)}` : base;
}

/** The reading position of the passage in the installed translation of the same abbreviation
 * and language (case ignored), or null when none has that book and chapter. */
export function resolvePassage(p: SavedPassage, translations: readonly Translation[]): ReadingPosition | null {
  const translation = translations.find(
    (t) => t.abbreviation.toLowerCase() === p.abbreviation.toLowerCase() && t.language.toLowerCase() === p.language.toLowerCase(),
  );
  const book = translation?.books.find((b) => b.code === p.bookCode);
  if (!translation || !book || !book.chapters.includes(p.chapter)) return null;
  const position: ReadingPosition = { translationId: translation.id, bookCode: p.bookCode, chapter: p.chapter };
  if (p.verses.length > 0) position.verse = p.verses[0];
  return position;
}

function pad(n: number, width = 2): string {
  return String(n).padStart(width, "0");
}

/** The device's local calendar date, YYYY-MM-DD. */
export function localDate(now: Date = new Date()): string {
  return `${pad(now.getFullYear(), 4)}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** Days since 1970-01-01 of a real calendar date written YYYY-MM-DD, or null. */
export function dayNumber(date: string): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const ms = Date.UTC(year, month - 1, day);
  const check = new Date(ms);
  if (check.getUTCFullYear() !== year || check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day) return null;
  return Math.floor(ms / 86_400_000);
}

/** The date `days` after a valid date. */
export function addDays(date: string, days: number): string {
  const start = dayNumber(date) ?? 0;
  const d = new Date((start + days) * 86_400_000);
  return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
}
