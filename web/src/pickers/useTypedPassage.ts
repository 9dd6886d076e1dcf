// The passage a book search names, checked against the Bible it would open in: a chapter or verse
// that Bible lacks is not offered, and the picker says so. Verses are checked against the
// chapter's own verse labels, which the picker's owner reads (`chapterVerses`).

import { useEffect, useRef, useState } from "react";
import type { Book, ReadingPosition, Translation } from "../native/types";
import { matchVerseLabel } from "./references";
import type { ReaderPosition } from "./visitHistory";
import { loadReferenceParser, passageLabel, typedPassage, type TypedPassage } from "./typedReference";

/** The verse labels of a chapter, in order. */
export type ChapterVerses = (position: ReadingPosition) => Promise<readonly string[]>;

export type TypedResult =
  | { kind: "none" }
  | { kind: "checking" }
  /** `through`: the last verse of a range inside the chapter, which the reader marks with the first. */
  | { kind: "found"; position: ReaderPosition; through: string | null; label: string }
  | { kind: "missing"; label: string; abbreviation: string };

/** Checks a typed passage against the translation's books and, for verses, its chapters' labels. */
export async function checkPassage(passage: TypedPassage, translation: Translation, book: Book, chapterVerses: ChapterVerses): Promise<TypedResult> {
  const label = passageLabel(book.name, passage);
  const missing: TypedResult = { kind: "missing", label, abbreviation: translation.abbreviation };
  const { start, end } = passage;
  if (!book.chapters.includes(start.chapter) || (end && !book.chapters.includes(end.chapter))) return missing;
  const at = (chapter: number) => ({ translationId: translation.id, bookCode: book.code, chapter });
  const position: ReaderPosition = at(start.chapter);
  let through: string | null = null;
  if (start.verse) {
    const labels = await chapterVerses(position);
    const first = matchVerseLabel(labels, start.verse);
    if (!first) return missing;
    position.verse = first;
    if (end?.verse && end.chapter === start.chapter) {
      const last = matchVerseLabel(labels, end.verse);
      if (!last || labels.indexOf(last) < labels.indexOf(first)) return missing;
      through = last === first ? null : last;
    }
  }
  if (end?.verse && end.chapter !== start.chapter && !matchVerseLabel(await chapterVerses(at(end.chapter)), end.verse)) return missing;
  return { kind: "found", position, through, label };
}

/** The checked passage of a search in a translation's books; `settle()` answers it once checked. */
export function useTypedPassage(query: string, translation: Translation | undefined, books: readonly Book[], chapterVerses: ChapterVerses) {
  const [parserReady, setParserReady] = useState(false);
  useEffect(() => {
    let live = true;
    void loadReferenceParser().then(() => live && setParserReady(true));
    return () => {
      live = false;
    };
  }, []);
  const passage = translation && /\d/.test(query) ? typedPassage(query, books) : null;
  const book = passage ? books.find((candidate) => candidate.code === passage.bookCode) : undefined;
  const key = passage && translation ? `${translation.id}|${parserReady}|${JSON.stringify(passage)}` : "";
  const [result, setResult] = useState<{ key: string; value: TypedResult }>({ key: "", value: { kind: "none" } });
  const pending = useRef<{ key: string; promise: Promise<TypedResult> } | null>(null);
  const verses = useRef(chapterVerses);
  verses.current = chapterVerses;

  const check = (): Promise<TypedResult> => {
    if (!passage || !book || !translation) return Promise.resolve({ kind: "none" });
    if (pending.current?.key !== key) pending.current = { key, promise: checkPassage(passage, translation, book, verses.current).catch((): TypedResult => ({ kind: "none" })) };
    return pending.current.promise;
  };
  useEffect(() => {
    if (!key) return;
    let live = true;
    void check().then((value) => live && setResult({ key, value }));
    return () => {
      live = false;
    };
    // `check` reads the passage the key names.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const value: TypedResult = !key ? { kind: "none" } : result.key === key ? result.value : { kind: "checking" };
  return { result: value, settle: check };
}
