// Reading typography and display preferences: normalisation and the document variables they set.
// The reader and the reading-settings screens edit them through ReadingPreferencesProvider.

import { isPlainObject } from "./storage";

export const readingFonts = [
  { value: "serif", label: "Classic serif", family: 'ui-serif, Georgia, Cambria, "Times New Roman", Times, serif' },
  { value: "eb-garamond", label: "EB Garamond", family: '"EB Garamond Variable", serif' },
  { value: "gentium-plus", label: "Gentium Plus", family: '"Gentium Plus", serif' },
  { value: "literata", label: "Literata", family: '"Literata Variable", serif' },
  { value: "inter", label: "Inter", family: '"Inter Variable", sans-serif' },
  { value: "space-grotesk", label: "Space Grotesk", family: '"Space Grotesk Variable", sans-serif' },
] as const;

export const amharicFonts = [
  { value: "noto-sans-ethiopic", label: "Noto Sans Ethiopic", family: '"Noto Sans Ethiopic", sans-serif' },
  { value: "noto-serif-ethiopic", label: "Noto Serif Ethiopic", family: '"Noto Serif Ethiopic Variable", serif' },
  { value: "abyssinica-sil", label: "Abyssinica SIL", family: '"Abyssinica SIL", serif' },
] as const;

export const readingWidths = { narrow: "38rem", comfortable: "48rem", wide: "60rem" } as const;

export type ReadingFont = (typeof readingFonts)[number]["value"];
export type AmharicFont = (typeof amharicFonts)[number]["value"];

export interface ReadingPreferences {
  font: ReadingFont;
  amharicFont: AmharicFont;
  fontStyle: "regular" | "bold" | "italic";
  fontSize: number;
  lineHeight: number;
  paragraphSpacing: number;
  width: keyof typeof readingWidths;
  alignment: "start" | "justify";
  mode: "reading" | "study";
  verseNumbers: boolean;
  headings: boolean;
  redLetter: boolean;
  footnotes: boolean;
  noteMarkers: boolean;
  showHighlights: boolean;
}

export const defaultReadingPreferences: Readonly<ReadingPreferences> = Object.freeze({
  font: "serif",
  amharicFont: "noto-sans-ethiopic",
  fontStyle: "regular",
  fontSize: 20,
  lineHeight: 1.9,
  paragraphSpacing: 0.8,
  width: "comfortable",
  alignment: "start",
  mode: "reading",
  verseNumbers: true,
  headings: true,
  redLetter: true,
  footnotes: true,
  noteMarkers: true,
  showHighlights: true,
});

const switches = ["verseNumbers", "headings", "redLetter", "footnotes", "noteMarkers", "showHighlights"] as const;

function clampNumber(value: unknown, min: number, max: number, round: (n: number) => number, fallback: number): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, round(value)));
}

const oneDecimal = (n: number) => Math.round(n * 10) / 10;

export function normalizeReadingPreferences(input: unknown): ReadingPreferences {
  const result: ReadingPreferences = { ...defaultReadingPreferences };
  if (!isPlainObject(input)) return result;
  if (readingFonts.some((font) => font.value === input.font)) result.font = input.font as ReadingFont;
  if (amharicFonts.some((font) => font.value === input.amharicFont)) result.amharicFont = input.amharicFont as AmharicFont;
  if (input.fontStyle === "bold" || input.fontStyle === "italic" || input.fontStyle === "regular") result.fontStyle = input.fontStyle;
  result.fontSize = clampNumber(input.fontSize, 16, 36, Math.round, defaultReadingPreferences.fontSize);
  result.lineHeight = clampNumber(input.lineHeight, 1.4, 2.4, oneDecimal, defaultReadingPreferences.lineHeight);
  result.paragraphSpacing = clampNumber(input.paragraphSpacing, 0.3, 1.5, oneDecimal, defaultReadingPreferences.paragraphSpacing);
  if (typeof input.width === "string" && input.width in readingWidths) result.width = input.width as ReadingPreferences["width"];
  result.alignment = input.alignment === "justify" ? "justify" : "start";
  result.mode = input.mode === "study" ? "study" : "reading";
  for (const field of switches) if (typeof input[field] === "boolean") result[field] = input[field] as boolean;
  return result;
}

/** The custom properties the chapter text reads. */
export function applyReadingPreferences(preferences: ReadingPreferences, element: HTMLElement = document.documentElement): void {
  const font = readingFonts.find((entry) => entry.value === preferences.font)!;
  const amharic = amharicFonts.find((entry) => entry.value === preferences.amharicFont)!;
  const style = element.style;
  style.setProperty("--reading-font-family", font.family);
  style.setProperty("--reading-amharic-font-family", amharic.family);
  style.setProperty("--reading-ethiopic-subset", `"${amharic.label} subset"`);
  style.setProperty("--reading-font-weight", preferences.fontStyle === "bold" ? "700" : "400");
  style.setProperty("--reading-font-style", preferences.fontStyle === "italic" ? "italic" : "normal");
  style.setProperty("--reading-font-size", `${preferences.fontSize}px`);
  style.setProperty("--reading-line-height", String(preferences.lineHeight));
  style.setProperty("--reading-paragraph-spacing", `${preferences.paragraphSpacing}em`);
  style.setProperty("--reading-width", readingWidths[preferences.width]);
  style.setProperty("--reading-alignment", preferences.alignment);
}
