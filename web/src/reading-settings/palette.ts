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

// The search texts of a list are joined, a slice of entries at a time, into one text per slice with
// a line break after each entry, and each entry's start in it is kept. A word is then looked for
// with one indexOf over each slice's text, where comparing it with a hundred thousand texts of their
// own took a frame and more; a query word holds no white space, so no match runs across two entries.
const SLICE = 2000;

interface SearchSlice {
  text: string;
  /** Where each entry of the slice begins in `text`, and the slice's end after the last. */
  starts: Int32Array;
}

/** The words of the last search and the entries whose text holds them all, in list order. */
interface LastSearch {
  words: readonly string[];
  found: readonly number[];
}

class HighlightSearchIndex {
  private slices: SearchSlice[] = [];
  private last: LastSearch | null = null;

  constructor(private readonly list: readonly HighlightEntry[]) {}

  get complete(): boolean {
    return this.slices.length * SLICE >= this.list.length;
  }

  /** Joins the search texts of the next slice of entries; false once every entry is in. */
  buildNext(): boolean {
    if (this.complete) return false;
    const first = this.slices.length * SLICE;
    const end = Math.min(first + SLICE, this.list.length);
    const names = new Map<string, string>();
    const parts: string[] = [];
    const starts = new Int32Array(end - first + 1);
    let length = 0;
    for (let at = first; at < end; at += 1) {
      const entry = this.list[at];
      let name = names.get(entry.color);
      if (name === undefined) {
        name = resolve(entry.color)?.name ?? "";
        names.set(entry.color, name);
      }
      const text = normalize(`${entry.bookName} ${entry.bookCode} ${entry.chapter}:${entry.verse} ${entry.text} ${entry.abbreviation} ${entry.language} ${name}`);
      starts[at - first] = length;
      parts.push(text);
      length += text.length + 1;
    }
    starts[end - first] = length;
    this.slices.push({ text: parts.join("\n") + "\n", starts });
    return !this.complete;
  }

  /** Every entry (by its index in the list) whose search text holds every word, in list order. */
  search(words: readonly string[]): readonly number[] {
    while (this.buildNext());
    // A query that only adds to the last one (each earlier word within one of the new words) can
    // only narrow its result: then only those entries are looked at again.
    const last = this.last;
    if (last && last.words.length === words.length && last.words.every((word, at) => word === words[at])) return last.found;
    const found =
      last && last.words.every((word) => words.some((next) => next.includes(word)))
        ? last.found.filter((index) => this.holdsAll(index, words))
        : this.scan(words);
    this.last = { words, found };
    return found;
  }

  private entryText(index: number): string {
    const slice = this.slices[Math.floor(index / SLICE)];
    const at = index % SLICE;
    return slice.text.slice(slice.starts[at], slice.starts[at + 1] - 1);
  }

  private holdsAll(index: number, words: readonly string[]): boolean {
    const text = this.entryText(index);
    return words.every((word) => text.includes(word));
  }

  /** Looks for the longest word through every slice's text, and checks the others in each entry
   * that holds it. */
  private scan(words: readonly string[]): number[] {
    const key = words.reduce((longest, word) => (word.length > longest.length ? word : longest));
    const others = words.filter((word) => word !== key);
    const found: number[] = [];
    this.slices.forEach((slice, number) => {
      const { text, starts } = slice;
      let entry = 0;
      for (let at = text.indexOf(key); at >= 0; ) {
        while (starts[entry + 1] <= at) entry += 1;
        const end = starts[entry + 1];
        if (others.length === 0 || others.every((word) => text.slice(starts[entry], end - 1).includes(word))) found.push(number * SLICE + entry);
        at = text.indexOf(key, end);
      }
    });
    return found;
  }
}

// One index per list: the store answers a new list object for every change, and unchanged lists
// keep theirs between visits to the page.
const indexes = new WeakMap<readonly HighlightEntry[], HighlightSearchIndex>();

function indexOf(list: readonly HighlightEntry[]): HighlightSearchIndex {
  let index = indexes.get(list);
  if (!index) {
    index = new HighlightSearchIndex(list);
    indexes.set(list, index);
  }
  return index;
}

/** Makes the search index of the list ahead of the first search, a slice per task so that the
 * page stays responsive; the returned function stops it. */
export function prepareHighlightSearch(list: readonly HighlightEntry[]): () => void {
  const index = indexOf(list);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const step = () => {
    if (index.buildNext()) timer = setTimeout(step, 0);
  };
  if (!index.complete) timer = setTimeout(step, 0);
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
  const passes = (entry: HighlightEntry) => (color === "all" || entry.color === color) && (translationId === null || entry.translationId === translationId);
  if (words.length === 0) return list.filter(passes);
  const found: HighlightEntry[] = [];
  for (const index of indexOf(list).search(words)) if (passes(list[index])) found.push(list[index]);
  return found;
}
