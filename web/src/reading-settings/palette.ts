// The highlight palette: the five built-in colours, the custom colour token
// "custom:<rrggbb>:<opacity>:<name>" and the presets kept in local storage (newest first).

import type { HighlightEntry } from "../native/types";
import { readStorage, storageKeys, writeStorage } from "../preferences/storage";

export interface PaletteEntry {
  value: string;
  name: string;
  hex: string;
  opacity: number;
}

export const builtInColors: readonly PaletteEntry[] = [
  { value: "yellow", name: "Yellow", hex: "#fffe00", opacity: 48 },
  { value: "green", name: "Green", hex: "#5dff79", opacity: 48 },
  { value: "blue", name: "Blue", hex: "#00d6ff", opacity: 48 },
  { value: "orange", name: "Orange", hex: "#ffc66f", opacity: 48 },
  { value: "pink", name: "Pink", hex: "#ff95ef", opacity: 48 },
];

export const colorSuggestions: ReadonlyArray<{ name: string; hex: string }> = [
  { name: "Gray", hex: "#dbe0e7" },
  { name: "Red", hex: "#ffa5a5" },
  { name: "Pink", hex: "#f8a0d6" },
  { name: "Purple", hex: "#e3a2f5" },
  { name: "Lavender", hex: "#bdb4fa" },
  { name: "Blue", hex: "#99d3f8" },
  { name: "Teal", hex: "#8de4dc" },
  { name: "Green", hex: "#a7e29c" },
  { name: "Orange", hex: "#f5c397" },
];

export const PALETTE_EVENT = "eluvora-highlight-palette-change";
const tokenPattern = /^custom:([0-9a-f]{6}):(100|[1-9][0-9]?):([^\p{Cc}]*)$/su;
const encoder = new TextEncoder();

/** A custom token as a palette entry, or null when it breaks any rule. */
export function readCustomToken(token: string): PaletteEntry | null {
  const found = tokenPattern.exec(token);
  if (!found) return null;
  const name = found[3];
  if (name.trim() === "" || encoder.encode(name).length > 240) return null;
  return { value: token, name, hex: `#${found[1]}`, opacity: Number(found[2]) };
}

export function resolve(token: string | null | undefined): PaletteEntry | null {
  if (!token) return null;
  return builtInColors.find((entry) => entry.value === token) ?? readCustomToken(token);
}

/** The colour with its opacity as an alpha byte: "#rrggbbaa"; null for a token that is no colour. */
export function cssColor(token: string | null | undefined): string | null {
  const entry = resolve(token);
  if (!entry) return null;
  return entry.hex + Math.round((entry.opacity * 255) / 100).toString(16).padStart(2, "0");
}

export function buildToken(name: string, hex: string, opacity: number): string {
  return `custom:${hex.replace(/^#/, "").toLowerCase()}:${opacity}:${name.trim()}`;
}

function readPresets(text: string | null): PaletteEntry[] {
  if (text === null) return [];
  try {
    const stored: unknown = JSON.parse(text);
    if (!Array.isArray(stored)) return [];
    const entries: PaletteEntry[] = [];
    for (const item of stored) {
      if (typeof item !== "string" || !item.startsWith("custom:")) continue;
      const entry = readCustomToken(item);
      if (entry) entries.push(entry);
    }
    return entries;
  } catch {
    return [];
  }
}

let cachedText: string | null | undefined;
let cachedPalette: PaletteEntry[] = [...builtInColors];

/** The built-in colours followed by the stored presets; recomputed only when the stored text changed. */
export function palette(): PaletteEntry[] {
  const text = readStorage(storageKeys.highlightPalette);
  if (text !== cachedText) {
    cachedText = text;
    cachedPalette = [...builtInColors, ...readPresets(text)];
  }
  return cachedPalette;
}

/** Stores a readable custom token in front, replacing presets of the same name. Throws when the
 * token is not a custom colour or storage fails. */
export function savePreset(token: string): void {
  const entry = readCustomToken(token);
  if (!entry) throw new Error("Choose one of the available highlight colors.");
  let stored: unknown;
  try {
    stored = JSON.parse(readStorage(storageKeys.highlightPalette) ?? "[]");
  } catch {
    stored = [];
  }
  const rest = (Array.isArray(stored) ? stored : []).filter(
    (item): item is string => typeof item === "string" && readCustomToken(item)?.name !== entry.name,
  );
  if (!writeStorage(storageKeys.highlightPalette, JSON.stringify([token, ...rest]))) {
    throw new Error("The highlight preset could not be saved.");
  }
  window.dispatchEvent(new Event(PALETTE_EVENT));
}

/** Tells the listener when this window or another one changed the presets. */
export function subscribePalette(listener: () => void): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key === null || event.key === storageKeys.highlightPalette) listener();
  };
  window.addEventListener(PALETTE_EVENT, listener);
  window.addEventListener("storage", onStorage);
  return () => {
    window.removeEventListener(PALETTE_EVENT, listener);
    window.removeEventListener("storage", onStorage);
  };
}

// NFKC leaves ASCII text as it is; skipping it there makes a large list's search texts many
// times quicker to build.
const ascii = /^[\x00-\x7f]*$/;
const normalize = (text: string) => (ascii.test(text) ? text : text.normalize("NFKC")).toLowerCase();

// Each entry's searchable text is made once: the store keeps unchanged entries as the same
// objects, so a keystroke over a large list only compares.
const searchTexts = new WeakMap<HighlightEntry, string>();

function searchText(entry: HighlightEntry): string {
  let text = searchTexts.get(entry);
  if (text === undefined) {
    text = normalize(
      `${entry.bookName} ${entry.bookCode} ${entry.chapter}:${entry.verse} ${entry.text} ${entry.abbreviation} ${entry.language} ${resolve(entry.color)?.name ?? ""}`,
    );
    searchTexts.set(entry, text);
  }
  return text;
}

/** Makes the search texts of the list ahead of the first search, a slice per task so that the
 * page stays responsive; the returned function stops it. */
export function prepareHighlightSearch(list: readonly HighlightEntry[], slice = 5000): () => void {
  let at = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const step = () => {
    const end = Math.min(at + slice, list.length);
    for (; at < end; at += 1) searchText(list[at]);
    if (at < list.length) timer = setTimeout(step, 0);
  };
  timer = setTimeout(step, 0);
  return () => clearTimeout(timer);
}

/** The highlights page's filter: colour, translation and every word of the query. Without any
 * filter the list itself is answered. */
export function filterHighlights(
  list: readonly HighlightEntry[],
  query: string,
  color: string | "all",
  translationId: number | null,
): readonly HighlightEntry[] {
  const words = normalize(query).split(/\s+/).filter(Boolean);
  if (words.length === 0 && color === "all" && translationId === null) return list;
  return list.filter((entry) => {
    if (color !== "all" && entry.color !== color) return false;
    if (translationId !== null && entry.translationId !== translationId) return false;
    if (words.length === 0) return true;
    const haystack = searchText(entry);
    return words.every((word) => haystack.includes(word));
  });
}
