// Arriving at a verse: the verse is brought to the top of the view and marked; a requested passage may
// dim the other verses for a few seconds, until the reader touches the text.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import type { ShownChapter } from "./useChapterLoading";
import { holdPlace } from "./verseAnchor";
import type { ReaderPosition } from "../pickers/visitHistory";

export interface ArrivalInput {
  shown: ShownChapter | null;
  current: ReaderPosition | null;
  anchorPrefix: string;
  dimOnArrival: boolean;
  requestedPassage: ReaderPosition | null | undefined;
  /** The visit reached by going back or forward: it is marked, but keeps its own scroll. */
  restoring: ReaderPosition | null;
  /** Told when the verse is scrolled to again after the first frames (see below). */
  onPlaced?: (scroller: HTMLElement) => void;
}

const DIM_MS = 5000;
export function useArrival({ shown, current, anchorPrefix, dimOnArrival, requestedPassage, restoring, onPlaced }: ArrivalInput) {
  const [arrival, setArrival] = useState<{ verse: string; dim: boolean } | null>(null);
  const arrivedFor = useRef<ReaderPosition | null>(null);
  const placed = useRef(onPlaced);
  placed.current = onPlaced;
  const cancelHold = useRef<() => void>(() => {});
  useEffect(() => () => cancelHold.current(), []);

  useLayoutEffect(() => {
    if (!shown || !current || shown.position !== current || !current.verse || arrivedFor.current === current) return;
    arrivedFor.current = current;
    const target = current !== restoring ? document.getElementById(`${anchorPrefix}-verse-${current.verse}`) : null;
    const scroller = target?.closest<HTMLElement>("[data-reader-scroll]");
    if (target && scroller) {
      // The verse's number comes to the top of the view; the chapter's first verse keeps the
      // chapter's heading above it.
      const text = target.closest<HTMLElement>("[data-chapter-text]");
      const first = text?.querySelector("[data-verse-number]") === target;
      cancelHold.current();
      target.scrollIntoView({ block: "start", behavior: "instant" as ScrollBehavior });
      const held = holdPlace(scroller, text, first ? "top" : { verse: current.verse, offset: 0 }, () => placed.current?.(scroller));
      cancelHold.current = held || (() => {});
    }
    // A jump (palette, search hit, Continue reading) brings the keyboard to the verse as well: its
    // number takes the focus, so that Tab and the arrow keys go on from there.
    if (target && current === requestedPassage) target.querySelector<HTMLElement>("[data-verse-number-button]")?.focus({ preventScroll: true });
    setArrival({ verse: current.verse, dim: dimOnArrival && current === requestedPassage });
  }, [shown, current, anchorPrefix, dimOnArrival, requestedPassage, restoring]);

  useEffect(() => {
    if (!arrival?.dim) return;
    const timer = window.setTimeout(() => setArrival((value) => (value ? { ...value, dim: false } : value)), DIM_MS);
    return () => window.clearTimeout(timer);
  }, [arrival]);

  /** Any touch of the text ends the dimming. */
  const interact = useCallback(() => setArrival((value) => (value?.dim ? { ...value, dim: false } : value)), []);
  return { arrival, interact };
}
