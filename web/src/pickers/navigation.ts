// Moving through a translation: the chapter sequence in book and chapter order (introductions
// included), the neighbours of a chapter, the "n of m" label, and a book's opening chapter.

import type { Book, Translation } from "../native/types";
import type { ReaderPosition } from "./visitHistory";

/** The book's first chapter above 0, else its first listed chapter (the introduction). */
export function openingChapter(book: Book): number | undefined {
  return book.chapters.find((chapter) => chapter > 0) ?? book.chapters[0];
}

/** The previous (−1) or next (+1) chapter of the translation, or null at either end. */
export function neighbourChapter(translation: Translation, position: ReaderPosition, delta: -1 | 1): ReaderPosition | null {
  const books = translation.books;
  let bookIndex = books.findIndex((book) => book.code === position.bookCode);
  if (bookIndex < 0) return null;
  let chapterIndex = books[bookIndex].chapters.indexOf(position.chapter);
  if (chapterIndex < 0) return null;
  chapterIndex += delta;
  while (chapterIndex < 0 || chapterIndex >= books[bookIndex].chapters.length) {
    bookIndex += delta;
    if (bookIndex < 0 || bookIndex >= books.length) return null;
    chapterIndex = delta > 0 ? 0 : books[bookIndex].chapters.length - 1;
  }
  return { translationId: translation.id, bookCode: books[bookIndex].code, chapter: books[bookIndex].chapters[chapterIndex] };
}

/** "Introduction" for chapter 0, else the chapter's place among the book's chapters above 0. */
export function chapterPlace(book: Book | undefined, chapter: number): { introduction: true } | { introduction: false; n: number; m: number } {
  if (chapter === 0) return { introduction: true };
  const numbered = (book?.chapters ?? []).filter((number) => number > 0);
  return { introduction: false, n: numbered.indexOf(chapter) + 1, m: numbered.length };
}

/** The page heading: "<book> <chapter>", or "<book> — Introduction" for chapter 0. */
export function chapterHeading(bookName: string, chapter: number, introduction: string): string {
  return chapter === 0 ? `${bookName} — ${introduction}` : `${bookName} ${chapter}`;
}
