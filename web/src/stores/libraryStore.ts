// LibraryStore: the installed translations and the last reading position, and
// ReadingHistoryStore: the chapters opened recently. One of each per main window.

import { isNative } from "../native/bridge";
import { clearReadingHistory, getLibrary, getReadingHistory, saveReadingPosition } from "../native/commands";
import { errorText } from "../native/errors";
import type { HistoryEntry, Library, ReadingPosition } from "../native/types";
import { LoadingStore, RequestCounter } from "./store";

export interface LibraryState {
  library: Library;
  loading: boolean;
  error: string;
}

export class LibraryStore extends LoadingStore<LibraryState> {
  private requests = new RequestCounter();

  constructor(private readonly read: () => Promise<Library> = getLibrary) {
    super({ library: { translations: [], position: null }, loading: isNative(), error: "" });
  }

  /** Reads the library again; only the newest request's reply or error is applied. */
  reload(): Promise<Library> {
    return this.load(this.requests, this.read, (library) => ({ library, error: "" }));
  }

  /** Replaces the remembered position in memory only. */
  remember(position: ReadingPosition): void {
    this.set({ library: { ...this.state.library, position } });
  }
}

export interface ReadingHistoryState {
  entries: HistoryEntry[];
  loading: boolean;
  error: string;
  clearing: boolean;
  /** The history page's clear confirmation is open (the settings screen may open it too). */
  confirmingClear: boolean;
}

export class ReadingHistoryStore extends LoadingStore<ReadingHistoryState> {
  private requests = new RequestCounter();

  constructor() {
    super({ entries: [], loading: isNative(), error: "", clearing: false, confirmingClear: false });
  }

  /** Opens or closes the clear confirmation; it stays open while a clear runs. */
  confirmClear(open: boolean): void {
    if (!open && this.state.clearing) return;
    this.set({ confirmingClear: open });
  }

  /** Waits for the position saves made so far, then reads the history. */
  reload(): Promise<HistoryEntry[]> {
    return this.load(this.requests, getReadingHistory, (entries) => ({ entries, error: "" }));
  }

  async record(position: ReadingPosition, recordHistory = true): Promise<void> {
    await saveReadingPosition(position, recordHistory);
    await this.reload();
  }

  async clear(): Promise<boolean> {
    this.set({ clearing: true });
    try {
      await clearReadingHistory();
      this.requests.invalidate();
      this.set({ entries: [], error: "", loading: false, clearing: false, confirmingClear: false });
      return true;
    } catch (error) {
      this.set({ error: errorText(error), clearing: false });
      return false;
    }
  }
}
