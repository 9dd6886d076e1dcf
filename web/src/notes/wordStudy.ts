// The word-study attachment of a note: the record, its checks (the native save checks the same),
// and the texts it is shown and written out as. The record keeps the user's observation apart
// from the study material it rests on.

export interface WordStudyData {
  version: 1;
  source: "sblgnt" | "bsb";
  reference: string;
  word: string;
  lemma: string;
  strongs: string | null;
  definition: string | null;
  englishPhrase: string | null;
  greekText: string;
  details: string[];
  sources: string[];
  provenance: string[];
}

export const INVALID_WORD_STUDY = "This word-study attachment is invalid.";
const MAX_FULL_TEXT = 40_000;
const KEYS = ["version", "source", "reference", "word", "lemma", "strongs", "definition", "englishPhrase", "greekText", "details", "sources", "provenance"];

const codePoints = (text: string) => [...text].length;
// Tab, line feed and carriage return are allowed; every other C0 control and DEL is not.
const forbiddenControl = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]/;

function text(value: unknown, max: number): value is string {
  return typeof value === "string" && value.trim() !== "" && codePoints(value) <= max && !forbiddenControl.test(value);
}

const optionalText = (value: unknown, max: number) => value === null || text(value, max);

function texts(value: unknown, least: number, most: number): value is string[] {
  return Array.isArray(value) && value.length >= least && value.length <= most && value.every((item) => text(item, 12_000));
}

export const sourceLabel = (data: WordStudyData) => (data.source === "bsb" ? "BSB Greek source" : "SBLGNT / MorphGNT");

export function summaryLine(data: WordStudyData): string {
  return `${data.word} · ${data.lemma}${data.strongs ? ` · ${data.strongs}` : ""}${data.definition ? ` — ${data.definition}` : ""}`;
}

/** The lines of the record, with the provenance when asked. */
export function wordStudyFullText(data: WordStudyData, withProvenance: boolean): string {
  return [
    data.reference,
    sourceLabel(data),
    summaryLine(data),
    ...(data.englishPhrase ? [`BSB English phrase: ${data.englishPhrase}`] : []),
    data.greekText,
    ...data.details,
    ...data.sources,
    ...(withProvenance ? data.provenance : []),
  ].join("\n");
}

/** The attachment's text with its provenance, as the note's plain text and its copies read it. */
export function wordStudyText(data: unknown): string {
  const record = checkWordStudy(data);
  return record ? wordStudyFullText(record, true) : "Invalid word-study attachment";
}

/** The record when the value is a valid word study, else null. */
export function checkWordStudy(value: unknown): WordStudyData | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  const keys = Object.keys(record);
  if (keys.length !== KEYS.length || !KEYS.every((key) => Object.hasOwn(record, key))) return null;
  if (record.version !== 1 || (record.source !== "sblgnt" && record.source !== "bsb")) return null;
  if (!text(record.reference, 80) || !/^John 1:([1-9]|[1-4][0-9]|5[01])$/.test(record.reference)) return null;
  if (!text(record.word, 200) || !text(record.lemma, 200)) return null;
  if (!(record.strongs === null || (text(record.strongs, 6) && /^G[1-9][0-9]{0,3}$/.test(record.strongs)))) return null;
  if (!optionalText(record.definition, 12_000) || !optionalText(record.englishPhrase, 1_000)) return null;
  if (!text(record.greekText, 6_000)) return null;
  if (!texts(record.details, 1, 24) || !texts(record.sources, 1, 12) || !texts(record.provenance, 1, 24)) return null;
  const data = record as unknown as WordStudyData;
  return codePoints(wordStudyFullText(data, true)) <= MAX_FULL_TEXT ? data : null;
}

/** The attachment as Markdown blocks; an invalid record stops the writer. */
export function wordStudyMarkdown(value: unknown, escape: (text: string) => string): string {
  const data = checkWordStudy(value);
  if (!data) throw new Error(INVALID_WORD_STUDY);
  const section = (title: string, body: string[]) => `<details>\n<summary>${escape(title)}</summary>\n\n${body.join("\n\n")}\n\n</details>`;
  const quoted = data.greekText
    .split("\n")
    .map((line) => `> ${escape(line)}`)
    .join("\n");
  return [
    `**${escape(data.reference)} · ${escape(sourceLabel(data))}**`,
    escape(summaryLine(data)),
    ...(data.englishPhrase ? [`BSB: “${escape(data.englishPhrase)}”`] : []),
    section("Word details", [quoted, ...data.details.map(escape)]),
    section("Sources", data.sources.map(escape)),
    section("Study provenance", data.provenance.map(escape)),
  ].join("\n\n");
}

