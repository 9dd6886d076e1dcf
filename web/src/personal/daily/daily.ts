// The daily reading: thirty reflections of our own in a 30-day cycle, each with one World English
// Bible verse and a four-step guided prayer, and fourteen Scripture prayers in a 14-day cycle. The
// texts are in dailyTexts.json; the verses there are checked against the built-in Bible.

import { standardBook } from "../../native/books";
import type { SavedPassage } from "../../native/types";
import { dayNumber } from "../savedPassage";
import texts from "./dailyTexts.json";

export interface PrayerStep {
  title: string;
  text: string;
}

export interface Reflection {
  id: string;
  title: string;
  author: string;
  passage: SavedPassage;
  verseText: string;
  devotional: [string, string];
  reflection: string;
  prayer: [PrayerStep, PrayerStep, PrayerStep, PrayerStep];
}

export interface ScripturePrayer {
  reference: string;
  /** The passage's page on an outside Bible text site; empty when the build names none. */
  sourceUrl: string;
  verses: string;
}

/** The first and last prayer steps, the same on every day. */
export const thanksText = "God, thank you for this day and for meeting me in your word. I receive it as a gift.";
export const peaceText = "God, I go into this day with you. Keep my heart at peace and my steps close to yours. Amen.";

export function buildReflection(entry: (typeof texts.reflections)[number]): Reflection {
  const [first, second] = entry.devotional;
  return {
    id: entry.id,
    title: entry.title,
    author: "Eluvora",
    passage: { abbreviation: "WEB", language: "en", bookCode: entry.book, bookName: standardBook(entry.book)?.name ?? entry.book, chapter: entry.chapter, verses: [entry.verse] },
    verseText: entry.verseText,
    devotional: [first, second],
    reflection: entry.reflection,
    prayer: [
      { title: "Give thanks", text: thanksText },
      { title: "Be honest", text: "God, I bring you what is difficult, unfinished, or uncertain in my life. " + entry.reflection },
      { title: "Ask for help", text: "God, give me wisdom and courage for the next faithful step. " + second },
      { title: "Go in peace", text: peaceText },
    ],
  };
}

export const reflections: readonly Reflection[] = texts.reflections.map(buildReflection);

/** The address of a Scripture prayer's passage from the build's template (the build setting ELUVORA_SCRIPTURE_PRAYER_URL,
 * with {reference}, {book}, {chapter}, {firstVerse} and {lastVerse}); empty without a template or
 * when the template does not give an https address. */
export function sourceUrlFor(template: string, prayer: (typeof texts.scripturePrayers)[number]): string {
  if (!template) return "";
  const values: Record<string, string> = {
    reference: prayer.reference,
    book: prayer.book,
    chapter: String(prayer.chapter),
    firstVerse: String(prayer.firstVerse),
    lastVerse: String(prayer.lastVerse),
  };
  const url = template.replace(/\{(\w+)\}/g, (whole, name: string) => (name in values ? encodeURIComponent(values[name]) : whole));
  try {
    const parsed = new URL(url);
    return parsed.protocol === "https:" && !parsed.hostname.endsWith(".invalid") ? url : "";
  } catch {
    return "";
  }
}

declare const __ELUVORA_SCRIPTURE_PRAYER_URL__: string;
const prayerTemplate: string = typeof __ELUVORA_SCRIPTURE_PRAYER_URL__ === "string" ? __ELUVORA_SCRIPTURE_PRAYER_URL__ : "";

export const scripturePrayers: readonly ScripturePrayer[] = texts.scripturePrayers.map((prayer) => ({
  reference: prayer.reference,
  sourceUrl: sourceUrlFor(prayerTemplate, prayer),
  verses: prayer.verses,
}));

/** The non-negative remainder, so that days before 1970 still map into the cycle. */
function cycle(n: number, length: number): number {
  return ((n % length) + length) % length;
}

/** Days since 1970-01-01 of a reading date, or the sentence that asks for a valid one. */
export function readingDay(date: string): number {
  const day = dayNumber(date);
  if (day === null) throw new Error("Choose a valid reading date.");
  return day;
}

export function reflectionFor(date: string): Reflection {
  return reflections[cycle(readingDay(date), reflections.length)];
}

export function scripturePrayerFor(date: string): ScripturePrayer {
  return scripturePrayers[cycle(readingDay(date), scripturePrayers.length)];
}

/** The prayer button's words for a recorded step. */
export function prayerAction(step: number, notStarted: string): string {
  return step >= 4 ? "Pray again" : step > 0 ? "Continue prayer" : notStarted;
}
