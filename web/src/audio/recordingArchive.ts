// The recordings a user downloaded from an audio publisher, as the publisher audio dialog takes
// them in: one chapter file or one ZIP of a book. Everything is checked before anything is saved:
// the archive's size and name, each entry's path, count and expanded size (read from the ZIP's
// directory before a byte is inflated), the chapter number in each file name, and that the bytes
// really are the audio format the name claims.

import { unzipSync } from "fflate";
import { SentenceError } from "../preferences/i18n";

export const RECORDING_FILE_LIMIT = 100_000_000;
export const ARCHIVE_EXPANDED_LIMIT = 200_000_000;
export const ARCHIVE_ENTRY_LIMIT = 500;
const MAX_CHAPTER = 200;

export const tooLarge = "Choose a recording or book ZIP under 100 MB.";
export const otherBookZip = "This ZIP belongs to another Bible book. Select its matching book before importing.";
export const unsafeArchive = "This recording archive contains an unsafe path or too many files.";
export const expandsTooFar = "This recording archive exceeds 200 MB when expanded.";
export const otherBookEntry = "This ZIP contains recordings for another Bible book.";
export const unreadableZip = "This ZIP could not be read.";
export const noRecordings = "This archive has no supported chapter recordings.";

/** One chapter recording ready to be saved. */
export interface Recording {
  name: string;
  chapter: number;
  bytes: Uint8Array;
}

export interface ArchiveTarget {
  /** The selected book's number in the 66-book table. */
  bookNumber: number;
  /** The chapters the linked Bible holds for the book; any chapter 1–200 when not given. */
  allowedChapters?: readonly number[];
}

const audioName = /\.(mp3|m4a|ogg|wav)$/i;

const extensionOf = (name: string) => audioName.exec(name)![1].toLowerCase();

/** Whether the bytes begin as the named audio format begins. */
export function looksLike(extension: string, bytes: Uint8Array): boolean {
  const text = (from: number, to: number) => String.fromCharCode(...bytes.subarray(from, to));
  switch (extension) {
    case "mp3":
      return text(0, 3) === "ID3" || (bytes.length >= 2 && bytes[0] === 0xff && (bytes[1] & 0xe0) === 0xe0);
    case "wav":
      return text(0, 4) === "RIFF" && text(8, 12) === "WAVE";
    case "ogg":
      return text(0, 4) === "OggS";
    case "m4a":
      return text(4, 8) === "ftyp";
    default:
      return false;
  }
}

/** The chapter a file name gives: "12.mp3", or a name ending in "_12.mp3" or "-12.mp3". */
export function chapterOfName(fileName: string): number | null {
  const found = /^(\d+)\.[a-z0-9]+$/i.exec(fileName) ?? /[_-](\d+)\.[a-z0-9]+$/i.exec(fileName);
  return found ? Number(found[1]) : null;
}

function unsafePath(name: string): boolean {
  return name.startsWith("/") || name.split(/[/\\]/).includes("..");
}

interface Entry {
  name: string;
  bytes: Uint8Array;
}

/** The archive's audio entries, after the directory checks; nothing is inflated until every
 * entry of the directory has been looked at. */
function audioEntries(data: Uint8Array): Entry[] {
  const kept = new Set<string>();
  let count = 0;
  let total = 0;
  let refusal: string | null = null;
  try {
    unzipSync(data, {
      filter: (file) => {
        if (refusal) return false;
        count += 1;
        if (count > ARCHIVE_ENTRY_LIMIT || unsafePath(file.name)) {
          refusal = unsafeArchive;
          return false;
        }
        if (!audioName.test(file.name)) return false;
        total += file.originalSize;
        if (file.originalSize > RECORDING_FILE_LIMIT || total > ARCHIVE_EXPANDED_LIMIT) {
          // A later entry could still be unsafe, which says more; keep reading the directory.
          if (!refusal) refusal = expandsTooFar;
        }
        kept.add(file.name);
        return false;
      },
    });
  } catch {
    throw new SentenceError(unreadableZip, {});
  }
  if (refusal) throw new SentenceError(refusal, {});
  if (kept.size === 0) return [];
  let files: Record<string, Uint8Array>;
  try {
    files = unzipSync(data, { filter: (file) => kept.has(file.name) });
  } catch {
    throw new SentenceError(unreadableZip, {});
  }
  const entries = Object.entries(files).map(([name, bytes]) => ({ name, bytes }));
  // The directory's sizes are what the archive claims; the inflated bytes are held to the same.
  let inflated = 0;
  for (const entry of entries) {
    inflated += entry.bytes.length;
    if (entry.bytes.length > RECORDING_FILE_LIMIT || inflated > ARCHIVE_EXPANDED_LIMIT) throw new SentenceError(expandsTooFar, {});
  }
  return entries;
}

/** The chapter recordings of a chosen file, in chapter order, or the sentence that refuses it. */
export async function readRecordings(file: Pick<File, "name" | "size" | "arrayBuffer">, target: ArchiveTarget): Promise<Recording[]> {
  if (file.size > RECORDING_FILE_LIMIT) throw new SentenceError(tooLarge, {});
  const isZip = /\.zip$/i.test(file.name);
  if (isZip) {
    const named = /^\d+[_-](\d+)\.zip$/i.exec(file.name);
    if (named && Number(named[1]) !== target.bookNumber) throw new SentenceError(otherBookZip, {});
  }
  const data = new Uint8Array(await file.arrayBuffer());
  const entries = isZip ? audioEntries(data) : audioName.test(file.name) ? [{ name: file.name, bytes: data }] : [];

  const recordings: Recording[] = [];
  const taken = new Set<number>();
  for (const entry of entries) {
    const parts = entry.name.split(/[/\\]/);
    const fileName = parts[parts.length - 1];
    const folder = parts.length > 1 ? parts[parts.length - 2] : "";
    const folderNumber = /^(\d+)(?:_|$)/.exec(folder);
    if (folderNumber && Number(folderNumber[1]) !== target.bookNumber) throw new SentenceError(otherBookEntry, {});
    const chapter = chapterOfName(fileName);
    if (chapter === null || chapter < 1 || chapter > MAX_CHAPTER || (target.allowedChapters && !target.allowedChapters.includes(chapter))) {
      throw new SentenceError("Choose recordings numbered for this book's chapters. {file} does not match.", { file: fileName });
    }
    if (taken.has(chapter)) throw new SentenceError("This archive repeats chapter {n}.", { n: chapter });
    taken.add(chapter);
    if (!looksLike(extensionOf(fileName), entry.bytes)) throw new SentenceError("{file} is not a valid audio recording.", { file: fileName });
    recordings.push({ name: fileName, chapter, bytes: entry.bytes });
  }
  if (recordings.length === 0) throw new SentenceError(noRecordings, {});
  return recordings.sort((a, b) => a.chapter - b.chapter);
}
