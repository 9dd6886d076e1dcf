// NotesStore: the notes, drafts and notebooks of one window. Loading reads the three lists
// together; a load that overlaps a local change is discarded and repeated, so an older list never
// overwrites a newer local state. Every successful note, draft or notebook operation raises
// `revision` and reports failures as the native sentence.

import { isNative } from "../native/bridge";
import {
  autosaveNote,
  deleteNote,
  deleteNoteDraft,
  deleteNotebook,
  getNoteDrafts,
  getNotebooks,
  getNotes,
  linkNotePassage,
  moveNotesToNotebook,
  saveNotebook,
} from "../native/commands";
import { errorText } from "../native/errors";
import type { Note, NoteDraft, Notebook, ReadingPosition, SaveNoteRequest } from "../native/types";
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

export interface AutosaveReply {
  note: Note | null;
  draft: NoteDraft;
}

export interface NotesSource {
  notes: () => Promise<Note[]>;
  drafts: () => Promise<NoteDraft[]>;
  notebooks: () => Promise<Notebook[]>;
  autosave: (key: string, request: SaveNoteRequest) => Promise<AutosaveReply>;
  linkPassage: (id: number, position: ReadingPosition, verses: string[]) => Promise<Note>;
  remove: (id: number) => Promise<unknown>;
  dismissDraft: (key: string) => Promise<unknown>;
  saveNotebook: (id: number | null, name: string) => Promise<Notebook>;
  removeNotebook: (id: number) => Promise<unknown>;
  move: (ids: number[], notebookId: number | null) => Promise<Note[]>;
}

const nativeSource: NotesSource = {
  notes: getNotes,
  drafts: getNoteDrafts,
  notebooks: getNotebooks,
  autosave: autosaveNote,
  linkPassage: linkNotePassage,
  remove: deleteNote,
  dismissDraft: deleteNoteDraft,
  saveNotebook,
  removeNotebook: deleteNotebook,
  move: moveNotesToNotebook,
};

/** Puts `item` first, dropping any entry with the same key. */
function first<T>(list: readonly T[], item: T, same: (a: T, b: T) => boolean): T[] {
  return [item, ...list.filter((entry) => !same(entry, item))];
}

export class NotesStore extends Store<NotesState> {
  private running: Promise<void> | null = null;
  private again = false;

  private readonly source: NotesSource;

  /** Commands not given in `source` go to the native side. */
  constructor(source: Partial<NotesSource> = {}) {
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
    this.source = { ...nativeSource, ...source };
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

  async autosave(key: string, request: SaveNoteRequest): Promise<AutosaveReply> {
    const reply = await this.source.autosave(key, request);
    const drafts = first(this.state.drafts, reply.draft, (a, b) => a.key === b.key);
    const notes = reply.note ? first(this.state.notes, reply.note, (a, b) => a.id === b.id) : this.state.notes;
    this.changed({ drafts, notes });
    return reply;
  }

  async linkPassage(id: number, passage: ReadingPosition & { verses: string[] }): Promise<Note> {
    const position = { translationId: passage.translationId, bookCode: passage.bookCode, chapter: passage.chapter };
    const note = await this.source.linkPassage(id, position, passage.verses);
    const drafts = this.state.drafts.map((draft) =>
      draft.request.id === id ? { ...draft, request: { ...draft.request, position, verses: note.verses } } : draft,
    );
    this.changed({ notes: first(this.state.notes, note, (a, b) => a.id === b.id), drafts });
    return note;
  }

  async remove(id: number): Promise<void> {
    await this.source.remove(id);
    this.changed({
      notes: this.state.notes.filter((note) => note.id !== id),
      drafts: this.state.drafts.filter((draft) => draft.request.id !== id),
    });
  }

  async dismissDraft(key: string): Promise<void> {
    await this.source.dismissDraft(key);
    this.changed({ drafts: this.state.drafts.filter((draft) => draft.key !== key) });
  }

  async editNotebook(id: number | null, name: string): Promise<Notebook> {
    const notebook = await this.source.saveNotebook(id, name);
    const notebooks = first(this.state.notebooks, notebook, (a, b) => a.id === b.id).sort((a, b) => a.name.localeCompare(b.name));
    this.changed({ notebooks });
    return notebook;
  }

  async removeNotebook(id: number): Promise<void> {
    await this.source.removeNotebook(id);
    this.changed({
      notebooks: this.state.notebooks.filter((notebook) => notebook.id !== id),
      notes: this.state.notes.map((note) => (note.notebookId === id ? { ...note, notebookId: null } : note)),
      drafts: this.state.drafts.map((draft) =>
        draft.request.notebookId === id ? { ...draft, request: { ...draft.request, notebookId: null } } : draft,
      ),
    });
  }

  async moveToNotebook(ids: number[], notebookId: number | null): Promise<Note[]> {
    const moved = await this.source.move(ids, notebookId);
    const byId = new Map(moved.map((note) => [note.id, note]));
    const notes = this.state.notes.map((note) => byId.get(note.id) ?? note);
    const drafts = this.state.drafts.map((draft) =>
      draft.request.id !== null && byId.has(draft.request.id) ? { ...draft, request: { ...draft.request, notebookId } } : draft,
    );
    this.changed({ notes, drafts, collectionMove: { ids: moved.map((note) => note.id), notebookId } });
    return moved;
  }
}
