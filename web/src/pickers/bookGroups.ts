// Grouping and searching of a translation's books for the book pickers: Old Testament, New
// Testament and every other book, each in the translation's own order; empty groups are dropped.

import type { Book, Translation } from "../native/types";
import { newTestamentCodes, oldTestamentCodes } from "../native/books";
import { typedPassage } from "./typedReference";

export type BookGroupName = "Old Testament" | "New Testament" | "Other books";

export interface BookGroup {
  name: BookGroupName;
  books: Book[];
}

const oldTestament = new Set(oldTestamentCodes);
const newTestament = new Set(newTestamentCodes);

export function groupOf(code: string): BookGroupName {
  return oldTestament.has(code) ? "Old Testament" : newTestament.has(code) ? "New Testament" : "Other books";
}

export function bookGroups(books: readonly Book[]): BookGroup[] {
  const groups: BookGroup[] = [
    { name: "Old Testament", books: [] },
    { name: "New Testament", books: [] },
    { name: "Other books", books: [] },
  ];
  for (const book of books) groups.find((group) => group.name === groupOf(book.code))!.books.push(book);
  return groups.filter((group) => group.books.length > 0);
}

/** Trimmed, NFKC, lower case. */
export const normalizeQuery = (text: string): string => text.trim().normalize("NFKC").toLowerCase();

const containing = (books: readonly Book[], wanted: string) => books.filter((book) => normalizeQuery(`${book.name} ${book.code}`).includes(wanted));

/** A typed "<book> <chapter>" or reference ("john 3", "1 john 2", "John 3:16", "jn 3 16"): the
 * book's name, the chapter and the verse (the first of a range), when the text names a book of
 * these; otherwise the whole text and no chapter. */
export function bookQuery(books: readonly Book[], query: string): { text: string; chapter: number | null; verse: string | null } {
  const wanted = normalizeQuery(query);
  const typed = typedPassage(query, books);
  const book = typed && books.find((candidate) => candidate.code === typed.bookCode);
  if (typed && book) return { text: normalizeQuery(book.name), chapter: typed.start.chapter, verse: typed.start.verse };
  const found = /^(.*\p{L}.*?)\s*(\d+)$/u.exec(wanted);
  if (found && containing(books, found[1].trim()).length > 0) return { text: found[1].trim(), chapter: Number(found[2]), verse: null };
  return { text: wanted, chapter: null, verse: null };
}

/** The books a search lists: the book a typed reference names first, then the others whose name
 * or code holds the text. */
export function matchingBooks(books: readonly Book[], query: string): Book[] {
  const typed = typedPassage(query, books);
  const named = typed ? books.filter((book) => book.code === typed.bookCode) : [];
  return [...named, ...containing(books, bookQuery(books, query).text).filter((book) => !named.includes(book))];
}

/** What the picker shows: one flat list with a query or fewer than two groups, else tabs. */
export function bookPickerView(books: readonly Book[], query: string): { kind: "list"; books: Book[] } | { kind: "tabs"; groups: BookGroup[] } {
  const groups = bookGroups(books);
  if (normalizeQuery(query) || groups.length < 2) return { kind: "list", books: matchingBooks(books, query) };
  return { kind: "tabs", groups };
}

/** The tab shown: the user's choice, else the current book's group, else the first. */
export function initialTab(groups: readonly BookGroup[], chosen: BookGroupName | null, currentBook: string | null): BookGroupName {
  if (chosen && groups.some((group) => group.name === chosen)) return chosen;
  const holding = groups.find((group) => group.books.some((book) => book.code === currentBook));
  return (holding ?? groups[0]).name;
}

/** Translations with at least one book that has chapters. */
export const selectableTranslations = (translations: readonly Translation[]): Translation[] =>
  translations.filter((translation) => translation.books.some((book) => book.chapters.length > 0));

export const selectableBooks = (translation: Translation): Book[] => translation.books.filter((book) => book.chapters.length > 0);

/** "አማርኛ" for am, "English" for en, else the code. */
export function languageName(code: string): string {
  return code === "am" ? "አማርኛ" : code === "en" ? "English" : code;
}

export function matchingTranslations(translations: readonly Translation[], query: string): Translation[] {
  const wanted = normalizeQuery(query);
  return translations.filter((translation) =>
    normalizeQuery(`${translation.name} ${translation.abbreviation} ${translation.language}`).includes(wanted),
  );
}
