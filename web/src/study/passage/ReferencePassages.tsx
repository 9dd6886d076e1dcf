// The passages of cross references in the study pane: each reference read in its Bible, with
// the treasury's links followed in place.

import { useEffect, useState } from "react";
import { errorText } from "../../native/errors";
import type { Translation } from "../../native/types";
import { fill, useTranslation } from "../../preferences/i18n";
import { standardBook } from "../../native/books";
import { StudyVerseList, type StudyVerseActions } from "./StudyVerses";
import { loadReferencePassage, type ReadChapter, type ReferencePassage } from "./referencePassage";
import type { CrossReference } from "./studyData";
import { card } from "./studyCards";

export interface PassageSources {
  translations: readonly Translation[];
  read: ReadChapter;
  onOpen?: (reference: string, translationId: number) => Promise<void>;
  actions?: StudyVerseActions;
}

/** Opens a reference and keeps the failure to show beside the control that asked. */
function useOpener(onOpen: PassageSources["onOpen"], sourceId: number) {
  const [failure, setFailure] = useState("");
  const open = onOpen
    ? (reference: string) => {
        setFailure("");
        onOpen(reference, sourceId).catch((error) => setFailure(errorText(error)));
      }
    : undefined;
  return { open, failure };
}

export function TreasuryLink({ text, reference, sourceId, onOpen }: { text: string; reference: string; sourceId: number; onOpen: PassageSources["onOpen"] }) {
  const { t } = useTranslation();
  const { open, failure } = useOpener(onOpen, sourceId);
  if (!open) return <span>{text}</span>;
  return (
    <>
      <button type="button" className="text-primary underline" aria-label={fill(t("Open {reference} in study pane"), { reference })} onClick={() => open(reference)}>
        {text}
      </button>
      {failure && <span role="alert" className="ml-1 text-xs text-destructive">{failure}</span>}
    </>
  );
}

export function ReferencePassageView({ label, reference, sourceId, sources }: { label: string; reference: CrossReference; sourceId: number; sources: PassageSources }) {
  const { t } = useTranslation();
  const [full, setFull] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [state, setState] = useState<{ passage: ReferencePassage | null; error: string }>({ passage: null, error: "" });
  const { open, failure } = useOpener(sources.onOpen, sourceId);
  const { translations, read } = sources;

  useEffect(() => {
    let live = true;
    loadReferencePassage(reference, translations, sourceId, read, full).then(
      (passage) => live && setState({ passage, error: "" }),
      (error) => live && setState({ passage: null, error: errorText(error) }),
    );
    return () => {
      live = false;
    };
  }, [reference, translations, sourceId, read, full, attempt]);

  const { passage, error } = state;
  const heading = passage ? `${label} · ${passage.translation.abbreviation}` : label;
  const start = `${reference.start.bookCode} ${reference.start.chapter}:${reference.start.verse}`;
  const nameIn = (code: string) => passage?.translation.books.find((book) => book.code === code)?.name ?? standardBook(code)?.name ?? code;
  const verseNumber = (shown: ReferencePassage["verses"][number]) =>
    `${passage?.spansBooks ? `${nameIn(shown.bookCode)} ` : ""}${passage?.spansChapters ? `${shown.chapter}:` : ""}${shown.label}`;
  return (
    <article className={card} aria-label={label}>
      {open ? (
        <button type="button" className="self-start text-left font-medium text-primary hover:underline" onClick={() => open(start)}>
          {heading}
        </button>
      ) : (
        <h3 className="font-medium">{heading}</h3>
      )}
      {failure && <p role="alert" className="text-xs text-destructive">{failure}</p>}
      {error ? (
        <div role="alert" className="flex items-center gap-2 text-sm">
          <span>{error}</span>
          <button type="button" className="rounded-md border border-border px-2 py-0.5 text-xs" onClick={() => setAttempt((value) => value + 1)}>
            {t("Retry")}
          </button>
        </div>
      ) : !passage ? (
        <p className="text-sm text-muted-foreground">{t("Loading passage…")}</p>
      ) : (
        <>
          {sources.actions ? (
            <StudyVerseList
              actions={sources.actions}
              empty={t("The source retains an empty verse here.")}
              items={passage.verses.map((shown) => ({
                verse: {
                  translationId: passage.translation.id,
                  bookCode: shown.bookCode,
                  chapter: shown.chapter,
                  bookName: nameIn(shown.bookCode),
                  abbreviation: passage.translation.abbreviation,
                  direction: passage.translation.direction,
                  language: passage.translation.language,
                  verse: shown.label,
                  text: shown.text,
                },
                number: verseNumber(shown),
              }))}
            />
          ) : (
            <div className="flex flex-col gap-1 text-sm">
              {passage.verses.map((shown) => (
                <p key={`${shown.bookCode}/${shown.chapter}/${shown.label}`}>
                  <sup className="mr-1 font-medium">{verseNumber(shown)}</sup>
                  {shown.text || <span className="italic text-muted-foreground">{t("The source retains an empty verse here.")}</span>}
                </p>
              ))}
            </div>
          )}
          {passage.incomplete && <p className="text-xs text-muted-foreground">{t("Some verses in this range are unavailable in this edition.")}</p>}
          {passage.hasMore && (
            <button type="button" className="self-start rounded-md border border-border px-2 py-1 text-xs" onClick={() => setFull(true)}>
              {t("Show full range")}
            </button>
          )}
        </>
      )}
    </article>
  );
}
