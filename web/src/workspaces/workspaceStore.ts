// The workspace store: the last snapshot (written 150 ms after the last change, and only when its
// text changed) and the named saved workspaces. Local storage is outside input, read back with the
// snapshot rules; a failed write never loses study content, it keeps the old value and says so.

import { isPlainObject, readStorage, readStoredJson, storageKeys, writeStorage } from "../preferences/storage";
import { Store } from "../stores/store";
import { newId, readSnapshot, type WorkspaceSnapshot } from "./model";

export const MAX_SAVED = 50;
export const NAME_MESSAGE = "Give the workspace a name of up to 80 characters.";
export const FULL_MESSAGE = "You can save up to 50 workspaces. Remove one to make room.";
export const SAVE_FAILED_MESSAGE = "The workspace could not be saved on this device. Your study content is still in your library.";
export const REMEMBER_FAILED_MESSAGE = "Your workspace could not be remembered on this device.";
export const IMPORT_FULL_MESSAGE =
  "Your study content was restored. Remove some saved workspaces to import these layouts (limit 50), then retry this backup.";

export interface SavedWorkspace {
  id: string;
  name: string;
  snapshot: WorkspaceSnapshot;
}

export interface WorkspaceStoreState {
  saved: SavedWorkspace[];
  error: string;
}

export type Outcome = { ok: true } | { ok: false; message: string };

/** A saved entry, or null when it breaks a rule. */
export function readSavedWorkspace(value: unknown): SavedWorkspace | null {
  if (!isPlainObject(value)) return null;
  const { id, name } = value;
  if (typeof id !== "string" || id.length === 0 || id.length > 100) return null;
  if (typeof name !== "string" || name.trim() !== name || name.length < 1 || name.length > 80) return null;
  const snapshot = readSnapshot(value.snapshot);
  return snapshot ? { id, name, snapshot } : null;
}

/** The stored saved list: the first 50 entries, each invalid one dropped. */
export function readSavedList(value: unknown): SavedWorkspace[] {
  if (!Array.isArray(value)) return [];
  return value
    .slice(0, MAX_SAVED)
    .map(readSavedWorkspace)
    .filter((entry): entry is SavedWorkspace => entry !== null);
}

function checkName(name: string): string | null {
  const trimmed = name.trim();
  return trimmed.length >= 1 && trimmed.length <= 80 ? trimmed : null;
}

export class WorkspaceStore extends Store<WorkspaceStoreState> {
  /** The last snapshot found at start, or null. */
  readonly initial: WorkspaceSnapshot | null;
  private pending: WorkspaceSnapshot | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private written: string | null;

  private last: WorkspaceSnapshot | null;

  constructor() {
    super({ saved: readSavedList(readStoredJson(storageKeys.savedWorkspaces)), error: "" });
    this.initial = readSnapshot(readStoredJson(storageKeys.lastWorkspace));
    this.written = readStorage(storageKeys.lastWorkspace);
    this.last = this.initial;
  }

  /** The workspace as last remembered, written or not (what a study backup carries as the last session). */
  latest(): WorkspaceSnapshot | null {
    return this.last;
  }

  /** Keeps the snapshot as the last one; written 150 ms after the last call. */
  remember(snapshot: WorkspaceSnapshot): void {
    this.last = snapshot;
    this.pending = snapshot;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => this.flush(), 150);
  }

  /** Writes a pending last snapshot at once. */
  flush(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    const snapshot = this.pending;
    this.pending = null;
    if (!snapshot) return;
    const text = JSON.stringify(snapshot);
    if (text === this.written) return;
    if (writeStorage(storageKeys.lastWorkspace, text)) {
      this.written = text;
      if (this.getSnapshot().error) this.set({ error: "" });
    } else {
      this.set({ error: REMEMBER_FAILED_MESSAGE });
    }
  }

  private write(saved: SavedWorkspace[]): Outcome {
    if (!writeStorage(storageKeys.savedWorkspaces, JSON.stringify(saved))) return { ok: false, message: SAVE_FAILED_MESSAGE };
    this.set({ saved });
    return { ok: true };
  }

  save(name: string, snapshot: WorkspaceSnapshot): Outcome {
    const trimmed = checkName(name);
    if (!trimmed) return { ok: false, message: NAME_MESSAGE };
    const { saved } = this.getSnapshot();
    if (saved.length >= MAX_SAVED) return { ok: false, message: FULL_MESSAGE };
    return this.write([...saved, { id: newId(), name: trimmed, snapshot: { ...snapshot, open: true } }]);
  }

  rename(id: string, name: string): Outcome {
    const trimmed = checkName(name);
    if (!trimmed) return { ok: false, message: NAME_MESSAGE };
    return this.write(this.getSnapshot().saved.map((entry) => (entry.id === id ? { ...entry, name: trimmed } : entry)));
  }

  remove(id: string): Outcome {
    return this.write(this.getSnapshot().saved.filter((entry) => entry.id !== id));
  }

  /** Adds workspaces taken from a backup, skipping those already saved (same id, or same name and
   * snapshot); answers how many were added. */
  importLayouts(list: readonly SavedWorkspace[]): { ok: true; added: number } | { ok: false; message: string } {
    const { saved } = this.getSnapshot();
    const known = new Set(saved.map((entry) => entry.id));
    const same = new Set(saved.map((entry) => `${entry.name}\u0000${JSON.stringify(entry.snapshot)}`));
    const fresh = list.filter((entry) => !known.has(entry.id) && !same.has(`${entry.name}\u0000${JSON.stringify(entry.snapshot)}`));
    if (fresh.length === 0) return { ok: true, added: 0 };
    if (saved.length + fresh.length > MAX_SAVED) return { ok: false, message: IMPORT_FULL_MESSAGE };
    const outcome = this.write([...saved, ...fresh]);
    return outcome.ok ? { ok: true, added: fresh.length } : outcome;
  }

  override dispose(): void {
    this.flush();
    super.dispose();
  }
}

let instance: WorkspaceStore | null = null;

/** The one workspace store of the application, created on first use. */
export function workspaceStore(): WorkspaceStore {
  instance ??= new WorkspaceStore();
  return instance;
}

/** Forgets the store, so that the next use reads local storage again (tests start fresh). */
export function resetWorkspaceStore(): void {
  instance?.dispose();
  instance = null;
}
