// Arriving at a verse: the verse is scrolled to the middle and marked; a requested passage may
// dim the other verses for a few seconds, until the reader touches the text.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import type { ShownChapter } from "./useChapterLoading";
import type { ReaderPosition } from "./visitHistory";

export interface ArrivalInput {
  shown: ShownChapter | null;
  current: ReaderPosition | null;
  anchorPrefix: string;
  dimOnArrival: boolean;
  requestedPassage: ReaderPosition | null | undefined;
  /** The visit reached by going back or forward: it is marked, but keeps its own scroll. */
  restoring: ReaderPosition | null;
}

const DIM_MS = 5000;

export function useArrival({ shown, current, anchorPrefix, dimOnArrival, requestedPassage, restoring }: ArrivalInput) {
  const [arrival, setArrival] = useState<{ verse: string; dim: boolean } | null>(null);
  const arrivedFor = useRef<ReaderPosition | null>(null);

  useLayoutEffect(() => {
    if (!shown || !current || shown.position !== current || !current.verse || arrivedFor.current === current) return;
    arrivedFor.current = current;
    if (current !== restoring) {
      const target = document.getElementById(`${anchorPrefix}-verse-${current.verse}`);
      target?.scrollIntoView({ block: "center", behavior: "instant" as ScrollBehavior });
    }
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
