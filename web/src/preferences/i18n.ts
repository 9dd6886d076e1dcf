// Interface languages. Texts are written in English and looked up in the Amharic dictionary at
// display time; a missing key shows the English text; placeholders are filled after the lookup.

import { useCallback } from "react";
import { amharic } from "./dictionary/amharic";
import { useAppPreferences } from "./AppPreferencesProvider";
import type { UiLanguage } from "./appPreferences";

export function translate(text: string, language: UiLanguage, dictionary: Record<string, string> = amharic): string {
  if (language !== "am") return text;
  return Object.prototype.hasOwnProperty.call(dictionary, text) ? dictionary[text] : text;
}

/** Replaces each "{name}" by its value. */
/** A count written with the interface language's digit grouping ("100,000"). */
export function formatCount(value: number, language: UiLanguage): string {
  return new Intl.NumberFormat(language === "am" ? "am-ET" : "en-US").format(value);
}

export function fill(text: string, values: Record<string, string | number>): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) => (name in values ? String(values[name]) : whole));
}

/** A failure whose sentence is a dictionary key with placeholders, so that it can be shown in
 * the interface language; its message is the English sentence. */
export class SentenceError extends Error {
  constructor(
    readonly key: string,
    readonly values: Record<string, string | number>,
  ) {
    super(fill(key, values));
  }
}

/** The sentence of a failure in the interface language. */
export function shownError(error: unknown, t: (text: string) => string): string {
  if (error instanceof SentenceError) return fill(t(error.key), error.values);
  return t(error instanceof Error ? error.message : String(error));
}

export function useTranslation(): { language: UiLanguage; t: (text: string) => string } {
  const { uiLanguage } = useAppPreferences();
  const t = useCallback((text: string) => translate(text, uiLanguage), [uiLanguage]);
  return { language: uiLanguage, t };
}
