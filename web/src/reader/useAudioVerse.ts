// The verse of the chapter shown that a recording is reading, when the recording is of this
// Bible and chapter; the text follows it into view.

import { useEffect, useMemo, type RefObject } from "react";
import type { Translation } from "../native/types";
import { labelHoldsVerse } from "../stores/playerLogic";
import type { AudioReading } from "../stores/playbackStore";
import type { ShownChapter } from "./useChapterLoading";
import type { VerseIndex } from "./verseIndex";

export function useAudioVerse(reading: AudioReading | null | undefined, translation: Translation | null, shown: ShownChapter | null, index: VerseIndex, textView: RefObject<HTMLDivElement | null>) {
  const audioVerse = useMemo(() => {
    if (!reading || !translation || !shown) return null;
    const passage = reading.passage;
    if (passage.abbreviation.toLowerCase() !== translation.abbreviation.toLowerCase() || passage.language !== translation.language) return null;
    if (passage.bookCode !== shown.position.bookCode || passage.chapter !== shown.position.chapter) return null;
    return index.order.find((label) => labelHoldsVerse(label, reading.verse)) ?? null;
  }, [reading, translation, shown, index]);
  useEffect(() => {
    if (!audioVerse) return;
    const element = textView.current?.querySelector(`[data-verse="${CSS.escape(audioVerse)}"]`);
    const reduce = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches;
    element?.scrollIntoView?.({ block: "center", behavior: reduce ? "auto" : "smooth" });
  }, [audioVerse, textView]);
  return audioVerse;
}
