// Following a passage citation: the installed translation with the cited abbreviation and
// language, its book and chapter, and every cited verse label matched against the chapter's own
// labels (exactly ignoring case, else the part before a "-", else a range label holding the
// number), so "5-6" opens at verse 5 and "7" opens at a range label "6-8".

import type { ReadingPosition, SavedPassage, Translation } from "../native/types";
import { fill } from "../preferences/i18n";
import { checkPassageCitation } from "./noteDocument";

export function resolveLabel(cited: string, labels: readonly string[]): string | null {
  const lower = cited.toLowerCase();
  const exact = labels.find((label) => label.toLowerCase() === lower);
  if (exact) return exact;
  const head = lower.split("-")[0];
  const byHead = labels.find((label) => label.toLowerCase() === head);
  if (byHead) return byHead;
  if (!/^\d+$/.test(head)) return null;
  const number = Number(head);
  return (
    labels.find((label) => {
      const range = /^(\d+)-(\d+)$/.exec(label);
      return !!range && Number(range[1]) <= number && number <= Number(range[2]);
    }) ?? null
  );
}

export async function resolveCitation(
  value: unknown,
  translations: readonly Translation[],
  chapterLabels: (position: ReadingPosition) => Promise<string[]>,
  t: (text: string) => string = (text) => text,
): Promise<ReadingPosition> {
  const citation: SavedPassage | null = checkPassageCitation(value);
  if (!citation) throw new Error(t("This passage citation is invalid."));
  const translation = translations.find(
    (candidate) =>
      candidate.abbreviation.toLowerCase() === citation.abbreviation.toLowerCase() && candidate.language.toLowerCase() === citation.language.toLowerCase(),
  );
  if (!translation) {
    throw new Error(fill(t("Import {abbreviation} ({language}) to open this citation."), { abbreviation: citation.abbreviation, language: citation.language }));
  }
  const book = translation.books.find((candidate) => candidate.code === citation.bookCode);
  if (!book || !book.chapters.includes(citation.chapter)) throw new Error(t("The cited chapter is unavailable in this Bible."));
  const position = { translationId: translation.id, bookCode: citation.bookCode, chapter: citation.chapter };
  const labels = await chapterLabels(position);
  const resolved = citation.verses.map((verse) => resolveLabel(verse, labels));
  if (resolved.some((label) => label === null)) throw new Error(t("The cited verses are unavailable in this Bible."));
  return { ...position, verse: resolved[0]! };
}
