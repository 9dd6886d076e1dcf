// The last reading or listening activity: what Home offers to continue and what a study backup
// carries. A value that breaks any rule is treated as absent.

import { useSyncExternalStore } from "react";
import type { SavedPassage } from "../native/types";
import { isPlainObject, readStoredJson, storageKeys, writeStorage } from "./storage";

export type LastActivity =
  | { kind: "reading"; name: string; at: number; passage: SavedPassage }
  | {
      kind: "audio";
      name: string;
      at: number;
      passage: SavedPassage | null;
      sourceId: string;
      seconds: number;
      completed: boolean;
    };

const isText = (value: unknown): value is string => typeof value === "string";

function validPassage(value: unknown): SavedPassage | null {
  if (!isPlainObject(value)) return null;
  const { abbreviation, language, bookCode, bookName, chapter, verses } = value;
  if (!isText(abbreviation) || !isText(language) || !isText(bookCode) || !isText(bookName)) return null;
  if (typeof chapter !== "number" || !Number.isInteger(chapter) || chapter < 0 || chapter > 200) return null;
  if (!Array.isArray(verses) || verses.length > 200) return null;
  if (!verses.every((verse) => isText(verse) && [...verse].length <= 30)) return null;
  return { abbreviation, language, bookCode, bookName, chapter, verses: [...verses] };
}

export function validateLastActivity(value: unknown): LastActivity | null {
  if (!isPlainObject(value)) return null;
  const { kind, name, at } = value;
  if (kind !== "reading" && kind !== "audio") return null;
  if (!isText(name) || [...name].length > 300) return null;
  if (typeof at !== "number" || !Number.isFinite(at) || at < 0) return null;
  if (kind === "reading") {
    const passage = validPassage(value.passage);
    return passage ? { kind, name, at, passage } : null;
  }
  let passage: SavedPassage | null = null;
  if (value.passage !== null && value.passage !== undefined) {
    passage = validPassage(value.passage);
    if (!passage) return null;
  }
  const { sourceId, seconds } = value;
  if (!isText(sourceId) || !/^[A-Za-z0-9-]{1,100}$/.test(sourceId)) return null;
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds < 0 || seconds > 86_400) return null;
  return { kind, name, at, passage, sourceId, seconds, completed: value.completed === true };
}

let current: LastActivity | null | undefined;
const listeners = new Set<() => void>();

export function lastActivity(): LastActivity | null {
  if (current === undefined) current = validateLastActivity(readStoredJson(storageKeys.lastActivity));
  return current;
}

/** Validates, keeps and writes the activity; an invalid value is ignored. False when the write failed. */
export function rememberActivity(value: unknown): boolean {
  const activity = validateLastActivity(value);
  if (!activity) return true;
  current = activity;
  for (const listener of [...listeners]) listener();
  return writeStorage(storageKeys.lastActivity, JSON.stringify(activity));
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useLastActivity(): { activity: LastActivity | null; remember: (value: unknown) => boolean } {
  const activity = useSyncExternalStore(subscribe, lastActivity, lastActivity);
  return { activity, remember: rememberActivity };
}
