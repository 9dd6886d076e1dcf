// The passage study's data: the native replies it reads, the verse label numbers it studies,
// how the replies of several verse numbers are merged, reference labels, and the built-in
// records of the study package and the two study editions.

import { invoke } from "../../native/bridge";
import { cleanAttribution } from "../../native/attribution";
import type { Emphasis } from "../emphasis";
import editions from "./studyEditions.json";
import studyPackage from "./studyPackage.json";

export interface StudyReference {
  bookCode: string;
  chapter: number;
  verse: string;
}

export interface TaggedVerse extends StudyReference {
  text: string;
  numbers: string[];
}

export interface StrongEntry {
  number: string;
  lemma: string;
  transliteration: string;
  pronunciation: string;
  definition: string;
  usage: string;
  /** Present when the dictionary emphasises words of the definition or usage. */
  emphasis?: Emphasis<"definition" | "usage">;
}

export interface CrossReference {
  start: StudyReference;
  end: StudyReference;
}

/** [text] or [text, reference]. */
export type TreasuryPart = [string] | [string, string | null];

export interface PassageStudy {
  installed: boolean;
  attribution: string;
  tagged: TaggedVerse | null;
  entries: StrongEntry[];
  references: CrossReference[];
  installedEditions: string[];
  treasury?: TreasuryPart[];
  /** Whether the installed package holds any cross reference, for any verse. */
  referencesInstalled: boolean;
}

export interface LexiconSense {
  tag: string;
  related: string;
  lemma: string;
  transliteration: string;
  morphology: string;
  gloss: string;
  definition: string;
  emphasis?: Emphasis<"definition">;
}

export interface StudyEdition {
  id: string;
  name: string;
  objectKey: string;
  sha256: string;
  downloadBytes: number;
  records: number;
  sourceUrl: string;
  licenseUrl: string;
  attribution: string;
}

/** The two study editions, in catalog order (the native side holds the same list). */
export const studyEditions: readonly StudyEdition[] = editions;
/** The hosted Strong's study package, as the build published it. */
export const hostedStudyPackage: { objectKey: string; sha256: string; downloadBytes: number } | null = studyPackage;

/** An edition can be offered only when the build has its archive (a published digest). */
export const editionAvailable = (edition: StudyEdition) => /^[0-9a-f]{64}$/.test(edition.sha256);

export async function getPassageStudy(bookCode: string, chapter: number, verse: string): Promise<PassageStudy> {
  const reply = await invoke<PassageStudy>("get_passage_study", { bookCode, chapter, verse });
  return { ...reply, attribution: cleanAttribution(reply.attribution) };
}

export const getStepLexicon = (number: string) => invoke<LexiconSense[]>("get_step_lexicon", { number });

/** "16" → ["16"]; "16-18" → ["16","17","18"]; anything else (such as "3a") → []. */
export function verseLabelNumbers(label: string): string[] {
  const single = /^[1-9][0-9]{0,2}$/;
  if (single.test(label)) return [label];
  const range = /^([1-9][0-9]{0,2})-([1-9][0-9]{0,2})$/.exec(label);
  if (!range) return [];
  const first = Number(range[1]);
  const last = Number(range[2]);
  if (last < first) return [];
  return Array.from({ length: last - first + 1 }, (_, i) => String(first + i));
}

/** A reference's label: "John 3:16", "John 3:16–18", "John 3:16–4:2", "John 3:16–Acts 1:1". */
export function referenceLabel(reference: CrossReference, bookName: (code: string) => string): string {
  const { start, end } = reference;
  const from = `${bookName(start.bookCode)} ${start.chapter}:${start.verse}`;
  if (start.bookCode !== end.bookCode) return `${from}–${bookName(end.bookCode)} ${end.chapter}:${end.verse}`;
  if (start.chapter !== end.chapter) return `${from}–${end.chapter}:${end.verse}`;
  if (start.verse !== end.verse) return `${from}–${end.verse}`;
  return from;
}

export interface MergedStudy {
  installed: boolean;
  attribution: string;
  installedEditions: string[];
  tagged: TaggedVerse[];
  entries: StrongEntry[];
  references: Array<{ label: string; reference: CrossReference }>;
  treasury: Array<{ verse: string; parts: TreasuryPart[] }>;
}

/** The replies of a label's verse numbers as one: the first tells what is installed; entries
 * merge by number and references by label (the first occurrence keeps its place, the last
 * gives the value). */
export function mergeStudies(replies: readonly PassageStudy[], numbers: readonly string[], bookName: (code: string) => string): MergedStudy {
  const entries = new Map<string, StrongEntry>();
  const references = new Map<string, CrossReference>();
  for (const reply of replies) {
    for (const entry of reply.entries) entries.set(entry.number, entry);
    for (const reference of reply.references) references.set(referenceLabel(reference, bookName), reference);
  }
  return {
    installed: replies[0]?.installed ?? false,
    attribution: replies[0]?.attribution ?? "",
    installedEditions: replies[0]?.installedEditions ?? [],
    tagged: replies.flatMap((reply) => (reply.tagged ? [reply.tagged] : [])),
    entries: [...entries.values()],
    references: [...references].map(([label, reference]) => ({ label, reference })),
    treasury: replies.map((reply, i) => ({ verse: numbers[i], parts: reply.treasury ?? [] })),
  };
}

export const sizeMb = (bytes: number) => (bytes / 1_000_000).toFixed(1);

// The host's answers of the passage study, for the bridge's table of answers.
declare module "../../native/commandAnswers" {
  interface CommandAnswers {
    get_passage_study: PassageStudy;
    get_step_lexicon: LexiconSense[];
  }
}
