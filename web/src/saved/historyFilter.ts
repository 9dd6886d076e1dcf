// The reading history page's search: a word of digits must equal the chapter number; any other
// word must occur in the entry's title, book code, chapter, abbreviation or language.

import type { HistoryEntry } from "../native/types";

/** "<bookName> <chapter>", or "<bookName> — Introduction" for a book's introduction. */
export function historyTitle(entry: Pick<HistoryEntry, "bookName" | "chapter">, introduction = "Introduction"): string {
  return entry.chapter === 0 ? `${entry.bookName} — ${introduction}` : `${entry.bookName} ${entry.chapter}`;
}

export function filterHistory(entries: readonly HistoryEntry[], query: string): HistoryEntry[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [...entries];
  return entries.filter((entry) => {
    const haystack = `${historyTitle(entry)} ${entry.bookCode} ${entry.chapter} ${entry.abbreviation} ${entry.language}`.toLowerCase();
    return words.every((word) => (/^\d+$/.test(word) ? Number(word) === entry.chapter : haystack.includes(word)));
  });
}
