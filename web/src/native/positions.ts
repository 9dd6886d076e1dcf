// Position rules shared by the reader, the split view and the home screen.

import type { ReadingPosition, Translation } from "./types";

/** The first book, and in it the first chapter above 0 (chapter 0 is an introduction), else the
 * book's first listed chapter. Null for a translation without chapters. */
export function firstReadablePosition(translation: Translation): ReadingPosition | null {
  const book = translation.books.find((candidate) => candidate.chapters.length > 0);
  if (!book) return null;
  const chapter = book.chapters.find((number) => number > 0) ?? book.chapters[0];
  return { translationId: translation.id, bookCode: book.code, chapter };
}

/** The given position in that translation when it has the book and chapter, else its first
 * readable position. */
export function positionInTranslation(translation: Translation, position: ReadingPosition | null): ReadingPosition | null {
  if (position) {
    const book = translation.books.find((candidate) => candidate.code === position.bookCode);
    if (book && book.chapters.includes(position.chapter)) return { ...position, translationId: translation.id };
  }
  return firstReadablePosition(translation);
}

export function chapterLabel(chapter: number): string {
  return chapter === 0 ? "Introduction" : `Chapter ${chapter}`;
}

/** A note or draft is tied to a passage exactly when it names a translation. */
export function hasPassage(record: { translationId: number | null | undefined }): boolean {
  return record.translationId !== null && record.translationId !== undefined;
}
