// The workspaces inside a study backup: the saved workspaces and the current one written in their
// portable form, checked when a file is read, and after a restore mapped to the new local ids and
// added to the saved workspaces.

import { isPlainObject } from "../preferences/storage";
import { checkPortableSnapshot, restoredLayouts, toPortable, type BackupKeys, type RestoreMaps } from "./portable";
import type { WorkspaceSnapshot } from "./model";
import { MAX_SAVED, type SavedWorkspace, type WorkspaceStore } from "./workspaceStore";

type Json = Record<string, unknown>;

export interface BackupWorkspaces {
  saved: Array<{ name: string; snapshot: Json }>;
  last: Json | null;
}

export const LIMIT_WARNING = "These layouts would exceed the 50-workspace limit. Uncheck the last session or remove saved layouts before restoring.";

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
  const options = { version, keys: backupKeys(data), strict: true };
  for (const snapshot of [...workspaces.saved.map((entry) => entry.snapshot), ...(workspaces.last === null ? [] : [workspaces.last])]) {
    const checked = checkPortableSnapshot(snapshot, options);
    if (!checked.ok) return checked.message;
  }
  return null;
}

/** The restore's answer turned into key maps (a translation the restore could not place is left out). */
export function restoreMaps(summary: { translations: Record<string, number | null>; resources: Record<string, number>; notes: Record<string, number>; drafts: Record<string, string> }): RestoreMaps {
  const translations = new Map<string, number>();
  for (const [key, id] of Object.entries(summary.translations ?? {})) if (typeof id === "number") translations.set(key, id);
  return {
    translations,
    resources: new Map(Object.entries(summary.resources ?? {})),
    notes: new Map(Object.entries(summary.notes ?? {})),
    drafts: new Map(Object.entries(summary.drafts ?? {})),
  };
}

/** A file's workspaces as its check read them. */
export interface FileWorkspaces {
  saved: ReadonlyArray<{ name: string; snapshot: unknown }>;
  last: unknown;
}

/** The checked workspaces of a file, in the shape the mapping reads (entries that are not objects were refused by the check). */
function portableOf(workspaces: FileWorkspaces): BackupWorkspaces {
  return {
    saved: workspaces.saved.filter((entry) => isPlainObject(entry.snapshot)).map((entry) => ({ name: entry.name, snapshot: entry.snapshot as Json })),
    last: isPlainObject(workspaces.last) ? workspaces.last : null,
  };
}

/** The layouts a backup would add: those not yet saved under their id or with the same name and
 * snapshot. Ids do not depend on the maps, so this is known before the restore. */
function idsOf(workspaces: FileWorkspaces, includeLast: boolean, backupId: string): string[] {
  const count = workspaces.saved.length + (includeLast && isPlainObject(workspaces.last) ? 1 : 0);
  return Array.from({ length: count }, (_, index) => `restored-${backupId}-${index}`);
}

/** True when importing the file's layouts could go beyond the 50 saved workspaces. */
export function wouldExceedLimit(store: WorkspaceStore, workspaces: FileWorkspaces, includeLast: boolean, backupId: string): boolean {
  const saved = store.getSnapshot().saved;
  const known = new Set(saved.map((entry) => entry.id));
  const fresh = idsOf(workspaces, includeLast, backupId).filter((id) => !known.has(id));
  return saved.length + fresh.length > MAX_SAVED;
}

/** Maps the file's layouts to the restored ids and adds them to the saved workspaces. */
export function importBackupWorkspaces(
  store: WorkspaceStore,
  workspaces: FileWorkspaces,
  includeLast: boolean,
  maps: RestoreMaps,
  backupId: string,
): { ok: true; added: number } | { ok: false; message: string } {
  return store.importLayouts(restoredLayouts(portableOf(workspaces), includeLast, maps, backupId));
}
