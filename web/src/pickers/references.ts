// Typed references ("John 3:16", "Joh 3:16-18", "1 Co 13"): their parts, and the book a name
// stands for across the installed translations. The palette, the reader's links and the book
// pickers read a typed reference with these same rules.

import type { Translation } from "../native/types";
import { standardBook } from "../native/books";

export interface ParsedReference {
  book: string;
  chapter: number;
  /** The verse part as typed, with an en dash read as a hyphen; null without one. */
  verse: string | null;
}

/** Arabic-Indic digits to ASCII, NFKC, trimmed, at most 200 characters. */
function prepare(reference: string): string {
  const digits = reference.replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x0660)).replace(/[\u06f0-\u06f9]/g, (d) => String(d.charCodeAt(0) - 0x06f0));
  return digits.normalize("NFKC").trim();
}

export function parseReference(reference: string): ParsedReference | null {
  const text = prepare(reference);
  if ([...text].length > 200) return null;
  const found = /^(.+?)\s+(\d+)(?::(\d+[a-z]?)(?:[-–](\d+[a-z]?))?)?$/u.exec(text);
  if (!found) return null;
  const verse = found[3] === undefined ? null : found[4] === undefined ? found[3] : `${found[3]}-${found[4]}`;
  return { book: found[1], chapter: Number(found[2]), verse };
}

/** NFKC, lower case, letters and digits only. */
export const normalizeBookName = (name: string): string => name.normalize("NFKC").toLowerCase().replace(/[^\p{L}\p{N}]/gu, "");

/** The one book code the name stands for across the installed translations. */
export function resolveBookCode(name: string, translations: readonly { books: readonly Translation["books"][number][] }[]): string {
  const wanted = normalizeBookName(name);
  const exact = new Set<string>();
  const prefix = new Set<string>();
  for (const translation of translations) {
    for (const book of translation.books) {
      const english = standardBook(book.code)?.name ?? "";
      const names = [book.name, english].map(normalizeBookName).filter(Boolean);
      if (normalizeBookName(book.code) === wanted || names.includes(wanted)) exact.add(book.code);
      else if (wanted.length >= 2 && names.some((candidate) => candidate.startsWith(wanted))) prefix.add(book.code);
    }
  }
  const codes = exact.size > 0 ? exact : prefix;
  if (codes.size === 0) throw new Error("The Bible book for this reference is not installed.");
  if (codes.size > 1) throw new Error("This book name is ambiguous. Open the passage using the Bible selectors.");
  return [...codes][0];
}

/** The chapter's label for a typed verse part: the exact label, else the label of its first part,
 * else (numeric first part) a range label "a-b" that contains it. */
export function matchVerseLabel(labels: readonly string[], verse: string): string | null {
  const normalized = (label: string) => label.replace(/–/g, "-").toLowerCase();
  const wanted = normalized(verse);
  const exact = labels.find((label) => normalized(label) === wanted);
  if (exact) return exact;
  const first = wanted.split("-")[0];
  const start = labels.find((label) => normalized(label) === first);
  if (start) return start;
  if (!/^\d+$/.test(first)) return null;
  const number = Number(first);
  return (
    labels.find((label) => {
      const range = /^(\d+)[-–](\d+)$/.exec(label);
      return range !== null && Number(range[1]) <= number && number <= Number(range[2]);
    }) ?? null
  );
}
