// The split view's two stored toggles, linked passages and synchronised scrolling: kept in local
// storage as "true" or "false", changed by the split view itself and by Settings, and told to
// whoever shows them so that both stay in step.

import { useSyncExternalStore } from "react";
import { readStorage, storageKeys, writeStorage } from "../preferences/storage";

export interface SplitViewFlags {
  linked: boolean;
  syncScrolling: boolean;
}

const listeners = new Set<() => void>();
let cached: SplitViewFlags = { linked: false, syncScrolling: false };

/** A stored flag, or null when none was ever stored (or it is not "true" or "false"). */
function stored(key: string): boolean | null {
  const text = readStorage(key);
  return text === "true" ? true : text === "false" ? false : null;
}

/** The flags as stored; null where nothing was stored yet. */
export function storedSplitViewFlags(): { linked: boolean | null; syncScrolling: boolean | null } {
  return { linked: stored(storageKeys.linkedPassages), syncScrolling: stored(storageKeys.syncScrolling) };
}

/** The flags, off where nothing was stored; the same object while they do not change. */
export function splitViewFlags(): SplitViewFlags {
  const flags = storedSplitViewFlags();
  const linked = flags.linked ?? false;
  const syncScrolling = flags.syncScrolling ?? false;
  if (cached.linked !== linked || cached.syncScrolling !== syncScrolling) cached = { linked, syncScrolling };
  return cached;
}

export function setSplitViewFlags(change: Partial<SplitViewFlags>): void {
  const written = storedSplitViewFlags();
  const before = splitViewFlags();
  const next = { ...before, ...change };
  if (next.linked !== written.linked) writeStorage(storageKeys.linkedPassages, String(next.linked));
  if (next.syncScrolling !== written.syncScrolling) writeStorage(storageKeys.syncScrolling, String(next.syncScrolling));
  if (splitViewFlags() === before) return;
  for (const listener of [...listeners]) listener();
}

export function subscribeSplitViewFlags(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useSplitViewFlags(): SplitViewFlags {
  return useSyncExternalStore(subscribeSplitViewFlags, splitViewFlags);
}
