// The portable form of a workspace, in which it travels inside study backups: row ids become the
// backup's keys ("bible-{id}", "resource-{id}", "note-{id}"), and after a restore the keys become
// the new local ids. A backup is outside input: reading one checks every rule and names the first
// one broken.

import { isPlainObject } from "../preferences/storage";
import {
  MAX_CLOSED,
  MAX_DEPTH,
  MAX_TABS,
  readLayout,
  readSnapshot,
  type ItemPosition,
  type LayoutNode,
  type SnapshotPosition,
  type WorkspaceItem,
  type WorkspaceSnapshot,
} from "./model";
import type { SavedWorkspace } from "./workspaceStore";

/** The keys a backup holds, by kind (drafts by their own key). */
export interface BackupKeys {
  translations: ReadonlySet<string>;
  resources: ReadonlySet<string>;
  notes: ReadonlySet<string>;
  drafts: ReadonlySet<string>;
}

/** The restore's key maps: backup key → new local id (drafts: backup key → restored key). */
export interface RestoreMaps {
  translations: ReadonlyMap<string, number>;
  resources: ReadonlyMap<string, number>;
  notes: ReadonlyMap<string, number>;
  drafts: ReadonlyMap<string, string>;
}

type Json = Record<string, unknown>;

const translationKey = (id: number) => `bible-${id}`;
const resourceKey = (id: number) => `resource-${id}`;
const noteKey = (id: number) => `note-${id}`;

// ---- Writing ----

function portablePosition(position: { translationId: number } & Json | null, keys: BackupKeys): Json | null {
  if (!position) return null;
  const key = translationKey(position.translationId);
  if (!keys.translations.has(key)) return null;
  const { translationId: _id, ...rest } = position;
  void _id;
  return { translationKey: key, ...rest };
}

function portableItem(item: WorkspaceItem, keys: BackupKeys): Json {
  switch (item.kind) {
    case "bible":
    case "study": {
      const position = portablePosition(item.position as (ItemPosition & Json) | null, keys);
      const missing = item.position !== null && position === null;
      return { ...item, position, ...(missing || item.unavailable ? { unavailable: true } : {}) };
    }
    case "resource": {
      const key = item.resourceId !== null ? resourceKey(item.resourceId) : null;
      const known = key !== null && keys.resources.has(key);
      const { resourceId: _id, ...rest } = item;
      void _id;
      return { ...rest, resourceKey: known ? key : null, ...((key !== null && !known) || item.unavailable ? { unavailable: true } : {}) };
    }
    case "note": {
      const key = item.noteId !== null ? noteKey(item.noteId) : null;
      const known = key !== null && keys.notes.has(key);
      const missing = !known && !keys.drafts.has(item.draftKey);
      return { kind: "note", noteKey: known ? key : null, draftKey: item.draftKey, ...(missing || item.unavailable ? { unavailable: true } : {}) };
    }
    default:
      return { ...item };
  }
}

function portableNode(node: LayoutNode, keys: BackupKeys): Json {
  if (node.kind === "pane") return { ...node, tabs: node.tabs.map((tab) => ({ ...tab, item: portableItem(tab.item, keys) })) };
  return { ...node, first: portableNode(node.first, keys), second: portableNode(node.second, keys) };
}

/** The snapshot with backup keys instead of row ids, checked against the backup's own records. */
export function toPortable(snapshot: WorkspaceSnapshot, keys: BackupKeys): Json {
  const { resourceId, activeNote, tabs, ...rest } = snapshot;
  const out: Json = {
    ...rest,
    primary: portablePosition(snapshot.primary as (SnapshotPosition & Json) | null, keys),
    secondary: portablePosition(snapshot.secondary as (SnapshotPosition & Json) | null, keys),
    resourceKey: resourceId !== null && keys.resources.has(resourceKey(resourceId)) ? resourceKey(resourceId) : null,
  };
  if (activeNote) {
    const key = activeNote.id !== null && keys.notes.has(noteKey(activeNote.id)) ? noteKey(activeNote.id) : null;
    if (key || keys.drafts.has(activeNote.key)) out.activeNote = { key: activeNote.key, noteKey: key, presentation: activeNote.presentation };
    else out.activeNote = null;
  } else out.activeNote = null;
  if (tabs) {
    out.tabs = {
      ...tabs,
      root: portableNode(tabs.root, keys),
      closed: tabs.closed.map((tab) => ({ ...tab, item: portableItem(tab.item, keys) })),
    };
  }
  return out;
}

// ---- Reading ----

export type Checked<T> = { ok: true; value: T } | { ok: false; message: string };

const fail = (message: string): { ok: false; message: string } => ({ ok: false, message });

export interface ReadOptions {
  /** The backup's format version. */
  version: number;
  keys: BackupKeys;
  /** The check made before a restore: every key must be in the backup. */
  strict: boolean;
}

/** A portable item turned into a local one with stand-in ids, so that the local rules can check it. */
function localItem(item: Json): Json {
  const stand = (position: unknown) => (isPlainObject(position) ? { ...position, translationId: 1, translationKey: undefined } : position);
  switch (item.kind) {
    case "bible":
    case "study":
      return { ...item, position: stand(item.position) };
    case "resource":
      return { ...item, resourceId: item.resourceKey === null || item.resourceKey === undefined ? null : 1, resourceKey: undefined };
    case "note":
      return { ...item, noteId: item.noteKey === null || item.noteKey === undefined ? null : 1, noteKey: undefined };
    default:
      return item;
  }
}

function checkKeys(item: Json, keys: BackupKeys): string | null {
  const position = item.position;
  if ((item.kind === "bible" || item.kind === "study") && isPlainObject(position) && !keys.translations.has(String(position.translationKey)))
    return "A workspace tab refers to a missing Bible.";
  if (item.kind === "resource" && typeof item.resourceKey === "string" && !keys.resources.has(item.resourceKey)) return "A workspace tab refers to a missing resource.";
  if (item.kind === "note") {
    const hasNote = typeof item.noteKey === "string" && keys.notes.has(item.noteKey);
    const hasDraft = typeof item.draftKey === "string" && keys.drafts.has(item.draftKey);
    if (typeof item.noteKey === "string" && !hasNote) return "A workspace tab refers to a missing note or draft.";
    if (item.unavailable !== true && !hasNote && !hasDraft) return "A workspace tab refers to a missing note or draft.";
  }
  return null;
}

function hasVideos(node: unknown): boolean {
  if (!isPlainObject(node)) return false;
  if (node.kind === "pane") return Array.isArray(node.tabs) && node.tabs.some((tab) => isPlainObject(tab) && isPlainObject(tab.item) && tab.item.kind === "videos");
  return hasVideos(node.first) || hasVideos(node.second);
}

/** Checks a backup's tab layout; answers it in local form with stand-in ids (kept for mapping). */
function checkTabs(tabs: unknown, options: ReadOptions): Checked<Json> {
  if (!isPlainObject(tabs)) return fail("This backup has an invalid tab workspace.");
  const tabMessage = "This backup has an invalid workspace tab.";
  const checkTab = (tab: unknown): string | null => {
    if (!isPlainObject(tab) || !isPlainObject(tab.item)) return tabMessage;
    return options.strict ? checkKeys(tab.item, options.keys) : null;
  };
  if (!Array.isArray(tabs.closed) || tabs.closed.length > MAX_CLOSED) return fail(tabMessage);
  for (const tab of tabs.closed) {
    const message = checkTab(tab);
    if (message) return fail(message);
  }
  const walk = (node: unknown, level: number): string | null => {
    if (!isPlainObject(node) || level > MAX_DEPTH || (node.kind !== "pane" && node.kind !== "split")) return "This backup has an invalid pane layout.";
    if (node.kind === "pane") {
      if (!Array.isArray(node.tabs) || node.tabs.length > MAX_TABS) return "This backup has invalid workspace tabs.";
      for (const tab of node.tabs) {
        const message = checkTab(tab);
        if (message) return message;
      }
      return null;
    }
    return walk(node.first, level + 1) ?? walk(node.second, level + 1);
  };
  const message = walk(tabs.root, 0);
  if (message) return fail(message);
  const localNode = (node: Json): Json =>
    node.kind === "pane"
      ? { ...node, tabs: (node.tabs as Json[]).map((tab) => ({ ...tab, item: localItem(tab.item as Json) })) }
      : { ...node, first: localNode(node.first as Json), second: localNode(node.second as Json) };
  const local = { ...tabs, root: localNode(tabs.root as Json), closed: (tabs.closed as Json[]).map((tab) => ({ ...tab, item: localItem(tab.item as Json) })) };
  if (!readLayout(JSON.parse(JSON.stringify(local)))) return fail("This backup has an invalid tab workspace.");
  return { ok: true, value: tabs };
}

const isFraction = (value: unknown) => typeof value === "number" && Number.isFinite(value) && value >= 0 && value <= 1;

/** Checks a workspace snapshot of a backup (still in portable form). */
export function checkPortableSnapshot(value: unknown, options: ReadOptions): Checked<Json> {
  const invalid = "This backup has an invalid workspace.";
  if (!isPlainObject(value)) return fail(invalid);
  if (options.version < 8 && value.tabs !== undefined && isPlainObject(value.tabs)) {
    const closed = Array.isArray(value.tabs.closed) ? value.tabs.closed : [];
    if (hasVideos(value.tabs.root) || closed.some((tab) => isPlainObject(tab) && isPlainObject(tab.item) && tab.item.kind === "videos"))
      return fail("Video tabs require backup version 8.");
  }
  if (value.direction !== undefined && value.direction !== "auto" && value.direction !== "horizontal" && value.direction !== "vertical")
    return fail("This workspace has an invalid split direction.");
  for (const flag of ["open", "linked", "syncScrolling"]) if (value[flag] !== undefined && typeof value[flag] !== "boolean") return fail(invalid);
  if (value.width !== undefined && !(typeof value.width === "number" && Number.isFinite(value.width) && value.width >= 30 && value.width <= 70)) return fail(invalid);
  if (value.scroll !== undefined) {
    if (!isPlainObject(value.scroll)) return fail(invalid);
    for (const part of ["primary", "secondary", "resource"]) if (value.scroll[part] !== undefined && !isFraction(value.scroll[part])) return fail(invalid);
  }
  const shape = readSnapshot({ ...value, primary: null, secondary: null, tabs: undefined, activeNote: null });
  if (!shape) return fail(invalid);
  if (value.resourceSection !== undefined && !(Number.isInteger(value.resourceSection) && (value.resourceSection as number) >= 0 && (value.resourceSection as number) <= 9999))
    return fail("This workspace has an invalid resource page.");
  for (const side of ["primary", "secondary"]) {
    const position = value[side];
    if (position === null || position === undefined) continue;
    if (!isPlainObject(position) || typeof position.translationKey !== "string" || !options.keys.translations.has(position.translationKey))
      return fail("This workspace has an invalid Bible passage.");
    if (!readSnapshot({ version: 1, pane: "Bible", primary: { ...position, translationId: 1 } })?.primary) return fail("This workspace has an invalid Bible passage.");
  }
  if (value.resourceKey !== undefined && value.resourceKey !== null && !(typeof value.resourceKey === "string" && options.keys.resources.has(value.resourceKey)))
    return fail("This workspace refers to a missing resource.");
  const note = value.activeNote;
  if (note !== undefined && note !== null) {
    const missing = "This workspace refers to a missing note or draft.";
    if (!isPlainObject(note) || typeof note.key !== "string" || note.key.length === 0 || note.key.length > 100) return fail(missing);
    if (note.presentation !== "sheet" && note.presentation !== "split") return fail(missing);
    if (note.noteKey !== null && note.noteKey !== undefined && !(typeof note.noteKey === "string" && options.keys.notes.has(note.noteKey))) return fail(missing);
    if ((note.noteKey === null || note.noteKey === undefined) && !options.keys.drafts.has(note.key)) return fail(missing);
  }
  if (value.tabs !== undefined) {
    const tabs = checkTabs(value.tabs, options);
    if (!tabs.ok) return tabs;
  }
  return { ok: true, value };
}

// ---- Mapping back to local ids ----

function mapPosition(position: unknown, maps: RestoreMaps): Json | null {
  if (!isPlainObject(position) || typeof position.translationKey !== "string") return null;
  const id = maps.translations.get(position.translationKey);
  if (id === undefined) return null;
  const { translationKey: _key, ...rest } = position;
  void _key;
  return { translationId: id, ...rest };
}

function mapItem(item: Json, maps: RestoreMaps): Json {
  const unavailable = (missing: boolean) => (missing || item.unavailable === true ? { unavailable: true } : {});
  switch (item.kind) {
    case "bible":
    case "study": {
      const position = mapPosition(item.position, maps);
      return { ...item, position, ...unavailable(item.position !== null && item.position !== undefined && position === null) };
    }
    case "resource": {
      const id = typeof item.resourceKey === "string" ? maps.resources.get(item.resourceKey) : undefined;
      const { resourceKey: key, ...rest } = item;
      return { ...rest, resourceId: id ?? null, ...unavailable(typeof key === "string" && id === undefined) };
    }
    case "note": {
      const id = typeof item.noteKey === "string" ? maps.notes.get(item.noteKey) : undefined;
      const draftKey = maps.drafts.get(String(item.draftKey)) ?? item.draftKey;
      return { kind: "note", noteId: id ?? null, draftKey, ...unavailable(id === undefined && !maps.drafts.has(String(item.draftKey))) };
    }
    default:
      return item;
  }
}

/** A checked portable snapshot with the restore's new local ids, read with the local rules. */
export function fromPortable(value: Json, maps: RestoreMaps, backupId: string): WorkspaceSnapshot | null {
  const mapNode = (node: Json): Json =>
    node.kind === "pane"
      ? { ...node, tabs: (node.tabs as Json[]).map((tab) => ({ ...tab, item: mapItem(tab.item as Json, maps) })) }
      : { ...node, first: mapNode(node.first as Json), second: mapNode(node.second as Json) };
  const { resourceKey: key, activeNote, tabs, ...rest } = value;
  const local: Json = {
    ...rest,
    primary: mapPosition(value.primary, maps),
    secondary: mapPosition(value.secondary, maps),
    resourceId: typeof key === "string" ? (maps.resources.get(key) ?? null) : null,
    activeNote: null,
  };
  if (isPlainObject(activeNote)) {
    const noteId = typeof activeNote.noteKey === "string" ? (maps.notes.get(activeNote.noteKey) ?? null) : null;
    const draft = maps.drafts.get(String(activeNote.key));
    local.activeNote = { key: draft ?? `restored-note-${backupId}-${noteId ?? "none"}`, id: noteId, presentation: activeNote.presentation };
  }
  if (isPlainObject(tabs)) local.tabs = { ...tabs, root: mapNode(tabs.root as Json), closed: (tabs.closed as Json[]).map((tab) => ({ ...tab, item: mapItem(tab.item as Json, maps) })) };
  return readSnapshot(local);
}

/** The backup's saved workspaces (and its last one, when asked), named for the import. */
export function restoredLayouts(
  workspaces: { saved: ReadonlyArray<{ name: string; snapshot: Json }>; last: Json | null },
  includeLast: boolean,
  maps: RestoreMaps,
  backupId: string,
): SavedWorkspace[] {
  const list = [...workspaces.saved, ...(includeLast && workspaces.last ? [{ name: "Last session from backup", snapshot: workspaces.last }] : [])];
  const out: SavedWorkspace[] = [];
  list.forEach((entry, index) => {
    const snapshot = fromPortable(entry.snapshot, maps, backupId);
    if (snapshot) out.push({ id: `restored-${backupId}-${index}`, name: entry.name.trim().slice(0, 80), snapshot });
  });
  return out;
}
