// Where a Bible opens from the catalog, an import or Settings: its first book's first chapter.

import type { ReadingPosition, Translation } from "../native/types";

export function firstChapterOf(translation: Translation | undefined): ReadingPosition | null {
  const book = translation?.books.find((candidate) => candidate.chapters.length > 0);
  if (!translation || !book) return null;
  return { translationId: translation.id, bookCode: book.code, chapter: book.chapters.find((number) => number > 0) ?? book.chapters[0] };
}
