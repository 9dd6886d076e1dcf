// Resolves a typed or linked reference ("John 3:16", "Joh 3:16-18", "1 Co 13") to a reader position
// in the current translation. Book names match any installed translation's codes and names and the
// standard English names; a verse is matched against the chapter's own verse labels.

import { getChapter } from "../native/commands";
import type { ReaderPosition } from "../pickers/visitHistory";
import type { Translation } from "../native/types";
import type { Chapter } from "./content";
import { matchVerseLabel, parseReference, resolveBookCode } from "../pickers/references";
import { SentenceError } from "../preferences/i18n";
import { buildVerseIndex } from "./verseIndex";

const unsupported = "This reference format is not supported yet.";

export { matchVerseLabel, normalizeBookName, parseReference, resolveBookCode, type ParsedReference } from "../pickers/references";

export async function resolveReference(
  reference: string,
  translations: readonly Translation[],
  translationId: number,
  fetchChapter: (position: ReaderPosition) => Promise<Chapter> = (position) => getChapter<Chapter>(position),
): Promise<ReaderPosition> {
  const parsed = parseReference(reference);
  if (!parsed) throw new Error(unsupported);
  const translation = translations.find((candidate) => candidate.id === translationId);
  if (!translation) throw new Error("The current Bible is no longer installed.");
  const bookCode = resolveBookCode(parsed.book, translations);
  const notAvailable = () => new SentenceError("This passage is not available in {abbreviation}.", { abbreviation: translation.abbreviation });
  const book = translation.books.find((candidate) => candidate.code === bookCode);
  if (!book || !book.chapters.includes(parsed.chapter)) throw notAvailable();
  const position: ReaderPosition = { translationId, bookCode, chapter: parsed.chapter };
  if (parsed.verse === null) return position;
  const chapter = await fetchChapter(position);
  const label = matchVerseLabel(buildVerseIndex(chapter.content).order, parsed.verse);
  if (!label) throw notAvailable();
  return { ...position, verse: label };
}
