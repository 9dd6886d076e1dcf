// HighlightStore: every highlighted verse, newest change first. One per main window, shared by
// the reader panes and the highlights page. Saves run one at a time.

import { isNative } from "../native/bridge";
import { getHighlights, setHighlight, setHighlights } from "../native/commands";
import type { HighlightEntry, ReadingPosition } from "../native/types";
import { LoadingStore, RequestCounter } from "./store";

export interface HighlightState {
  highlights: HighlightEntry[];
  loading: boolean;
  error: string;
  saving: boolean;
}

/** Key of an entry: the JSON array [translationId, bookCode, chapter, verse]. */
export function highlightKey(entry: Pick<HighlightEntry, "translationId" | "bookCode" | "chapter" | "verse">): string {
  return JSON.stringify([entry.translationId, entry.bookCode, entry.chapter, entry.verse]);
}

export class HighlightStore extends LoadingStore<HighlightState> {
  private requests = new RequestCounter();
  private asked = false;

  // Inside the host the list counts as loading until it is in, also before it is asked for: no
  // save runs against a list that is not there yet.
  constructor(private readonly read: () => Promise<HighlightEntry[]> = getHighlights) {
    super({ highlights: [], loading: isNative(), error: "", saving: false });
  }

  /** Whether the list was ever asked for. With a hundred thousand highlights it is tens of
   * megabytes, so the start does not ask for it; the start-up report counts it only once asked. */
  get requested(): boolean {
    return this.asked;
  }

  /** Asks for the list unless it was asked for already: for the screens that show it, when they
   * first need it, and for the reader once the window shows its first chapter. */
  ensureLoaded(): void {
    if (!this.asked) void this.reload();
  }

  /** A reply that arrives after the store is discarded or reloaded again is dropped. */
  async reload(): Promise<void> {
    this.asked = true;
    await this.load(this.requests, this.read, (highlights) => ({ highlights: shareRepeatedTexts(highlights) }), { error: "" }).catch(() => {});
  }

  /** Sets (or with null clears) the colour of verses of one chapter. False without a call while a
   * save or load runs, after a load error, or for no verses; a native failure is thrown and leaves
   * the list unchanged. */
  async saveMany(verses: readonly HighlightVerse[], color: string | null): Promise<boolean> {
    const { saving, loading, error } = this.state;
    if (saving || loading || error || verses.length === 0) return false;
    const [first] = verses;
    if (verses.some((verse) => verse.translationId !== first.translationId || verse.bookCode !== first.bookCode || verse.chapter !== first.chapter)) {
      throw new Error("Select verses from the same chapter and translation.");
    }
    const position: ReadingPosition = { translationId: first.translationId, bookCode: first.bookCode, chapter: first.chapter };
    this.set({ saving: true });
    try {
      if (verses.length === 1) await setHighlight(position, first.verse, color);
      else await setHighlights(position, verses.map((verse) => verse.verse), color);
      const changed = new Set(verses.map(highlightKey));
      const kept = this.state.highlights.filter((entry) => !changed.has(highlightKey(entry)));
      const added: HighlightEntry[] =
        color === null
          ? []
          : verses.map((verse) => ({
              translationId: verse.translationId,
              bookCode: verse.bookCode,
              chapter: verse.chapter,
              bookName: verse.bookName,
              abbreviation: verse.abbreviation,
              language: verse.language,
              direction: verse.direction,
              verse: verse.verse,
              text: verse.text,
              color,
            }));
      this.set({ highlights: [...added, ...kept] });
      return true;
    } finally {
      this.set({ saving: false });
    }
  }

  save(verse: HighlightVerse, color: string | null): Promise<boolean> {
    return this.saveMany([verse], color);
  }
}

/** Gives the entries of a fresh answer one copy each of the texts many of them repeat (book, Bible,
 * language, direction, colour and verse label): the answer's reader makes a string of its own for
 * every value, and at a hundred thousand highlights those copies took tens of megabytes. The
 * entries keep their values; only their copies are shared. */
export function shareRepeatedTexts(list: HighlightEntry[]): HighlightEntry[] {
  const shared = new Map<string, string>();
  const one = (text: string) => {
    const found = shared.get(text);
    if (found !== undefined) return found;
    shared.set(text, text);
    return text;
  };
  for (const entry of list) {
    entry.bookCode = one(entry.bookCode);
    entry.bookName = one(entry.bookName);
    entry.abbreviation = one(entry.abbreviation);
    entry.language = one(entry.language);
    entry.direction = one(entry.direction);
    entry.verse = one(entry.verse);
    entry.color = one(entry.color);
  }
  return list;
}

/** A selected verse as the verse actions pass it. */
export type HighlightVerse = Omit<HighlightEntry, "color">;

