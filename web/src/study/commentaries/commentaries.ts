// The commentaries panel's logic, apart from its view: the verse numbers a label studies, the
// typed commands, merging the replies for several verses, and choosing which saved sources to
// show for a Bible.

import catalogList from "../../../../data/commentary_catalog.json";
import { invoke } from "../../native/bridge";
import { invokeWithText } from "../../native/uploads";
import type { Emphasis } from "../emphasis";

export interface CommentarySource {
  id: number;
  name: string;
  sha256: string;
  coversBook: boolean;
}

export interface PassageCommentaryEntry {
  sourceId: number;
  startVerse: number;
  entryIndex: number;
  author: string;
  quote: string;
  source: string;
  endVerse?: number;
  /** Present when the commentary's package emphasises words of the quotation. */
  emphasis?: Emphasis<"quote">;
}

export interface PassageCommentaries {
  sources: CommentarySource[];
  entries: PassageCommentaryEntry[];
}

/** An entry of the built-in commentary catalog (the native side carries the same list). */
export interface CommentaryCatalogEntry {
  id: string;
  name: string;
  language?: string;
  description: string;
  downloadUrl: string;
  downloadBytes: number;
  sha256: string;
  sourceSha256: string;
  contentSha256: string;
  passageCount: number;
  entryCount: number;
  sourceUrl: string;
  licenseUrl: string;
  attribution: string;
}

export const commentaryCatalog: readonly CommentaryCatalogEntry[] = catalogList;

/** The interface refuses a larger file itself, with the native reader's sentence. */
export const MAX_COMMENTARY_FILE_BYTES = 80_000_000;
export const tooLargeMessage = "Choose a commentary JSON file under 80 MB.";

export const getCommentarySources = (bookCode: string | null) => invoke<CommentarySource[]>("get_commentary_sources", { bookCode });
export const getPassageCommentaries = (bookCode: string, chapter: number, verse: number) =>
  invoke<PassageCommentaries>("get_passage_commentaries", { bookCode, chapter, verse });
/** The file is sent as its bytes, through an upload where the host has them. */
export const importPassageCommentaries = (name: string, contents: string | Blob) =>
  invokeWithText<null>("import_passage_commentaries", { name }, "contents", contents);
export const removePassageCommentaries = (id: number) => invoke<null>("remove_passage_commentaries", { id });

/** The numbers a verse label studies: "16" → [16], "16-18" → [16, 17, 18]; anything else → []. */
export function verseNumbers(label: string): number[] {
  const match = /^([1-9]\d{0,2})(?:-([1-9]\d{0,2}))?$/.exec(label);
  if (!match) return [];
  const first = Number(match[1]);
  const last = match[2] === undefined ? first : Number(match[2]);
  if (last < first) return [];
  return Array.from({ length: last - first + 1 }, (_, index) => first + index);
}

export const entryIdentity = (entry: PassageCommentaryEntry) => `${entry.sourceId}/${entry.startVerse}/${entry.entryIndex}`;

/** The first reply's sources, and the entries of all replies without repeats, in reply order. */
export function mergeReplies(replies: readonly PassageCommentaries[]): PassageCommentaries {
  const seen = new Set<string>();
  const entries: PassageCommentaryEntry[] = [];
  for (const reply of replies) {
    for (const entry of reply.entries) {
      const identity = entryIdentity(entry);
      if (seen.has(identity)) continue;
      seen.add(identity);
      entries.push(entry);
    }
  }
  return { sources: replies[0]?.sources ?? [], entries };
}

/** "am" for "amh", "en" for "eng"; else the code lower-cased up to its first "-" or "_". */
export function languageKey(code: string): string {
  const base = code.toLowerCase().split(/[-_]/)[0];
  if (base === "amh") return "am";
  if (base === "eng") return "en";
  return base;
}

/** A saved source's language from the catalog (an entry without one is English); none when the
 * source is not a catalog commentary. */
export function sourceLanguage(sha256: string): string | null {
  const entry = commentaryCatalog.find((candidate) => candidate.sourceSha256 === sha256);
  return entry ? (entry.language ?? "en") : null;
}

export interface CommentaryGroup {
  source: CommentarySource;
  entries: PassageCommentaryEntry[];
}

export interface CommentaryChoice {
  groups: CommentaryGroup[];
  /** The automatic choice found no source in the Bible's language and shows another. */
  fallback: boolean;
  /** A single source was chosen by the user. */
  chosen: boolean;
}

/** What the panel shows for the stored choice ("all", a source's sha256, or automatic). */
export function chooseCommentaries(reply: PassageCommentaries, choice: string | undefined, bibleLanguage: string): CommentaryChoice {
  const bookSources = reply.sources.filter((source) => source.coversBook);
  const groups = bookSources
    .map((source) => ({ source, entries: reply.entries.filter((entry) => entry.sourceId === source.id) }))
    .filter((group) => group.entries.length > 0);
  if (choice === "all") return { groups, fallback: false, chosen: false };
  const picked = choice ? bookSources.find((source) => source.sha256 === choice) : undefined;
  if (picked) return { groups: groups.filter((group) => group.source.id === picked.id), fallback: false, chosen: true };
  const language = languageKey(bibleLanguage);
  const matching = groups.find((group) => sourceLanguage(group.source.sha256) === language);
  if (matching) return { groups: [matching], fallback: false, chosen: false };
  // "Another" commentary is shown only when there is one to set it beside: with a single source
  // for the book, it is simply the commentary.
  return groups.length > 0 ? { groups: [groups[0]], fallback: bookSources.length > 1, chosen: false } : { groups: [], fallback: false, chosen: false };
}

// The host's answers about passage commentaries, for the bridge's table of answers.
declare module "../../native/commandAnswers" {
  interface CommandAnswers {
    get_passage_commentaries: PassageCommentaries;
    get_commentary_sources: CommentarySource[];
  }
}
