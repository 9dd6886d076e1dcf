// NotesStore: the notes, drafts and notebooks of one window. Loading reads the three lists
// together; a load that overlaps a local change is discarded and repeated, so an older list never
// overwrites a newer local state. The note and notebook operations come with the notes screens;
// each of them raises `revision`.

import { isNative } from "../native/bridge";
import { getNoteDrafts, getNotebooks, getNotes } from "../native/commands";
import { errorText } from "../native/errors";
import type { Note, NoteDraft, Notebook } from "../native/types";
import { Store } from "./store";

export interface NotesState {
  notes: Note[];
  drafts: NoteDraft[];
  notebooks: Notebook[];
  notebooksReady: boolean;
  loading: boolean;
  error: string;
  collectionMove: { ids: number[]; notebookId: number | null } | null;
  revision: number;
}

export interface NotesSource {
  notes: () => Promise<Note[]>;
  drafts: () => Promise<NoteDraft[]>;
  notebooks: () => Promise<Notebook[]>;
}

const nativeSource: NotesSource = { notes: getNotes, drafts: getNoteDrafts, notebooks: getNotebooks };

export class NotesStore extends Store<NotesState> {
  private running: Promise<void> | null = null;
  private again = false;

  constructor(private readonly source: NotesSource = nativeSource) {
    super({
      notes: [],
      drafts: [],
      notebooks: [],
      notebooksReady: false,
      loading: isNative(),
      error: "",
      collectionMove: null,
      revision: 0,
    });
  }

  /** Loads the three lists; concurrent calls share one load (and ask for one more after it). */
  reload(): Promise<void> {
    if (this.running) {
      this.again = true;
      return this.running;
    }
    this.running = this.run().finally(() => {
      this.running = null;
    });
    return this.running;
  }

  private async run(): Promise<void> {
    for (;;) {
      this.again = false;
      const startedAt = this.state.revision;
      this.set({ loading: true, error: "" });
      try {
        const [notes, drafts, notebooks] = await Promise.all([this.source.notes(), this.source.drafts(), this.source.notebooks()]);
        if (this.disposed) return;
        if (this.state.revision !== startedAt || this.again) continue;
        this.set({ notes, drafts, notebooks, notebooksReady: true, loading: false });
        return;
      } catch (error) {
        if (this.disposed) return;
        if (this.state.revision !== startedAt || this.again) continue;
        this.set({ loading: false, error: errorText(error) });
        return;
      }
    }
  }

  /** Called by every successful local change (autosave, move, notebook edits …). */
  protected changed(partial: Partial<NotesState>): void {
    this.set({ ...partial, revision: this.state.revision + 1 });
  }
}
