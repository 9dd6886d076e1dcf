// HighlightStore: every highlighted verse, newest change first. One per main window, shared by
// the reader panes and the highlights page. Saving comes with the verse actions.

import { isNative } from "../native/bridge";
import { getHighlights } from "../native/commands";
import { errorText } from "../native/errors";
import type { HighlightEntry } from "../native/types";
import { RequestCounter, Store } from "./store";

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

export class HighlightStore extends Store<HighlightState> {
  private requests = new RequestCounter();

  constructor(private readonly load: () => Promise<HighlightEntry[]> = getHighlights) {
    super({ highlights: [], loading: isNative(), error: "", saving: false });
  }

  /** A reply that arrives after the store is discarded or reloaded again is dropped. */
  async reload(): Promise<void> {
    const request = this.requests.next();
    this.set({ loading: true, error: "" });
    try {
      const highlights = await this.load();
      if (!this.disposed && this.requests.isCurrent(request)) this.set({ highlights, loading: false });
    } catch (error) {
      if (!this.disposed && this.requests.isCurrent(request)) this.set({ loading: false, error: errorText(error) });
    }
  }
}
