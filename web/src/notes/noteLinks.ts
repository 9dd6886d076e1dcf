// Links between notes: the notes a note may link to, and the notes that link to it (found by
// walking every stored note's document for a noteLink to its link key).

import type { Note } from "../native/types";
import { byNewest, matchingSearch } from "./noteList";
import type { DocNode } from "./noteDocument";

// Records are replaced, never changed in place, so a note's outgoing keys can be kept with it.
const outgoing = new WeakMap<Note, Set<string>>();

function linkedKeys(note: Note): Set<string> {
  const known = outgoing.get(note);
  if (known) return known;
  const keys = new Set<string>();
  const walk = (node: DocNode | undefined) => {
    if (!node || typeof node !== "object") return;
    if (node.type === "noteLink" && typeof node.attrs?.key === "string") keys.add(node.attrs.key.toLowerCase());
    if (Array.isArray(node.content)) node.content.forEach(walk);
  };
  walk(note.content as DocNode | undefined);
  outgoing.set(note, keys);
  return keys;
}

/** The other notes with a link key that match the search, newest first. */
export function linkCandidates(notes: readonly Note[], selfId: number | null, query: string): Note[] {
  const matches = matchingSearch(query);
  return notes.filter((note) => note.id !== selfId && note.linkKey && matches(note)).sort(byNewest);
}

/** The other notes whose documents link to `key`, newest first. */
export function backlinksOf(notes: readonly Note[], key: string | undefined, selfId: number | null): Note[] {
  if (!key) return [];
  const wanted = key.toLowerCase();
  return notes.filter((note) => note.id !== selfId && linkedKeys(note).has(wanted)).sort(byNewest);
}
