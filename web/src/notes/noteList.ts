// What the Notes page lists: the search over a note's words (title, text, passage label, each
// cited verse as "chapter:verse", book code, abbreviation, tags), the collection and tag
// filters, the newest-first order and the tag choices.

import type { Note } from "../native/types";
import { passageLabel } from "./noteDocument";

export type CollectionFilter = "all" | "unfiled" | string;

export function normalizeSearch(text: string): string {
  return text.normalize("NFKC").toLocaleLowerCase().replace(/[–—]/g, "-");
}

// Records are replaced, never changed in place, so a note's search text can be kept with it.
const searchTexts = new WeakMap<Note, string>();

export function searchText(note: Note): string {
  const known = searchTexts.get(note);
  if (known !== undefined) return known;
  const parts = [note.title, note.plainText, passageLabel(note)];
  if (note.translationId !== null) for (const verse of note.verses) parts.push(`${note.chapter}:${verse}`);
  parts.push(note.bookCode ?? "", note.abbreviation ?? "", ...note.tags);
  const text = normalizeSearch(parts.join(" "));
  searchTexts.set(note, text);
  return text;
}

/** A query's normalised words. */
function searchWords(query: string): string[] {
  return normalizeSearch(query).split(/\s+/).filter(Boolean);
}

function hasWords(note: Note, words: readonly string[]): boolean {
  if (words.length === 0) return true;
  const text = searchText(note);
  return words.every((word) => text.includes(word));
}

/** The test of notes against one query. Its words are normalised once, not once a note: that
 * cost more than the search itself (about 9 ms a key over 1,000 notes, in the page). */
export function matchingSearch(query: string): (note: Note) => boolean {
  const words = searchWords(query);
  return (note) => hasWords(note, words);
}

export function inCollection(note: Note, filter: CollectionFilter): boolean {
  if (filter === "all") return true;
  if (filter === "unfiled") return note.notebookId === null;
  return String(note.notebookId) === filter;
}

export function hasTag(note: Note, filter: string): boolean {
  if (filter === "all") return true;
  return note.tags.some((tag) => `tag:${tag.toLocaleLowerCase()}` === filter);
}

export const byNewest = (a: Note, b: Note) => b.updatedAt - a.updatedAt || b.id - a.id;

export function listNotes(notes: readonly Note[], filters: { query: string; collection: CollectionFilter; tag: string }): Note[] {
  const matches = matchingSearch(filters.query);
  return notes
    .filter((note) => matches(note) && inCollection(note, filters.collection) && hasTag(note, filters.tag))
    .sort(byNewest);
}

/** Distinct tags compared lower-cased (the spelling met last shown), in code-unit order. */
export function tagChoices(notes: readonly Note[]): Array<{ value: string; label: string }> {
  const seen = new Map<string, string>();
  for (const note of notes) for (const tag of note.tags) seen.set(tag.toLocaleLowerCase(), tag);
  return [...seen.entries()]
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([lower, label]) => ({ value: `tag:${lower}`, label }));
}

/** Tags typed as one comma-separated line. */
export function parseTags(line: string): string[] {
  return line
    .split(",")
    .map((part) => part.trim())
    .filter(Boolean);
}

/** The start of a note's text for its row: white space folded, cut at a word near 240 characters
 * (the row clamps it to two lines; the rest of a long note never reaches the page). */
export function excerpt(text: string, limit = 240): string {
  const folded = text.replace(/\s+/g, " ").trim();
  if (folded.length <= limit) return folded;
  const cut = folded.slice(0, limit);
  const space = cut.lastIndexOf(" ");
  return `${(space > limit / 2 ? cut.slice(0, space) : cut).trimEnd()}…`;
}
