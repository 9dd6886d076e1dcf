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

/** Whether the entry at [begin, end) of a slice's `text` holds every one of `words`. `next` keeps,
 * for each word, where it was last found in this text (-1 before the first look), and is carried
 * from one entry to the next in text order: a word is looked for again only once the entry has
 * passed its last place, so a word missing from many entries in a row costs one look, not one for
 * each. A word holds no white space, so a match that starts before the line break ending the
 * entry lies within it. */
function holdsEvery(text: string, words: readonly string[], next: number[], begin: number, end: number): boolean {
  for (let k = 0; k < words.length; k += 1) if (placeFrom(text, words, next, k, begin) >= end) return false;
  return true;
}

/** Where word `k` is next found in `text` from `begin` on (the text's length when it is not):
 * the kept place while it is still ahead, else a new look, kept in `next`. */
function placeFrom(text: string, words: readonly string[], next: number[], k: number, begin: number): number {
  if (next[k] < begin) {
    const place = text.indexOf(words[k], begin);
    next[k] = place < 0 ? text.length : place;
  }
  return next[k];
}

class HighlightSearchIndex {
  private slices: SearchSlice[] = [];
  private last: LastSearch | null = null;
  /** Each entry's verse text length, filled as the slices are made. */
  readonly textLengths: Int32Array;

  constructor(private readonly list: readonly HighlightEntry[]) {
    this.textLengths = new Int32Array(list.length);
  }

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
      this.textLengths[at] = entry.text.length;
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
    // Joined with an empty last part for the last line break: adding "\n" to the joined text would
    // make a rope, which the first search would have to copy flat (a frame and more over a large list).
    parts.push("");
    this.slices.push({ text: parts.join("\n"), starts });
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
        ? this.narrow(last.found, words)
        : this.scan(words);
    this.last = { words, found };
    return found;
  }

  /** The entries of `found` (in list order) whose text holds every word. */
  private narrow(found: readonly number[], words: readonly string[]): number[] {
    const kept: number[] = [];
    let number = -1;
    let slice = this.slices[0];
    let next: number[] = [];
    for (const index of found) {
      const at = index % SLICE;
      if (index - at !== number * SLICE) {
        number = (index - at) / SLICE;
        slice = this.slices[number];
        next = words.map(() => -1);
      }
      if (holdsEvery(slice.text, words, next, slice.starts[at], slice.starts[at + 1])) kept.push(index);
    }
    return kept;
  }

  /** Every entry holding all the words, slice by slice: from an entry, each word's next place is
   * found (or kept from before, when it is still ahead), and no entry before the one holding the
   * furthest of them can hold them all, so the look leaps there. The rarest word sets the pace,
   * and each word's place only moves forward, so each slice's text is read at most once a word. */
  private scan(words: readonly string[]): number[] {
    const found: number[] = [];
    this.slices.forEach((slice, number) => {
      const { text, starts } = slice;
      const count = starts.length - 1;
      const next = words.map(() => -1);
      let entry = 0;
      while (entry < count) {
        const begin = starts[entry];
        let far = begin;
        for (let k = 0; k < words.length; k += 1) far = Math.max(far, placeFrom(text, words, next, k, begin));
        if (far >= text.length) break;
        while (starts[entry + 1] <= far) entry += 1;
        // When a word is not in this entry, its next place is past it, and the next turn leaps on.
        if (holdsEvery(text, words, next, starts[entry], starts[entry + 1])) {
          found.push(number * SLICE + entry);
          entry += 1;
        }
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

// The verse text lengths of a search's answer, from its list's index.
const foundLengths = new WeakMap<readonly HighlightEntry[], Int32Array>();

/** The verse text length of each entry of `list`, once its search index is made, or of a search's
 * answer (null otherwise). */
export function highlightTextLengths(list: readonly HighlightEntry[]): Int32Array | null {
  const found = foundLengths.get(list);
  if (found) return found;
  const index = indexes.get(list);
  return index?.complete ? index.textLengths : null;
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
  const index = indexOf(list);
  const hits = index.search(words);
  const found: HighlightEntry[] = [];
  const lengths = new Int32Array(hits.length);
  for (const at of hits) {
    if (!passes(list[at])) continue;
    lengths[found.length] = index.textLengths[at];
    found.push(list[at]);
  }
  foundLengths.set(found, lengths.subarray(0, found.length));
  return found;
}
