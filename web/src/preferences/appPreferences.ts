// The app preferences record: defaults, validation of stored values, loading (with the two legacy
// keys) and saving. Invalid fields fall back to their defaults silently.

import { audioEditions } from "../native/contentCatalog";
import { isPlainObject, readStorage, storageKeys, writeStorage } from "./storage";

export const PLAYBACK_RATES = [0.5, 0.75, 1, 1.25, 1.5, 2] as const;
export const START_PAGES = ["Home", "Bible", "Daily", "Plans"] as const;
export type StartPage = (typeof START_PAGES)[number];
export type UiLanguage = "en" | "am";

export interface AppPreferences {
  uiLanguage: UiLanguage;
  videoLanguage: null | "en" | "am" | "all";
  setupComplete: boolean;
  autoCheckUpdates: boolean;
  audioPlayerLayout: "minimal" | "expanded";
  audioLyrics: boolean;
  animateAudioGradient: boolean;
  autoNextChapter: boolean;
  startPage: StartPage;
  resumeWorkspace: boolean;
  defaultBible: string | null;
  commentaryByBible: Record<string, string>;
  pdfNavigation: "continuous" | "single";
  showPdfHighlights: boolean;
  bibleLanguage: "any" | "en" | "am";
  dateLocale: "system" | "en" | "am";
  homeDaily: boolean;
  homePlans: boolean;
  homeStudy: boolean;
  homeRecent: boolean;
  homeHighlights: boolean;
  recordHistory: boolean;
  reduceMotion: boolean;
  autoplay: boolean;
  followAudio: boolean;
  playbackRate: number;
  audioEdition: string;
  volume: number;
  reminder: boolean;
  reminderTime: string;
}

export const defaultAppPreferences: Readonly<AppPreferences> = Object.freeze({
  uiLanguage: "en",
  videoLanguage: null,
  setupComplete: false,
  autoCheckUpdates: true,
  audioPlayerLayout: "minimal",
  audioLyrics: false,
  animateAudioGradient: true,
  autoNextChapter: true,
  startPage: "Home",
  resumeWorkspace: true,
  defaultBible: "en/BSB",
  commentaryByBible: {},
  pdfNavigation: "continuous",
  showPdfHighlights: true,
  bibleLanguage: "en",
  dateLocale: "system",
  homeDaily: true,
  homePlans: true,
  homeStudy: false,
  homeRecent: true,
  homeHighlights: true,
  recordHistory: true,
  reduceMotion: false,
  autoplay: true,
  followAudio: true,
  playbackRate: 1,
  // None until the user picks one: the first edition this build can play is used.
  audioEdition: "",
  volume: 0.8,
  reminder: false,
  reminderTime: "08:00",
});

const booleanFields = [
  "setupComplete",
  "autoCheckUpdates",
  "audioLyrics",
  "animateAudioGradient",
  "autoNextChapter",
  "resumeWorkspace",
  "showPdfHighlights",
  "homeDaily",
  "homePlans",
  "homeStudy",
  "homeRecent",
  "homeHighlights",
  "recordHistory",
  "reduceMotion",
  "autoplay",
  "followAudio",
  "reminder",
] as const satisfies ReadonlyArray<keyof AppPreferences>;

function isCommentaryChoice(value: unknown): boolean {
  return value === "all" || (typeof value === "string" && /^[0-9a-f]{64}$/.test(value));
}

/** Starts from the defaults and takes each field of the input only when it is accepted. */
export function validateAppPreferences(input: unknown): AppPreferences {
  const result: AppPreferences = { ...defaultAppPreferences, commentaryByBible: {} };
  if (!isPlainObject(input)) return result;
  const value = input;
  if (value.uiLanguage === "am") result.uiLanguage = "am";
  if (value.videoLanguage === "en" || value.videoLanguage === "am" || value.videoLanguage === "all") {
    result.videoLanguage = value.videoLanguage;
  }
  for (const field of booleanFields) {
    if (typeof value[field] === "boolean") result[field] = value[field] as boolean;
  }
  if (value.audioPlayerLayout === "expanded") result.audioPlayerLayout = "expanded";
  if (START_PAGES.includes(value.startPage as StartPage)) result.startPage = value.startPage as StartPage;
  if (value.defaultBible === null) result.defaultBible = null;
  else if (typeof value.defaultBible === "string" && [...value.defaultBible].length <= 120) result.defaultBible = value.defaultBible;
  if (isPlainObject(value.commentaryByBible)) {
    const entries = Object.entries(value.commentaryByBible);
    if (entries.every(([key, choice]) => key.includes("/") && isCommentaryChoice(choice))) {
      result.commentaryByBible = Object.fromEntries(entries) as Record<string, string>;
    }
  }
  if (value.pdfNavigation === "single") result.pdfNavigation = "single";
  if (value.bibleLanguage === "any" || value.bibleLanguage === "en" || value.bibleLanguage === "am") {
    result.bibleLanguage = value.bibleLanguage;
  }
  if (value.dateLocale === "en" || value.dateLocale === "am") result.dateLocale = value.dateLocale;
  if (typeof value.playbackRate === "number" && (PLAYBACK_RATES as readonly number[]).includes(value.playbackRate)) {
    result.playbackRate = value.playbackRate;
  }
  if (typeof value.audioEdition === "string" && audioEditions().some((edition) => edition.id === value.audioEdition)) {
    result.audioEdition = value.audioEdition;
  }
  if (typeof value.volume === "number" && Number.isFinite(value.volume)) result.volume = Math.min(1, Math.max(0, value.volume));
  if (typeof value.reminderTime === "string" && /^(?:[01]\d|2[0-3]):[0-5]\d$/.test(value.reminderTime)) {
    result.reminderTime = value.reminderTime;
  }
  return result;
}

/** The stored record, else one made from the two legacy keys; unreadable text gives the defaults. */
export function loadAppPreferences(): AppPreferences {
  const stored = readStorage(storageKeys.appPreferences);
  if (stored !== null) {
    try {
      return validateAppPreferences(JSON.parse(stored));
    } catch {
      return validateAppPreferences(undefined);
    }
  }
  const speed = Number(readStorage(storageKeys.playbackSpeed));
  return validateAppPreferences({
    playbackRate: speed || 1,
    audioEdition: readStorage(storageKeys.audioEdition) ?? "",
  });
}

/** Writes the record and its two companion keys; false when any write failed. */
export function saveAppPreferences(preferences: AppPreferences): boolean {
  const record = writeStorage(storageKeys.appPreferences, JSON.stringify(preferences));
  const speed = writeStorage(storageKeys.playbackSpeed, String(preferences.playbackRate));
  const edition = writeStorage(storageKeys.audioEdition, preferences.audioEdition);
  return record && speed && edition;
}

/** The document attributes that follow the preferences. */
export function applyAppPreferences(preferences: AppPreferences, element: HTMLElement = document.documentElement): void {
  element.lang = preferences.uiLanguage;
  element.dataset.reducedMotion = preferences.reduceMotion ? "true" : "false";
}

/** "system" means the device's locale: no locale is passed to the date formatter. */
export function dateLocaleOf(preferences: Pick<AppPreferences, "dateLocale">): string | undefined {
  return preferences.dateLocale === "system" ? undefined : preferences.dateLocale;
}

/** Bible key of a translation: language, "/", abbreviation. */
export function bibleKey(translation: { language: string; abbreviation: string }): string {
  return `${translation.language}/${translation.abbreviation}`;
}

/** The first translation whose Bible key equals defaultBible (ignoring case), else the first of
 * the preferred Bible language, else the first translation. */
export function defaultTranslation<T extends { language: string; abbreviation: string }>(
  translations: readonly T[],
  preferences: Pick<AppPreferences, "defaultBible" | "bibleLanguage">,
): T | undefined {
  const wanted = preferences.defaultBible?.toLowerCase();
  return (
    (wanted ? translations.find((translation) => bibleKey(translation).toLowerCase() === wanted) : undefined) ??
    translations.find((translation) => translation.language === preferences.bibleLanguage) ??
    translations[0]
  );
}
