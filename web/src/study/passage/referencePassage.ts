// The verses a cross reference points at, read from the installed Bibles: the source Bible is
// tried first, and the first edition that holds the whole range wins. A long range is cut at
// thirty verses until the whole range is asked for.

import { SentenceError } from "../../preferences/i18n";
import type { Translation } from "../../native/types";
import type { Chapter } from "../../reader/content";
import { buildVerseIndex } from "../../reader/verseIndex";
import type { CrossReference } from "./studyData";

export const SHOWN_VERSES = 30;

export interface PassageVerse {
  bookCode: string;
  chapter: number;
  label: string;
  text: string;
}

export interface ReferencePassage {
  translation: Translation;
  verses: PassageVerse[];
  /** Some verse numbers of the range have no verse in this edition. */
  incomplete: boolean;
  /** More verses follow the ones shown. */
  hasMore: boolean;
  spansChapters: boolean;
  spansBooks: boolean;
}

export type ReadChapter = (translationId: number, bookCode: string, chapter: number) => Promise<Chapter>;

/** The numbers a verse label covers: "16" → [16, 16], "16-18" → [16, 18]; others (such as "3a") none. */
function labelRange(label: string): [number, number] | null {
  const found = /^([0-9]{1,3})(?:[-–]([0-9]{1,3}))?$/.exec(label);
  if (!found) return null;
  const first = Number(found[1]);
  const last = found[2] === undefined ? first : Number(found[2]);
  return last < first ? null : [first, last];
}

/** The (book, chapter) list of the range in one translation, or null when it does not hold the range whole. */
function chaptersOf(translation: Translation, reference: CrossReference): Array<{ bookCode: string; chapter: number }> | null {
  const { start, end } = reference;
  const books = translation.books;
  const first = books.findIndex((book) => book.code === start.bookCode);
  const last = books.findIndex((book) => book.code === end.bookCode);
  if (first < 0 || last < first) return null;
  const list: Array<{ bookCode: string; chapter: number }> = [];
  for (let i = first; i <= last; i++) {
    const book = books[i];
    for (const chapter of book.chapters) {
      if (chapter <= 0) continue;
      if (i === first && chapter < start.chapter) continue;
      if (i === last && chapter > end.chapter) continue;
      list.push({ bookCode: book.code, chapter });
    }
  }
  const head = list[0];
  const tail = list[list.length - 1];
  if (!head || head.bookCode !== start.bookCode || head.chapter !== start.chapter) return null;
  if (tail.bookCode !== end.bookCode || tail.chapter !== end.chapter) return null;
  return list;
}

async function readIn(translation: Translation, reference: CrossReference, chapters: Array<{ bookCode: string; chapter: number }>, read: ReadChapter, full: boolean): Promise<ReferencePassage> {
  const from = Number(reference.start.verse);
  const to = Number(reference.end.verse);
  const verses: PassageVerse[] = [];
  let incomplete = false;
  let hasMore = false;
  for (let i = 0; i < chapters.length && !hasMore; i++) {
    const { bookCode, chapter } = chapters[i];
    const previous = chapters[i - 1];
    if (previous && previous.bookCode === bookCode && previous.chapter + 1 !== chapter) incomplete = true;
    const low = i === 0 ? from : 1;
    const high = i === chapters.length - 1 ? to : Infinity;
    const index = buildVerseIndex((await read(translation.id, bookCode, chapter)).content);
    const covered = new Set<number>();
    let lastFound = low - 1;
    for (const label of index.order) {
      const range = labelRange(label);
      if (!range || range[1] < low || range[0] > high) continue;
      if (!full && verses.length === SHOWN_VERSES) {
        hasMore = true;
        break;
      }
      verses.push({ bookCode, chapter, label, text: index.texts.get(label) ?? "" });
      for (let n = Math.max(range[0], low); n <= Math.min(range[1], high); n++) covered.add(n);
      lastFound = Math.max(lastFound, Math.min(range[1], high));
    }
    const wantedLast = high === Infinity ? lastFound : hasMore ? lastFound : high;
    for (let n = low; n <= wantedLast; n++) if (!covered.has(n)) incomplete = true;
  }
  return {
    translation,
    verses,
    incomplete,
    hasMore,
    spansChapters: chapters.length > 1,
    spansBooks: reference.start.bookCode !== reference.end.bookCode,
  };
}

/** The passage of a reference in the first installed Bible (source first) that holds it whole;
 * else the first partial one, else the first read failure. */
export async function loadReferencePassage(
  reference: CrossReference,
  translations: readonly Translation[],
  sourceId: number,
  read: ReadChapter,
  full = false,
): Promise<ReferencePassage> {
  if (!/^[0-9]+$/.test(reference.start.verse) || !/^[0-9]+$/.test(reference.end.verse)) {
    throw new SentenceError("This reference numbering is not supported.", {});
  }
  const ordered = [...translations].sort((a, b) => Number(b.id === sourceId) - Number(a.id === sourceId));
  let partial: ReferencePassage | null = null;
  let failure: unknown = null;
  for (const translation of ordered) {
    const chapters = chaptersOf(translation, reference);
    if (!chapters) continue;
    try {
      const passage = await readIn(translation, reference, chapters, read, full);
      if (!passage.incomplete) return passage;
      partial ??= passage;
    } catch (error) {
      failure ??= error;
    }
  }
  if (partial) return partial;
  if (failure) throw failure;
  throw new SentenceError("This passage is not available in your installed Bibles.", {});
}

/** One read per translation, book and chapter while the cache lives; a failed read is forgotten. */
export function chapterCache(read: ReadChapter): ReadChapter {
  const kept = new Map<string, Promise<Chapter>>();
  return (translationId, bookCode, chapter) => {
    const key = `${translationId}/${bookCode}/${chapter}`;
    let found = kept.get(key);
    if (!found) {
      found = read(translationId, bookCode, chapter);
      kept.set(key, found);
      found.catch(() => kept.delete(key));
    }
    return found;
  };
}
