// Loading the reader's current chapter, and telling the host each time a chapter is shown. A
// chapter that is already on screen is reported again instead of fetched again. While a chapter
// is fetched, the one shown before stays the shown chapter. Once a chapter
// is painted, its previous and next chapters are fetched behind it, so that Previous and Next
// show their text in the same frame, without a loading state in between. The host hears of a
// shown chapter only once it is painted: what it does then (saving the position and history,
// drawing its own pages again) never delays the text.

import { useEffect, useRef, useState } from "react";
import { getChapter } from "../native/commands";
import { errorText } from "../native/errors";
import { registerPageFlush } from "../shared/closeFlush";
import type { Translation } from "../native/types";
import type { Chapter } from "./content";
import { neighbourChapter } from "../pickers/navigation";
import { useLatest } from "../shared/useLatest";
import type { ReaderPosition } from "../pickers/visitHistory";

export interface ShownChapter {
  position: ReaderPosition;
  chapter: Chapter;
}

export interface ChapterLoadingInput {
  /** False while the page is hidden or the library or a requested passage is not ready. */
  ready: boolean;
  current: ReaderPosition | null;
  translation: Translation | null;
  onRead: (position: ReaderPosition, translation: Translation) => Promise<void> | void;
}

/** A chapter fetched ahead, for the translation object it was fetched with: the library gives
 * new objects when it is read again (a Bible installed or removed), so a text fetched before
 * that is never shown after it. */
interface Prefetched {
  translation: Translation;
  chapter: Chapter;
}

/** Runs `run` once the frame being prepared has been painted: in a task after the frame that
 * follows it. A window that draws no frames (hidden) runs it after a second. Gives the function
 * that cancels it. */
function afterPaint(run: () => void): () => void {
  let frame = 0;
  let timer = 0;
  const cancel = () => {
    window.clearTimeout(fallback);
    window.clearTimeout(timer);
    cancelAnimationFrame(frame);
  };
  const once = () => {
    cancel();
    run();
  };
  const fallback = window.setTimeout(once, 1000);
  frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(() => {
      timer = window.setTimeout(once, 0);
    });
  });
  return cancel;
}

const chapterKey = (position: { translationId: number; bookCode: string; chapter: number }) =>
  `${position.translationId}/${position.bookCode}/${position.chapter}`;

export function useChapterLoading({ ready, current, translation, onRead }: ChapterLoadingInput) {
  const [shown, setShown] = useState<ShownChapter | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState("");
  const [saveError, setSaveError] = useState("");
  const onReadRef = useLatest(onRead);
  // Read by the effect without being one of its causes: a chapter arriving must not load again.
  const shownRef = useRef(shown);
  shownRef.current = shown;
  // The shown chapter and its neighbours (at most three entries).
  const ahead = useRef(new Map<string, Prefetched>());
  // Shown chapters not yet reported to the host, in the order they were shown.
  const reports = useRef<Array<() => Promise<unknown>>>([]);
  const cancelReports = useRef<(() => void) | null>(null);
  const flushReports = useRef(() => {
    cancelReports.current?.();
    cancelReports.current = null;
    return Promise.all(reports.current.splice(0).map((report) => report()));
  });
  // A reader that goes away, or a window that closes before the next frame, still reports what
  // it showed.
  useEffect(() => {
    const flush = flushReports.current;
    const unregister = registerPageFlush(flush);
    return () => {
      unregister();
      void flush();
    };
  }, []);

  // A chapter fetched ahead is shown in this very render, so the old text is never replaced by a
  // loading state first.
  if (ready && current && translation && shown?.position !== current) {
    const hit = ahead.current.get(chapterKey(current));
    if (hit && hit.translation === translation) {
      setShown({ position: current, chapter: hit.chapter });
      if (loading) setLoading(false);
      if (error) setError("");
    }
  }

  useEffect(() => {
    if (!ready || !current || !translation) return;
    const report = () => {
      reports.current.push(() =>
        Promise.resolve(onReadRef.current(current, translation)).then(
          () => setSaveError(""),
          (failure) => setSaveError(errorText(failure)),
        ),
      );
      cancelReports.current ??= afterPaint(() => void flushReports.current());
    };
    if (shownRef.current && shownRef.current.position === current) {
      report();
      return;
    }
    let live = true;
    // The chapter shown so far stays until the new one is in: its text is replaced in one commit,
    // never removed a frame before.
    setLoading(true);
    setError("");
    setSaveError("");
    getChapter<Chapter>({ translationId: current.translationId, bookCode: current.bookCode, chapter: current.chapter }).then(
      (chapter) => {
        if (!live) return;
        setShown({ position: current, chapter });
        setLoading(false);
        report();
      },
      (failure) => {
        if (!live) return;
        setLoading(false);
        setError(errorText(failure));
      },
    );
    return () => {
      live = false;
    };
  }, [ready, current, translation, onReadRef]);

  // After the chapter is painted: its neighbours, fetched one after the other. A failure only
  // means that chapter is fetched when it is opened.
  useEffect(() => {
    if (!shown || !translation || shown.position.translationId !== translation.id) return;
    const positions = [shown.position, neighbourChapter(translation, shown.position, 1), neighbourChapter(translation, shown.position, -1)];
    const kept = new Map<string, Prefetched>();
    kept.set(chapterKey(shown.position), { translation, chapter: shown.chapter });
    for (const position of positions.slice(1)) {
      const old = position && ahead.current.get(chapterKey(position));
      if (old && old.translation === translation) kept.set(chapterKey(position!), old);
    }
    ahead.current = kept;
    const missing = positions.slice(1).filter((position): position is ReaderPosition => !!position && !kept.has(chapterKey(position)));
    if (missing.length === 0) return;
    let live = true;
    let frame = 0;
    let timer = 0;
    const fetchNext = async () => {
      for (const position of missing) {
        if (!live) return;
        try {
          const chapter = await getChapter<Chapter>({ translationId: position.translationId, bookCode: position.bookCode, chapter: position.chapter });
          if (live) kept.set(chapterKey(position), { translation, chapter });
        } catch {
          // Opened later, it is fetched then and its error shown.
        }
      }
    };
    frame = requestAnimationFrame(() => {
      timer = window.setTimeout(() => void fetchNext(), 0);
    });
    return () => {
      live = false;
      cancelAnimationFrame(frame);
      window.clearTimeout(timer);
    };
  }, [shown, translation]);

  return { shown, loading, error, saveError, dismissSaveError: () => setSaveError("") };
}
