// The live preview of the reading preferences in the settings screen: the same custom properties
// the reader's chapter text reads (font, size, line and paragraph spacing, width, alignment), with
// verse numbers and red letters following their switches. The verses come from the installed
// Bibles; Genesis 1:1 in the King James wording is shown even before any Bible is installed.

import { useEffect, useState } from "react";
import { getChapter } from "../native/commands";
import { isNative } from "../native/bridge";
import type { Translation } from "../native/types";
import { useTranslation } from "../preferences/i18n";
import { useReadingPreferences } from "../preferences/ReadingPreferencesProvider";
import { plainText, type Chapter } from "../reader/content";
import { previewSample } from "../reader/ChapterText";
import { buildVerseIndex } from "../reader/verseIndex";
import { useShellStores } from "../shared/ShellStores";
import { useStoreSelection } from "../stores/store";

interface PreviewLine {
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

function installed(translations: readonly Translation[], abbreviation: string, bookCode: string): Translation | undefined {
  return translations.find((translation) => translation.abbreviation.toUpperCase() === abbreviation && translation.books.some((book) => book.code === bookCode));
}

async function verseText(translation: Translation, bookCode: string, chapter: number, verse: string): Promise<string> {
  const content = await getChapter<Chapter>({ translationId: translation.id, bookCode, chapter });
  return buildVerseIndex(content.content).texts.get(verse) ?? "";
}

function usePreviewLines(): PreviewLine[] {
  const stores = useShellStores();
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const [lines, setLines] = useState<PreviewLine[]>(() => [{ ...wanted[0], text: sampleText }]);
  const key = translations.map((translation) => `${translation.id}:${translation.abbreviation}`).join(",");
  useEffect(() => {
    if (!isNative()) return;
    let live = true;
    void Promise.all(
      wanted.map(async (line): Promise<PreviewLine | null> => {
        const translation = installed(translations, line.abbreviation, line.bookCode);
        const text = translation ? await verseText(translation, line.bookCode, line.chapter, line.verse).catch(() => "") : "";
        if (text !== "") return { ...line, text };
        // The King James wording of Genesis 1:1 is known here; the other lines need their Bible.
        return line.abbreviation === "KJV" ? { ...line, text: sampleText } : null;
      }),
    ).then((found) => {
      if (live) setLines(found.filter((line): line is PreviewLine => line !== null));
    });
    return () => {
      live = false;
    };
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  return lines;
}

export function ReadingPreview() {
  const { t } = useTranslation();
  const reading = useReadingPreferences();
  const lines = usePreviewLines();
  return (
    <section className="rounded-xl border border-border bg-background p-4" aria-label={t("Reading preview")} data-reading-preview="">
      <div className="max-w-[var(--reading-width)] font-[family-name:var(--reading-font-family)] text-[length:var(--reading-font-size)] [font-style:var(--reading-font-style)] [font-weight:var(--reading-font-weight)] leading-[var(--reading-line-height)] [text-align:var(--reading-alignment)]">
        {lines.map((line) => (
          <div key={line.caption} data-preview-line={line.caption}>
            <p className="font-sans text-xs text-muted-foreground [font-style:normal] [font-weight:400] [text-align:start]">{line.amharic ? line.caption : t(line.caption)}</p>
            <p
              lang={line.amharic ? "am" : "en"}
              className={`my-[var(--reading-paragraph-spacing)] [&:lang(am)]:font-[family-name:var(--reading-amharic-font-family)] ${line.red && reading.redLetter ? "text-red-700 dark:text-red-400" : ""}`}
              data-red={line.red && reading.redLetter ? "" : undefined}
            >
              {reading.verseNumbers && <sup className="me-1 font-sans text-[0.6em] text-muted-foreground">{line.verse}</sup>}
              {line.text}
            </p>
          </div>
        ))}
      </div>
    </section>
  );
}
