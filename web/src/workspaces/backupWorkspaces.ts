// The workspaces inside a study backup: the saved workspaces and the current one written in their
// portable form, and checked when a file is read (the restore maps them to the new local ids in
// the backup's restore steps).

import { isPlainObject } from "../preferences/storage";
import { checkPortableSnapshot, toPortable, type BackupKeys } from "./portable";
import type { WorkspaceSnapshot } from "./model";
import type { SavedWorkspace } from "./workspaceStore";

type Json = Record<string, unknown>;

export interface BackupWorkspaces {
  saved: Array<{ name: string; snapshot: Json }>;
  last: Json | null;
}

const keysOf = (records: unknown): Set<string> =>
  new Set((Array.isArray(records) ? records : []).filter(isPlainObject).map((record) => record.key).filter((key): key is string => typeof key === "string"));

/** The keys the backup's own records hold, by kind. */
export function backupKeys(data: Json): BackupKeys {
  return { translations: keysOf(data.translations), resources: keysOf(data.resources), notes: keysOf(data.notes), drafts: keysOf(data.drafts) };
}

/** The saved workspaces and the current one, each with the backup's keys instead of local ids. */
export function portableWorkspaces(saved: readonly SavedWorkspace[], last: WorkspaceSnapshot | null, keys: BackupKeys): BackupWorkspaces {
  return { saved: saved.map((entry) => ({ name: entry.name, snapshot: toPortable(entry.snapshot, keys) })), last: last ? toPortable(last, keys) : null };
}

/** The strict check of every workspace of a file before it is restored: the first broken rule's
 * sentence, or null. */
export function checkBackupWorkspaces(workspaces: { saved: ReadonlyArray<{ snapshot: unknown }>; last: unknown }, version: number, data: Json): string | null {
  return checkWorkspacesAgainst(workspaces, version, backupKeys(data));
}

/** The same check against the keys a backup's data holds. */
export function checkWorkspacesAgainst(workspaces: { saved: ReadonlyArray<{ snapshot: unknown }>; last: unknown }, version: number, keys: BackupKeys): string | null {
  const options = { version, keys, strict: true };
  for (const snapshot of [...workspaces.saved.map((entry) => entry.snapshot), ...(workspaces.last === null ? [] : [workspaces.last])]) {
    const checked = checkPortableSnapshot(snapshot, options);
    if (!checked.ok) return checked.message;
  }
  return null;
}
