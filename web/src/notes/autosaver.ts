// NoteAutosaver: one per open editor. Every change rebuilds the request; 600 ms after the last
// change that differs from what was saved, a flush writes it with autosave_note. Flushes run one
// after another on one chain, so two saves of one editor never overlap; pausing stops new ones
// (closing, deleting and handing over pause first, so nothing is written after a removal).

import type { SaveNoteRequest } from "../native/types";
import type { AutosaveReply } from "../stores/notesStore";
import { errorText } from "../native/errors";

export const AUTOSAVE_DELAY_MS = 600;

export interface AutosaverState {
  noteId: number | null;
  draftOnly: boolean;
  saving: boolean;
  error: string;
  dirty: boolean;
  paused: boolean;
}

export interface AutosaverOptions {
  key: string;
  initialId: number | null;
  save: (key: string, request: SaveNoteRequest) => Promise<AutosaveReply>;
  onChange?: (state: AutosaverState) => void;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

const comparable = (request: SaveNoteRequest) => JSON.stringify({ ...request, id: null });

export class NoteAutosaver {
  readonly key: string;
  private current: SaveNoteRequest | null = null;
  private lastSaved = "";
  private chain: Promise<void> = Promise.resolve();
  private timer: unknown = null;
  private readonly setTimer: (run: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;
  state: AutosaverState;

  constructor(private readonly options: AutosaverOptions) {
    this.key = options.key;
    this.setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
    this.clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
    this.state = { noteId: options.initialId, draftOnly: false, saving: false, error: "", dirty: false, paused: false };
  }

  private update(partial: Partial<AutosaverState>) {
    this.state = { ...this.state, ...partial };
    this.options.onChange?.(this.state);
  }

  /** The editor's request changed (or was first built). */
  change(request: SaveNoteRequest): void {
    this.current = request;
    const dirty = comparable(request) !== this.lastSaved;
    if (dirty !== this.state.dirty) this.update({ dirty });
    this.cancelTimer();
    if (dirty && !this.state.paused) this.timer = this.setTimer(() => void this.flush().catch(() => {}), AUTOSAVE_DELAY_MS);
  }

  private cancelTimer() {
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
  }

  /** Saves now (after any save already running). Rejects with the failure, also kept as error. */
  flush(): Promise<void> {
    this.cancelTimer();
    const run = this.chain.then(() => this.saveOnce());
    this.chain = run.catch(() => {});
    return run;
  }

  private async saveOnce(): Promise<void> {
    const request = this.current;
    if (this.state.paused || !request) return;
    const text = comparable(request);
    if (text === this.lastSaved) return;
    this.update({ saving: true });
    try {
      const reply = await this.options.save(this.key, { ...request, id: this.state.noteId });
      this.lastSaved = text;
      const stillDirty = this.current ? comparable(this.current) !== text : false;
      this.update({ noteId: reply.draft.request.id, draftOnly: reply.note === null, saving: false, error: "", dirty: stillDirty });
    } catch (error) {
      this.update({ saving: false, error: errorText(error) });
      throw error;
    }
  }

  pause(): void {
    this.cancelTimer();
    if (!this.state.paused) this.update({ paused: true });
  }

  resume(): void {
    if (this.state.paused) this.update({ paused: false });
    if (this.current) this.change(this.current);
  }

  /** The editor goes away (its tab closed, its page left): a change still waiting for its timer
   * is saved now rather than dropped. A paused saver writes nothing. */
  dispose(): void {
    if (this.timer === null) return;
    this.cancelTimer();
    void this.flush().catch(() => {});
  }
}
