// The saved audio of the media library arranged for the "Audio Bibles" page: collections (the
// audio edition a chapter recording belongs to, else the installed translation of its passage,
// else "Other recordings"), and inside each the books in canonical order and the loose tracks.

import { standardBook, standardBooks } from "../native/books";
import type { MediaItem, Translation } from "../native/types";
import type { AudioEdition } from "../native/contentCatalog";
import { fill } from "../preferences/i18n";
import { providerName, type AudioBookEdition } from "./publisherAudio";

export const OTHER_RECORDINGS = "Other recordings";

export interface SavedTrack {
  item: MediaItem;
  chapter: number | null;
}

export interface SavedBook {
  code: string;
  name: string;
  tracks: SavedTrack[];
}

export interface SavedCollection {
  key: string;
  name: string;
  detail: string;
  books: SavedBook[];
  loose: SavedTrack[];
  count: number;
}

/** The book and chapter of an item: from its passage, else the attribution's "Book: {name}.
 * Chapter: {n}." tail, else the "-{BOOK}-{chapter}" tail of its id. */
export function itemBook(item: MediaItem): { code: string; name: string; chapter: number | null } | null {
  if (item.passage) return { code: item.passage.bookCode, name: item.passage.bookName, chapter: item.passage.chapter > 0 ? item.passage.chapter : null };
  const attributed = / Book: (.+?)\. Chapter: (\d+)\.$/.exec(item.attribution);
  if (attributed) {
    const book = standardBooks.find((candidate) => candidate.name.toLowerCase() === attributed[1].toLowerCase());
    if (book) return { code: book.code, name: book.name, chapter: Number(attributed[2]) };
  }
  const tail = /-([1-3A-Z][A-Z0-9]{2})-(\d{1,3})$/.exec(item.id);
  const book = tail ? standardBook(tail[1]) : undefined;
  if (book) return { code: book.code, name: book.name, chapter: Number(tail![2]) };
  return null;
}

const bookOrder = (code: string) => {
  const index = standardBooks.findIndex((book) => book.code === code);
  return index < 0 ? standardBooks.length : index;
};

const byChapterThenNewest = (a: SavedTrack, b: SavedTrack) =>
  (a.chapter ?? Number.MAX_SAFE_INTEGER) - (b.chapter ?? Number.MAX_SAFE_INTEGER) || b.item.createdAt - a.item.createdAt;

export function savedCollections(
  items: readonly MediaItem[],
  editions: readonly AudioEdition[],
  translations: readonly Pick<Translation, "abbreviation" | "language" | "name">[],
  publisher: readonly AudioBookEdition[] = [],
): SavedCollection[] {
  const collections = new Map<string, SavedCollection>();
  const collectionOf = (item: MediaItem): Omit<SavedCollection, "books" | "loose" | "count"> => {
    // The longest matching prefix wins, so "kjv-a" never takes the recordings of "kjv-ab".
    const edition = [...editions].sort((a, b) => b.id.length - a.id.length).find((candidate) => item.id.startsWith(`${candidate.id}-`));
    if (edition) return { key: `edition:${edition.id}`, name: edition.translation, detail: edition.narrator };
    // Recordings imported from a publisher carry its attribution; downloaded ones its id.
    const itemId = item.id.replaceAll("_", "-");
    const entry = publisher.find((candidate) => itemId.startsWith(`${candidate.id.replaceAll("_", "-")}-`) || (candidate.attribution !== "" && item.attribution.startsWith(`${candidate.attribution} Book: `)));
    if (entry) return { key: `edition:${entry.id}`, name: entry.name, detail: providerName(entry) };
    const passage = item.passage;
    const translation = passage && translations.find((candidate) => candidate.abbreviation.toLowerCase() === passage.abbreviation.toLowerCase() && candidate.language === passage.language);
    if (translation) return { key: `${translation.language}:${translation.abbreviation.toLowerCase()}`, name: translation.name, detail: translation.abbreviation };
    return { key: "other", name: OTHER_RECORDINGS, detail: "" };
  };
  for (const item of items) {
    if (item.kind !== "audio") continue;
    const found = collectionOf(item);
    let collection = collections.get(found.key);
    if (!collection) {
      collection = { ...found, books: [], loose: [], count: 0 };
      collections.set(found.key, collection);
    }
    collection.count += 1;
    const book = itemBook(item);
    if (!book) {
      collection.loose.push({ item, chapter: null });
      continue;
    }
    let entry = collection.books.find((candidate) => candidate.code === book.code);
    if (!entry) {
      entry = { code: book.code, name: book.name, tracks: [] };
      collection.books.push(entry);
    }
    entry.tracks.push({ item, chapter: book.chapter });
  }
  const result = [...collections.values()];
  for (const collection of result) {
    collection.books.sort((a, b) => bookOrder(a.code) - bookOrder(b.code) || a.name.localeCompare(b.name));
    for (const book of collection.books) book.tracks.sort(byChapterThenNewest);
    collection.loose.sort(byChapterThenNewest);
  }
  return result.sort((a, b) => Number(a.key === "other") - Number(b.key === "other") || a.name.localeCompare(b.name) || a.detail.localeCompare(b.detail));
}

/** Lower case with accents removed, for the page's searches. */
export function normalized(text: string): string {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase().trim();
}

export function matches(query: string, ...texts: string[]): boolean {
  const wanted = normalized(query);
  return !wanted || texts.some((text) => normalized(text).includes(wanted));
}

/** What a whole-edition download has left: the edition's chapters (its hosted ones, else every
 * chapter of the 66 books), those without an available saved recording, and the size of those
 * when the catalog gives every one of them (null otherwise). */
export interface EditionPlan {
  total: number;
  remaining: number;
  bytes: number | null;
}

/** An edition can be downloaded whole when it is hosted in the content catalog or has timings. */
export function downloadsWhole(edition: AudioEdition): boolean {
  return !!edition.books?.length || edition.timing !== "none";
}

export function editionPlan(edition: Pick<AudioEdition, "id" | "books">, items: readonly MediaItem[]): EditionPlan {
  const saved = new Set(items.filter((item) => item.kind === "audio" && item.available).map((item) => item.id));
  const chapters = edition.books?.length
    ? edition.books.flatMap((book) => book.chapters.map((entry) => ({ id: `${edition.id}-${book.code}-${entry.chapter}`, bytes: entry.bytes })))
    : standardBooks.flatMap((book) => Array.from({ length: book.chapters }, (_, index) => ({ id: `${edition.id}-${book.code}-${index + 1}`, bytes: 0 })));
  const left = chapters.filter((chapter) => !saved.has(chapter.id));
  const sized = left.every((chapter) => chapter.bytes > 0);
  return { total: chapters.length, remaining: left.length, bytes: left.length && sized ? left.reduce((sum, chapter) => sum + chapter.bytes, 0) : null };
}

/** "1.23 GB" from 1,000,000,000 bytes, else "45.6 MB". */
export function audioSizeText(bytes: number): string {
  return bytes >= 1_000_000_000 ? `${(bytes / 1_000_000_000).toFixed(2)} GB` : `${(bytes / 1_000_000).toFixed(1)} MB`;
}

/** The confirmation sentence of a whole-edition download, in the interface language. */
export function editionPlanText(name: string, plan: EditionPlan, t: (text: string) => string): string {
  return (
    fill(t("{name}. {remaining} of {total} chapters to download."), { name, remaining: plan.remaining, total: plan.total }) +
    (plan.bytes !== null ? fill(t(" About {size} of audio to save."), { size: audioSizeText(plan.bytes) }) : t(" Audio is saved to this device.")) +
    t(" You can stop the download and continue later.")
  );
}
