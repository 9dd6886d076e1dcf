// What the chapter shown carries over its verses: the highlight colours (as tokens, and as the
// looks the page's theme gives them) and the notes that cite each verse.

import { useCallback, useMemo } from "react";
import type { HighlightEntry, Note } from "../native/types";
import { cssColor } from "../reading-settings/palette";
import type { Palette } from "../preferences/themes";
import { highlightLook, redLetterInk, type HighlightLook } from "../reading-settings/legibility";
import type { ChapterLocation } from "./ChapterText";

/** The highlights of the chapter at `location`, as the page of the theme shown (`page`, `dark`) draws them. */
export function useChapterColors(highlights: readonly HighlightEntry[], location: ChapterLocation | null, page: Palette | null, dark: boolean) {
  const tokens = useMemo(() => {
    const map = new Map<string, string>();
    if (!location) return map;
    for (const entry of highlights) {
      if (entry.translationId === location.translationId && entry.bookCode === location.bookCode && entry.chapter === location.chapter && !map.has(entry.verse)) map.set(entry.verse, entry.color);
    }
    return map;
  }, [highlights, location]);
  const colors = useMemo(() => {
    const map = new Map<string, HighlightLook>();
    if (!location) return map;
    for (const entry of highlights) {
      if (entry.translationId !== location.translationId || entry.bookCode !== location.bookCode || entry.chapter !== location.chapter) continue;
      if (map.has(entry.verse)) continue;
      const background = cssColor(entry.color);
      const look = page ? highlightLook(entry.color, page) : background && { background, color: "inherit" };
      if (look) map.set(entry.verse, page ? { ...look, redLetter: redLetterInk(look, dark) } : look);
    }
    return map;
  }, [highlights, location, page, dark]);
  const colorOf = useCallback((label: string) => tokens.get(label), [tokens]);
  return { colors, colorOf };
}

export function useNotesByVerse(notesState: { notes: readonly Note[] } | null, location: ChapterLocation | null) {
  const notesByVerse = useMemo(() => {
    const map = new Map<string, Note[]>();
    if (!location || !notesState) return map;
    for (const note of notesState.notes) {
      if (note.translationId !== location.translationId || note.bookCode !== location.bookCode || note.chapter !== location.chapter) continue;
      for (const verse of note.verses) map.set(verse, [...(map.get(verse) ?? []), note]);
    }
    return map;
  }, [notesState, location]);
  return notesByVerse;
}
