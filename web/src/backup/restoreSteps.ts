// The steps of a study restore that live only in the interface: turning the backup's workspace
// layouts into local ones with the restore's key maps, writing the backup's settings so that a
// storage failure leaves the previous settings in place, and bringing back the last activity.

import { validateAppPreferences, type AppPreferences } from "../preferences/appPreferences";
import { validateLastActivity, type LastActivity } from "../preferences/lastActivity";
import { normalizeReadingPreferences, type ReadingPreferences } from "../preferences/readingPreferences";
import { isPlainObject, readStorage, storageKeys } from "../preferences/storage";
import { restoredLayouts, type RestoreMaps } from "../workspaces/portable";
import { MAX_SAVED, type SavedWorkspace } from "../workspaces/workspaceStore";
import type { StudyBackupArchive, StudyBackupSettings } from "./studyBackupFile";

/** The answer of the native preview and restore, as this screen reads it. */
export interface StudyRestoreSummary {
  notes: Record<string, number>;
  resources: Record<string, number>;
  commentaries: Record<string, number>;
  drafts: Record<string, string>;
  translations: Record<string, number | null>;
  addedNotes: number;
  addedNotebooks: number;
  addedResources: number;
  addedCommentaries: number;
  addedDrafts: number;
  addedHighlights: number;
  mergedHistory: number;
  addedReadingPositions: number;
  addedListeningPositions: number;
  listeningIds: Record<string, string>;
}

export const SETTINGS_KEPT_MESSAGE = "Settings could not be stored. Your previous settings were kept. Free some storage and retry.";
export const SETTINGS_LOST_MESSAGE = "Settings could not be stored or fully recovered. Use the saved recovery backup after freeing storage.";

const entries = <T>(value: Record<string, T> | undefined) => Object.entries(isPlainObject(value) ? value : {});

/** The restore's key maps; a translation the restore could not place (null) maps to nothing. */
export function restoreMaps(summary: StudyRestoreSummary): RestoreMaps {
  const numbers = (value: Record<string, number | null> | undefined) =>
    new Map(entries(value).filter((entry): entry is [string, number] => typeof entry[1] === "number"));
  return {
    translations: numbers(summary.translations),
    resources: numbers(summary.resources),
    notes: numbers(summary.notes),
    drafts: new Map(entries(summary.drafts).filter((entry): entry is [string, string] => typeof entry[1] === "string")),
  };
}

/** The backup's layouts in local form, ready for the saved-workspace import. */
export function backupLayouts(archive: StudyBackupArchive, includeLast: boolean, summary: StudyRestoreSummary): SavedWorkspace[] {
  const saved = archive.workspaces.saved.filter((entry) => isPlainObject(entry.snapshot)) as Array<{ name: string; snapshot: Record<string, unknown> }>;
  const last = isPlainObject(archive.workspaces.last) ? archive.workspaces.last : null;
  return restoredLayouts({ saved, last }, includeLast, restoreMaps(summary), archive.backupId);
}

const sameKey = (entry: SavedWorkspace) => `${entry.name}\u0000${JSON.stringify(entry.snapshot)}`;

/** The layouts an import would add: those not saved already under the same id, nor with the same
 * name and snapshot. */
export function newLayouts(layouts: readonly SavedWorkspace[], saved: readonly SavedWorkspace[]): SavedWorkspace[] {
  const ids = new Set(saved.map((entry) => entry.id));
  const same = new Set(saved.map(sameKey));
  return layouts.filter((entry) => !ids.has(entry.id) && !same.has(sameKey(entry)));
}

/** True when importing the layouts would pass the saved-workspace limit. */
export function exceedsLayoutLimit(layouts: readonly SavedWorkspace[], saved: readonly SavedWorkspace[]): boolean {
  return saved.length + newLayouts(layouts, saved).length > MAX_SAVED;
}

/** The settings a backup brings, in the form the providers take. */
export interface AppliedSettings {
  app: AppPreferences;
  reading: ReadingPreferences;
  theme: string;
}

function put(key: string, value: string | null) {
  if (value === null) window.localStorage.removeItem(key);
  else window.localStorage.setItem(key, value);
}

/** Writes the backup's settings into local storage, every key or none: on a failed write each
 * key written so far gets its previous value back (or is removed when it had none). Throws the
 * sentence the user sees. */
export function storeBackupSettings(settings: StudyBackupSettings): AppliedSettings {
  const app = validateAppPreferences(settings.app);
  const reading = normalizeReadingPreferences(settings.reading);
  const writes: Array<[string, string]> = [
    [storageKeys.appPreferences, JSON.stringify(app)],
    [storageKeys.readingPreferences, JSON.stringify(reading)],
    [storageKeys.theme, settings.theme],
    [storageKeys.playbackSpeed, String(app.playbackRate)],
    [storageKeys.audioEdition, app.audioEdition],
  ];
  const previous: Array<[string, string | null]> = [];
  try {
    for (const [key, value] of writes) {
      previous.push([key, readStorage(key)]);
      window.localStorage.setItem(key, value);
    }
  } catch {
    try {
      for (const [key, value] of previous.reverse()) put(key, value);
    } catch {
      throw new Error(SETTINGS_LOST_MESSAGE);
    }
    throw new Error(SETTINGS_KEPT_MESSAGE);
  }
  return { app, reading, theme: settings.theme };
}

/** The backup's last activity with a listening source moved to its restored id and position;
 * null when the backup has none. */
export function restoredActivity(archive: StudyBackupArchive, summary: StudyRestoreSummary): LastActivity | null {
  const activity = archive.lastActivity;
  if (!activity) return null;
  if (activity.kind !== "audio") return activity;
  const reading = isPlainObject(archive.data.reading) ? archive.data.reading : {};
  const listening = Array.isArray(reading.listening) ? reading.listening : [];
  const record = listening.find((entry): entry is Record<string, unknown> => isPlainObject(entry) && entry.id === activity.sourceId);
  const mapped = entries(summary.listeningIds).find(([key]) => key === activity.sourceId)?.[1];
  return validateLastActivity({
    ...activity,
    sourceId: typeof mapped === "string" ? mapped : activity.sourceId,
    seconds: record && typeof record.position === "number" ? record.position : activity.seconds,
  }) ?? activity;
}

// The host's answers to a study restore, for the bridge's table of answers.
declare module "../native/commandAnswers" {
  interface CommandAnswers {
    preview_study_restore: StudyRestoreSummary;
    restore_study: StudyRestoreSummary;
  }
}
