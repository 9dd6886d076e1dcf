// The media player's rules that do not depend on the page: the verse being read, where a
// recording starts, which chapter comes before or after, positions as they are saved, the sleep
// timer's deadline and how times read.

import { standardBooks } from "../native/books";
import type { VerseTiming } from "../native/types";

export const SLEEP_CHOICES = ["off", "chapter", "5", "15", "30", "60"] as const;
export type SleepChoice = (typeof SLEEP_CHOICES)[number];

/** The verse of the last timing (by start) that has begun, while it lasts or a later one
 * exists; null otherwise. Binary search over timings ordered by start. */
export function currentVerse(timings: readonly VerseTiming[], time: number): string | null {
  let low = 0;
  let high = timings.length - 1;
  let found = -1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (timings[middle].start <= time) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  if (found < 0) return null;
  const timing = timings[found];
  return time < timing.end || found < timings.length - 1 ? timing.verse : null;
}

/** Where playback starts: the timing of the verse number at the front of startVerse ("16" of
 * "16-18"; 0 without one), 0 from the beginning, else the saved position. */
export function startPosition(saved: number, timings: readonly VerseTiming[], options: { startVerse?: string; startAtBeginning?: boolean } = {}): number {
  if (options.startVerse !== undefined) {
    const number = /^\d+/.exec(options.startVerse)?.[0];
    return timings.find((timing) => timing.verse === number)?.start ?? 0;
  }
  if (options.startAtBeginning) return 0;
  return saved;
}

/** The time to seek to once the duration is known: never within half a second of the end. */
export function resumeTime(position: number, duration: number): number {
  return Math.max(0, Math.min(position, duration - 0.5));
}

/** A position as it is saved: 0 to 86,400 seconds. */
export function savedPosition(time: number): number {
  if (!Number.isFinite(time)) return 0;
  return Math.min(86_400, Math.max(0, time));
}

/** The chapter before or after, across books in the 66-book order; null outside it. */
export function adjacentChapter(bookCode: string, chapter: number, step: -1 | 1): { bookCode: string; chapter: number } | null {
  const index = standardBooks.findIndex((book) => book.code === bookCode);
  if (index < 0) return null;
  const book = standardBooks[index];
  const next = chapter + step;
  if (next >= 1 && next <= book.chapters) return { bookCode, chapter: next };
  const other = standardBooks[index + step];
  if (!other) return null;
  return { bookCode: other.code, chapter: step > 0 ? 1 : other.chapters };
}

/** The sleep timer's deadline in milliseconds, or null for "off" and "chapter". */
export function sleepDeadline(choice: SleepChoice, now: number): number | null {
  if (choice === "off" || choice === "chapter") return null;
  return now + Number(choice) * 60_000;
}

/** "m:ss", or "h:mm:ss" from an hour on. */
export function formatTime(seconds: number): string {
  const whole = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = String(whole % 60).padStart(2, "0");
  return hours > 0 ? `${hours}:${String(minutes).padStart(2, "0")}:${rest}` : `${minutes}:${rest}`;
}

/** Whether a verse label of the text is the verse being read: equal, or a range "a-b" (hyphen
 * or en dash) that holds it. */
export function labelHoldsVerse(label: string, verse: string): boolean {
  if (label === verse) return true;
  const range = /^(\d+)[-\u2013](\d+)$/.exec(label);
  const number = Number(verse);
  return !!range && Number.isInteger(number) && number >= Number(range[1]) && number <= Number(range[2]);
}
