// The live preview of the reading preferences in the settings screen: the same custom properties
// the reader's chapter text reads (font, size, line and paragraph spacing, width, alignment), with
// verse numbers and red letters following their switches. The verses come from the installed
// Bibles; Genesis 1:1 in the King James wording is shown even before any Bible is installed.

import { useEffect, useState } from "react";
import { useTranslation } from "../preferences/i18n";
import { useReadingPreferences } from "../preferences/ReadingPreferencesProvider";
import { useShellStores } from "../shared/ShellStores";
import { useStoreSelection } from "../stores/store";
import { previewKey, previewLines, readPreviewLines, samplePreviewLines, type PreviewLine } from "./previewLines";

function usePreviewLines(): readonly PreviewLine[] {
  const stores = useShellStores();
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  // Lines already read for these Bibles are drawn in the first render.
  const [lines, setLines] = useState<readonly PreviewLine[]>(() => readPreviewLines(translations) ?? samplePreviewLines);
  const key = previewKey(translations);
  useEffect(() => {
    if (readPreviewLines(translations) === lines) return;
    let live = true;
    void previewLines(translations).then((found) => {
      if (live) setLines(found);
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
              className={`my-[var(--reading-paragraph-spacing)] [&:lang(am)]:font-[family-name:var(--reading-amharic-font-family)] ${line.red && reading.redLetter ? "text-red-700 dark:text-red-300" : ""}`}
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
