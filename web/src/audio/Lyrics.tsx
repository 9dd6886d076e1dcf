// The player's lyrics: the verses of the chapter being read, in the order of the recording's
// timings, from an installed Bible of the recording's translation. The verse being read is
// marked and kept in view; choosing a verse seeks to its start.

import { useEffect, useRef, useState } from "react";
import { getChapter } from "../native/commands";
import type { MediaPassage, Translation, VerseTiming } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import type { Chapter } from "../reader/content";
import { buildVerseIndex } from "../reader/verseIndex";
import { labelHoldsVerse } from "../stores/playerLogic";

export interface LyricLine {
  label: string;
  text: string;
  start: number;
}

/** Each timing matched to the verse label that holds it; the first timing of a label is kept. */
export function lyricLines(timings: readonly VerseTiming[], labels: readonly string[], texts: ReadonlyMap<string, string>): LyricLine[] {
  const lines: LyricLine[] = [];
  const seen = new Set<string>();
  for (const timing of [...timings].sort((a, b) => a.start - b.start)) {
    const label = labels.find((candidate) => labelHoldsVerse(candidate, timing.verse));
    if (label === undefined || seen.has(label)) continue;
    seen.add(label);
    lines.push({ label, text: texts.get(label) ?? "", start: timing.start });
  }
  return lines;
}

/** The installed Bible with the passage's translation (abbreviation ignoring case, language)
 * that has its book and chapter. */
export function lyricsBible(translations: readonly Translation[], passage: MediaPassage): Translation | null {
  return (
    translations.find(
      (translation) =>
        translation.abbreviation.toLowerCase() === passage.abbreviation.toLowerCase() &&
        translation.language === passage.language &&
        translation.books.some((book) => book.code === passage.bookCode && book.chapters.includes(passage.chapter)),
    ) ?? null
  );
}

interface Props {
  passage: MediaPassage;
  timings: readonly VerseTiming[];
  translations: readonly Translation[];
  currentVerse: string | null;
  onSeek: (time: number) => void;
  onBrowseBibles?: () => void;
  /** The request for the recording's verse timings, while it has none. */
  timingsRequest?: { loading: boolean; error: string };
  /** Asks for the recording's verse timings, where it can have them. */
  onGetTimings?: () => void;
}

export function Lyrics({ passage, timings, translations, currentVerse, onSeek, onBrowseBibles, timingsRequest, onGetTimings }: Props) {
  const { t } = useTranslation();
  const bible = lyricsBible(translations, passage);
  const [state, setState] = useState<{ lines: LyricLine[] | null; error: boolean }>({ lines: null, error: false });
  const [attempt, setAttempt] = useState(0);
  const list = useRef<HTMLOListElement>(null);
  const translationId = bible?.id ?? null;

  useEffect(() => {
    if (translationId === null || timings.length === 0) return;
    let live = true;
    setState({ lines: null, error: false });
    getChapter<Chapter>({ translationId, bookCode: passage.bookCode, chapter: passage.chapter }).then(
      (chapter) => {
        if (!live) return;
        const index = buildVerseIndex(chapter.content);
        setState({ lines: lyricLines(timings, index.order, index.texts), error: false });
      },
      () => live && setState({ lines: null, error: true }),
    );
    return () => {
      live = false;
    };
  }, [translationId, passage.bookCode, passage.chapter, timings, attempt]);

  const current = state.lines?.find((line) => currentVerse !== null && labelHoldsVerse(line.label, currentVerse))?.label ?? null;
  useEffect(() => {
    const box = list.current;
    const item = current === null ? null : box?.querySelector<HTMLElement>(`[data-lyric="${CSS.escape(current)}"]`);
    if (!box || !item) return;
    const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
    // The verse being read sits a third of the way down the list.
    box.scrollTo?.({ top: item.offsetTop - box.clientHeight / 3, behavior: reduced ? "auto" : "smooth" });
  }, [current]);

  const note = "py-2 text-sm text-muted-foreground";
  if (!bible) {
    return (
      <div className={note} data-lyrics="">
        {t("Download the matching Bible to show lyrics.")}
        {onBrowseBibles && (
          <button type="button" className="ml-2 underline" onClick={onBrowseBibles}>
            {t("Browse Bibles")}
          </button>
        )}
      </div>
    );
  }
  if (timings.length === 0) {
    if (timingsRequest?.loading) return <p className={note} data-lyrics="">{t("Getting timings…")}</p>;
    return (
      <p role={timingsRequest?.error ? "alert" : undefined} className={note} data-lyrics="">
        {timingsRequest?.error ? t(timingsRequest.error) : t("Verse timings are needed to show lyrics.")}
        {onGetTimings && (
          <button type="button" className="ml-2 underline" onClick={onGetTimings}>
            {t("Get verse timings")}
          </button>
        )}
      </p>
    );
  }
  if (state.error) {
    return (
      <p role="alert" className={note} data-lyrics="">
        {t("Could not load the verse text.")}
        <button type="button" className="ml-2 underline" onClick={() => setAttempt((value) => value + 1)}>
          {t("Retry")}
        </button>
      </p>
    );
  }
  if (!state.lines) return <p className={note} data-lyrics="">{t("Loading verse text…")}</p>;
  if (state.lines.length === 0) return <p className={note} data-lyrics="">{t("No verse text matches this recording’s timings.")}</p>;
  return (
    <ol ref={list} className="relative mt-2 max-h-48 overflow-y-auto rounded-xl border border-border p-1 text-sm" data-lyrics="">
      {state.lines.map((line) => (
        <li key={line.label}>
          <button
            type="button"
            data-lyric={line.label}
            aria-current={line.label === current ? "true" : undefined}
            className="w-full rounded-lg px-2 py-1 text-left hover:bg-accent aria-[current=true]:bg-accent aria-[current=true]:font-medium"
            onClick={() => onSeek(line.start)}
          >
            {fill(t("Verse {label}: {text}"), { label: line.label, text: line.text })}
          </button>
        </li>
      ))}
    </ol>
  );
}
