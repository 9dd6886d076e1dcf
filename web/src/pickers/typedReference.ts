// A reference typed in a book search ("jn 3:16", "Jn. 3 16", "Ps 23:1-4", "ዮሐንስ 3:16"), read as a
// reader means it. English forms (short names with or without a dot, chapter and verse with or
// without a colon, ranges) are read by the Bible passage reference parser, loaded the first time a
// picker opens; other names (Amharic, an installed Bible's own book names) go through the
// program's book table (`resolveBookCode`). The command menu's reference search and the links in
// the text keep their own rules.

import type { Book } from "../native/types";
import { resolveBookCode } from "./references";

/** The parser's book identifiers (OSIS) by the program's book codes. */
const osisCodes: Record<string, string> = {
  Gen: "GEN", Exod: "EXO", Lev: "LEV", Num: "NUM", Deut: "DEU", Josh: "JOS", Judg: "JDG", Ruth: "RUT",
  "1Sam": "1SA", "2Sam": "2SA", "1Kgs": "1KI", "2Kgs": "2KI", "1Chr": "1CH", "2Chr": "2CH", Ezra: "EZR",
  Neh: "NEH", Esth: "EST", Job: "JOB", Ps: "PSA", Prov: "PRO", Eccl: "ECC", Song: "SNG", Isa: "ISA",
  Jer: "JER", Lam: "LAM", Ezek: "EZK", Dan: "DAN", Hos: "HOS", Joel: "JOL", Amos: "AMO", Obad: "OBA",
  Jonah: "JON", Mic: "MIC", Nah: "NAM", Hab: "HAB", Zeph: "ZEP", Hag: "HAG", Zech: "ZEC", Mal: "MAL",
  Matt: "MAT", Mark: "MRK", Luke: "LUK", John: "JHN", Acts: "ACT", Rom: "ROM", "1Cor": "1CO", "2Cor": "2CO",
  Gal: "GAL", Eph: "EPH", Phil: "PHP", Col: "COL", "1Thess": "1TH", "2Thess": "2TH", "1Tim": "1TI",
  "2Tim": "2TI", Titus: "TIT", Phlm: "PHM", Heb: "HEB", Jas: "JAS", "1Pet": "1PE", "2Pet": "2PE",
  "1John": "1JN", "2John": "2JN", "3John": "3JN", Jude: "JUD", Rev: "REV",
};

/** One end of a typed passage: a chapter, and a verse as typed (a number, perhaps with a letter). */
export interface PassageEnd {
  chapter: number;
  verse: string | null;
}

export interface TypedPassage {
  bookCode: string;
  start: PassageEnd;
  /** The end of a range; null for one chapter or verse. */
  end: PassageEnd | null;
}

interface Parser {
  parse(text: string): Parser;
  osis_and_indices(): Array<{ osis: string; indices: [number, number] }>;
}

let english: Parser | null = null;
let loading: Promise<Parser> | null = null;

/** Loads the English reference parser once; later calls answer the same promise. */
export function loadReferenceParser(): Promise<Parser> {
  loading ??= Promise.all([import("bible-passage-reference-parser/esm/bcv_parser.js"), import("bible-passage-reference-parser/esm/lang/en.js")]).then(([{ bcv_parser }, language]) => {
    const parser = new bcv_parser(language) as unknown as Parser & { set_options(options: Record<string, string>): void };
    // Chapters and verses are checked against the installed Bible, not against the parser's
    // versification; "Jn 3 16" keeps its verse.
    parser.set_options({ passage_existence_strategy: "b", captive_end_digits_strategy: "include", sequence_combination_strategy: "separate" });
    english = parser;
    return parser;
  });
  return loading;
}

/** The parser when it has loaded, else null. */
export const referenceParser = (): Parser | null => english;

const end = (part: string): { book: string; end: PassageEnd } | null => {
  const [book, chapter, verse] = part.split(".");
  if (!book || !chapter) return null;
  return { book, end: { chapter: Number(chapter), verse: verse ?? null } };
};

/** English forms, when the parser has loaded and reads the whole text as one passage of one book. */
function englishPassage(text: string): TypedPassage | null {
  const parser = referenceParser();
  if (!parser) return null;
  const [first] = parser.parse(text).osis_and_indices();
  if (!first || first.indices[0] !== 0 || first.indices[1] < text.length) return null;
  const [from, to] = first.osis.split(",")[0].split("-");
  const start = end(from);
  const last = to ? end(to) : null;
  const bookCode = start && osisCodes[start.book];
  if (!start || !bookCode || (last && last.book !== start.book)) return null;
  // A typed verse letter ("16a") is kept as typed: the parser's identifier drops it.
  const letter = /\d([a-z])$/.exec(text.split(/[-–]/)[0].trim())?.[1] ?? "";
  const from_ = { ...start.end, verse: start.end.verse && letter ? `${start.end.verse}${letter}` : start.end.verse };
  return { bookCode, start: from_, end: last && (last.end.chapter !== from_.chapter || last.end.verse !== from_.verse) ? last.end : null };
}

/** "<book> <chapter>", "<book> <chapter>:<verse>" (a colon, a dot or a space between) and a verse
 * range, for a book named as the program's book table knows it. */
const plainForm = /^(.*?\p{L}.*?)\.?\s*(\d+)(?:\s*[:.\s]\s*(\d+[a-z]?)(?:\s*[-–]\s*(\d+[a-z]?))?)?$/u;

function tablePassage(text: string, books: readonly Book[]): TypedPassage | null {
  const found = plainForm.exec(text);
  if (!found) return null;
  let bookCode: string;
  try {
    bookCode = resolveBookCode(found[1], [{ books }]);
  } catch {
    return null;
  }
  const chapter = Number(found[2]);
  const verse = found[3] ?? null;
  return { bookCode, start: { chapter, verse }, end: verse && found[4] && found[4] !== verse ? { chapter, verse: found[4] } : null };
}

const prepare = (text: string) =>
  text
    .replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(/[\u06f0-\u06f9]/g, (d) => String(d.charCodeAt(0) - 0x06f0))
    .normalize("NFKC")
    .trim();

/** The passage a typed text names in these books, or null when it names none (a book's name alone,
 * or a book these books do not have). */
export function typedPassage(query: string, books: readonly Book[]): TypedPassage | null {
  const text = prepare(query);
  if (!/\d/.test(text) || [...text].length > 200) return null;
  const passage = englishPassage(text) ?? tablePassage(text, books);
  return passage && books.some((book) => book.code === passage.bookCode) ? passage : null;
}

/** "Psalms 23:1–4", "Genesis 1:1–2:3", "John 3". */
export function passageLabel(bookName: string, passage: TypedPassage): string {
  const { start, end: last } = passage;
  const first = `${bookName} ${start.chapter}${start.verse ? `:${start.verse}` : ""}`;
  if (!last) return first;
  if (last.chapter === start.chapter && last.verse) return `${first}–${last.verse}`;
  return `${first}–${last.chapter}${last.verse ? `:${last.verse}` : ""}`;
}
