// The sections of the Settings screen that act on what this version has, and the choice lists
// their controls offer. A section name asked for that is not here opens the first section.

import { START_PAGES, type AppPreferences } from "../preferences/appPreferences";
import { isBuilt } from "../shell/routes";

export const settingsSections = ["Appearance", "Language", "Reading", "Start page", "Privacy & data", "Help & feedback", "Reset"] as const;
export type SettingsSection = (typeof settingsSections)[number];

export function settingsSection(name: string | null | undefined): SettingsSection {
  return (settingsSections as readonly string[]).includes(name ?? "") ? (name as SettingsSection) : "Appearance";
}

export const languageChoices: ReadonlyArray<{ value: AppPreferences["uiLanguage"]; label: string }> = [
  { value: "en", label: "English" },
  { value: "am", label: "አማርኛ (Amharic)" },
];

export const dateLocaleChoices: ReadonlyArray<{ value: AppPreferences["dateLocale"]; label: string }> = [
  { value: "system", label: "System" },
  { value: "en", label: "English" },
  { value: "am", label: "Amharic" },
];

export const bibleLanguageChoices: ReadonlyArray<{ value: AppPreferences["bibleLanguage"]; label: string }> = [
  { value: "any", label: "Any language" },
  { value: "en", label: "English" },
  { value: "am", label: "Amharic" },
];

/** Start pages this build has screens for. */
export const startPageChoices: ReadonlyArray<AppPreferences["startPage"]> = START_PAGES.filter((page) => isBuilt(page));
