// The publisher audio edition list: the audio editions of the content catalog (hosted, so whole
// books and the whole edition can be downloaded) followed by the built-in publisher audio list,
// whose recordings the user fetches from the publisher and imports. And the rules the publisher
// audio dialog and the pages share over it: which Bibles an edition's recordings can be linked
// to, and which saved recordings belong to an edition's book.

import { useSyncExternalStore } from "react";
import { standardBooks } from "../native/books";
import { entryById, sameAbbreviation, type CatalogRow } from "../native/catalogRows";
import type { ContentAudioEdition, ContentCatalog, MediaItem, Translation } from "../native/types";
import { contentCatalogStore, type AudioEdition } from "../native/contentCatalog";

export interface AudioBookEntry {
  number: number;
  code: string;
  name: string;
  sourceUrl: string;
}

/** One audio edition of an outside publisher. */
export interface AudioBookEdition {
  id: string;
  name: string;
  sourceUrl: string;
  language: string;
  bookCount: number;
  books: AudioBookEntry[];
  textEditionIds: string[];
  licenseUrl: string;
  attribution: string;
  provider?: string;
}

export interface PublisherEdition extends AudioBookEdition {
  /** The content catalog's edition when it is hosted there. */
  hosted: ContentAudioEdition | null;
}

/** The built-in publisher audio list. This build carries no publisher's records, and none are
 * made up, so the list is empty; the content catalog's hosted editions still come first. */
export const builtInPublisherAudio: readonly AudioBookEdition[] = [];

export function publisherEditions(catalog: ContentCatalog, builtIn: readonly AudioBookEdition[] = builtInPublisherAudio): PublisherEdition[] {
  const hosted: PublisherEdition[] = catalog.audio.map((edition) => ({
    id: edition.id,
    name: edition.name,
    sourceUrl: edition.sourceUrl,
    language: edition.language,
    bookCount: edition.bookCount || edition.books.length,
    books: edition.books.map(({ number, code, name, sourceUrl }) => ({ number, code, name, sourceUrl })),
    textEditionIds: edition.textEditionIds,
    licenseUrl: edition.licenseUrl,
    attribution: edition.attribution,
    provider: edition.provider,
    hosted: edition,
  }));
  const ids = new Set(hosted.map((edition) => edition.id));
  return [...hosted, ...builtIn.filter((edition) => !ids.has(edition.id)).map((edition) => ({ ...edition, hosted: null }))];
}

let cached: { catalog: ContentCatalog; list: PublisherEdition[] } | null = null;

function currentEditions(): PublisherEdition[] {
  const catalog = contentCatalogStore.current();
  if (cached?.catalog !== catalog) cached = { catalog, list: publisherEditions(catalog) };
  return cached.list;
}

/** The list, following the content catalog as it changes. */
export function usePublisherEditions(): PublisherEdition[] {
  return useSyncExternalStore((listener) => contentCatalogStore.subscribe(listener), currentEditions);
}

/** The edition a catalog row offers to browse: the first of the list among the row's ids. */
export function offeredEdition(editions: readonly PublisherEdition[], audioEditionIds: readonly string[] | undefined): PublisherEdition | null {
  const ids = audioEditionIds ?? [];
  return editions.find((edition) => ids.includes(edition.id)) ?? null;
}

export const providerName = (edition: Pick<AudioBookEdition, "provider">) => edition.provider || "WordProject";

/** The edition's books; the 66-book table when it lists none. */
export function editionBookList(edition: AudioBookEdition): AudioBookEntry[] {
  if (edition.books.length) return edition.books;
  return standardBooks.map((book, index) => ({ number: index + 1, code: book.code, name: book.name, sourceUrl: "" }));
}

/** Installed Bibles the recordings of a book can be linked to: those holding the book whose
 * language and abbreviation (or an earlier abbreviation) match one of the edition's texts. */
export function linkableTranslations(edition: AudioBookEdition, bookCode: string, translations: readonly Translation[], contentBibles: readonly CatalogRow[]): Translation[] {
  const texts = edition.textEditionIds.map((id) => entryById(id, contentBibles)).filter((entry): entry is CatalogRow => entry !== null);
  return translations.filter(
    (translation) =>
      translation.books.some((book) => book.code === bookCode) &&
      texts.some((entry) => entry.language.toLowerCase() === translation.language.toLowerCase() && sameAbbreviation(entry, translation.abbreviation)),
  );
}

/** Saved recordings of one book of the edition: downloaded ones by their chapter id, imported
 * ones by the attribution the dialog gives them. */
export function savedBookRecordings(items: readonly MediaItem[], edition: AudioBookEdition, book: AudioBookEntry): MediaItem[] {
  const idPrefix = `${edition.id.replaceAll("_", "-")}-${book.code}-`;
  const attributed = importAttribution(edition, book.name, 0).slice(0, -2);
  return items.filter((item) => item.kind === "audio" && (item.id.replaceAll("_", "-").startsWith(idPrefix) || item.attribution.startsWith(attributed)));
}

/** The edition as the whole-edition download plan reads it. */
export function planEdition(edition: ContentAudioEdition): Pick<AudioEdition, "id" | "books"> {
  return { id: edition.id, books: edition.books };
}

/** The attribution an imported chapter of the edition is saved with. */
export function importAttribution(edition: Pick<AudioBookEdition, "attribution">, bookName: string, chapter: number): string {
  return `${edition.attribution} Book: ${bookName}. Chapter: ${chapter}.`.trim();
}
