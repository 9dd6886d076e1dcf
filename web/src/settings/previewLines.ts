// The verses the reading preview of the settings screen shows, read from the installed Bibles.
// They are read once for a given set of Bibles and kept: the shell reads them while it is idle
// after start, so that Settings opens with them drawn, without the native reads and a second
// render in the middle of its opening. A read that fails is not kept, so the next opening asks again.

import { getChapter } from "../native/commands";
import { isNative } from "../native/bridge";
import type { Translation } from "../native/types";
import { plainText, type Chapter } from "../reader/content";
import { previewSample } from "../reader/ChapterText";
import { buildVerseIndex } from "../reader/verseIndex";

export interface PreviewLine {
  caption: string;
  verse: string;
  text: string;
  amharic?: boolean;
  red?: boolean;
}

/** The lines the preview shows, each read from the Bible its caption names. */
const wanted = [
  { abbreviation: "KJV", bookCode: "GEN", chapter: 1, verse: "1", caption: "Preview · Genesis 1:1 · KJV" },
  { abbreviation: "AMH54", bookCode: "GEN", chapter: 1, verse: "1", caption: "ዘፍጥረት 1:1 · AMH54", amharic: true },
  { abbreviation: "WEB", bookCode: "JHN", chapter: 14, verse: "27", caption: "John 14:27 · WEB · Red-letter preview", red: true },
] as const;

const sampleText = plainText(previewSample);

/** What the preview shows before its verses are read, and outside the host. */
export const samplePreviewLines: readonly PreviewLine[] = [{ ...wanted[0], text: sampleText }];

function installed(translations: readonly Translation[], abbreviation: string, bookCode: string): Translation | undefined {
  return translations.find((translation) => translation.abbreviation.toUpperCase() === abbreviation && translation.books.some((book) => book.code === bookCode));
}

async function verseText(translation: Translation, bookCode: string, chapter: number, verse: string): Promise<string> {
  const content = await getChapter<Chapter>({ translationId: translation.id, bookCode, chapter });
  return buildVerseIndex(content.content).texts.get(verse) ?? "";
}

/** The set of Bibles the lines depend on. */
export function previewKey(translations: readonly Translation[]): string {
  return translations.map((translation) => `${translation.id}:${translation.abbreviation}`).join(",");
}

interface Kept {
  key: string;
  lines: Promise<readonly PreviewLine[]>;
  done: readonly PreviewLine[] | null;
}
let kept: Kept | null = null;

async function readLines(translations: readonly Translation[]): Promise<{ lines: PreviewLine[]; failed: boolean }> {
  let failed = false;
  const found = await Promise.all(
    wanted.map(async (line): Promise<PreviewLine | null> => {
      const translation = installed(translations, line.abbreviation, line.bookCode);
      const text = translation
        ? await verseText(translation, line.bookCode, line.chapter, line.verse).catch(() => {
            failed = true;
            return "";
          })
        : "";
      if (text !== "") return { ...line, text };
      // The King James wording of Genesis 1:1 is known here; the other lines need their Bible.
      return line.abbreviation === "KJV" ? { ...line, text: sampleText } : null;
    }),
  );
  return { lines: found.filter((line): line is PreviewLine => line !== null), failed };
}

/** The lines for these Bibles once they have been read, else null. */
export function readPreviewLines(translations: readonly Translation[]): readonly PreviewLine[] | null {
  return kept !== null && kept.key === previewKey(translations) ? kept.done : null;
}

/** Reads the lines for these Bibles, or answers the read already made or under way for them. */
export function previewLines(translations: readonly Translation[]): Promise<readonly PreviewLine[]> {
  if (!isNative()) return Promise.resolve(samplePreviewLines);
  const key = previewKey(translations);
  if (kept !== null && kept.key === key) return kept.lines;
  const entry: Kept = {
    key,
    done: null,
    lines: readLines(translations).then(({ lines, failed }) => {
      if (failed) {
        if (kept === entry) kept = null;
      } else entry.done = lines;
      return lines;
    }),
  };
  kept = entry;
  return entry.lines;
}

/** Forgets the lines read (for tests). */
export function forgetPreviewLines(): void {
  kept = null;
}
