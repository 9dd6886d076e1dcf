// Loading the reader's current chapter, and telling the host each time a chapter is shown. A
// chapter that is already on screen is reported again instead of fetched again.

import { useEffect, useRef, useState } from "react";
import { getChapter } from "../native/commands";
import { errorText } from "../native/errors";
import type { Translation } from "../native/types";
import type { Chapter } from "./content";
import { useLatest } from "./useLatest";
import type { ReaderPosition } from "./visitHistory";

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

export function useChapterLoading({ ready, current, translation, onRead }: ChapterLoadingInput) {
  const [shown, setShown] = useState<ShownChapter | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState("");
  const [saveError, setSaveError] = useState("");
  const onReadRef = useLatest(onRead);
  // Read by the effect without being one of its causes: a chapter arriving must not load again.
  const shownRef = useRef(shown);
  shownRef.current = shown;

  useEffect(() => {
    if (!ready || !current || !translation) return;
    const report = () => {
      Promise.resolve(onReadRef.current(current, translation)).then(
        () => setSaveError(""),
        (failure) => setSaveError(errorText(failure)),
      );
    };
    if (shownRef.current && shownRef.current.position === current) {
      report();
      return;
    }
    let live = true;
    setLoading(true);
    setError("");
    setSaveError("");
    setShown(null);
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

  return { shown, loading, error, saveError, dismissSaveError: () => setSaveError("") };
}
