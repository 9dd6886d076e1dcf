// "Compare versions": the same verse in every installed Bible.

import { useEffect, useState } from "react";
import { getChapter } from "../../native/commands";
import { errorText } from "../../native/errors";
import type { Translation } from "../../native/types";
import { useTranslation } from "../../preferences/i18n";
import { placeVerseLabels } from "../../reader/verseLabels";
import { buildVerseIndex } from "../../reader/verseIndex";
import type { Chapter } from "../../reader/content";
import { StudyVerseList, type StudyVerseActions } from "./StudyVerses";
import { card } from "./studyCards";
import type { StudyPosition } from "./studyPosition";

interface CompareRow {
  translation: Translation;
  /** The labels that hold the verse in this Bible, and their texts; null when it has none. */
  verses: Array<{ label: string; text: string }> | null;
  error?: string;
}

export function CompareVersions({ position, verse, translations, onOpenReference, verseActions }: { position: StudyPosition; verse: string; translations: readonly Translation[]; onOpenReference?: (reference: string, translationId: number) => Promise<void>; verseActions?: StudyVerseActions }) {
  const { t } = useTranslation();
  const [rows, setRows] = useState<CompareRow[] | null>(null);
  const [failure, setFailure] = useState("");
  useEffect(() => {
    let live = true;
    setRows(null);
    Promise.all(
      translations.map(async (translation): Promise<CompareRow> => {
        if (!translation.books.some((book) => book.code === position.bookCode)) return { translation, verses: null };
        try {
          const chapter = await getChapter<Chapter>({ translationId: translation.id, bookCode: position.bookCode, chapter: position.chapter });
          const index = buildVerseIndex(chapter.content);
          // The same label, else the labels whose numbers cover the verse's number or range.
          const labels = placeVerseLabels([verse], index.order);
          return { translation, verses: labels && labels.map((label) => ({ label, text: index.texts.get(label) ?? "" })) };
        } catch (error) {
          return { translation, verses: null, error: errorText(error) };
        }
      }),
    ).then((made) => live && setRows(made));
    return () => {
      live = false;
    };
  }, [translations, position.bookCode, position.chapter, verse]);
  const read = (translation: Translation, label: string) => {
    setFailure("");
    onOpenReference?.(`${position.bookCode} ${position.chapter}:${label}`, translation.id).catch((error) => setFailure(errorText(error)));
  };
  return (
    <div className="flex flex-col gap-2">
      <p className="text-sm text-muted-foreground">{t("Compare the same verse numbers in your installed Bibles. Some editions use different numbering.")}</p>
      {translations.length < 2 && <p className="text-sm">{t("Add another Bible from the catalog to compare versions.")}</p>}
      {failure && <p role="alert" className="text-sm text-destructive">{failure}</p>}
      {!rows ? (
        <p className="text-sm text-muted-foreground">{t("Loading versions…")}</p>
      ) : (
        rows.map(({ translation, verses, error }) => {
          const numbered = !!verses && verses.length > 1;
          const bookName = translation.books.find((book) => book.code === position.bookCode)?.name ?? position.bookCode;
          return (
            <article key={translation.id} className={card} data-compare-translation={translation.abbreviation}>
              <div className="flex items-start justify-between gap-2">
                <div>
                  <h3 className="font-medium">{translation.name}</h3>
                  <p className="text-xs text-muted-foreground">{`${translation.abbreviation} · ${position.chapter}:${verses ? verses.map((entry) => entry.label).join(", ") : verse}`}</p>
                </div>
                {verses && onOpenReference && (
                  <button type="button" className="h-7 shrink-0 rounded-md border border-border px-2 text-xs hover:bg-accent" onClick={() => read(translation, verses[0].label)}>
                    {t("Read passage")}
                  </button>
                )}
              </div>
              {error ? (
                <p role="alert" className="text-sm">{error}</p>
              ) : !verses ? (
                <p className="text-sm">{t("This passage is unavailable in this edition.")}</p>
              ) : verseActions ? (
                <StudyVerseList
                  actions={verseActions}
                  empty={t("The source retains an empty verse here.")}
                  items={verses.map((entry) => ({
                    verse: {
                      translationId: translation.id,
                      bookCode: position.bookCode,
                      chapter: position.chapter,
                      bookName,
                      abbreviation: translation.abbreviation,
                      direction: translation.direction,
                      language: translation.language,
                      verse: entry.label,
                      text: entry.text,
                    },
                    number: numbered ? entry.label : null,
                  }))}
                />
              ) : (
                <div className="flex flex-col gap-1 text-sm">
                  {verses.map((entry) => (
                    <p key={entry.label}>
                      {numbered && <sup className="mr-1 font-medium">{entry.label}</sup>}
                      {entry.text || <span className="italic text-muted-foreground">{t("The source retains an empty verse here.")}</span>}
                    </p>
                  ))}
                </div>
              )}
            </article>
          );
        })
      )}
    </div>
  );
}
