// Where a newly shown chapter is placed in the reader's scroll: at its top, at the verse that was
// at the top when its visit was left, or at a pane's restored progress; and the keys that move
// through it (Home, End, Page Up, Page Down, the space bar) by its real layout.

import { useEffect, useLayoutEffect, useRef, type KeyboardEvent, type RefObject } from "react";
import type { ReaderPosition, Visit } from "../pickers/visitHistory";
import type { ShownChapter } from "./useChapterLoading";
import { anchorAt, holdPlace, pageHeight, type PlaceTarget } from "./verseAnchor";
import { holdProgress } from "./versePlace";

export interface RestoredScroll {
  revision: number;
  progress: number;
  position: ReaderPosition;
}

/** Whether a pane's restored scroll applies to the chapter just shown: a revision not yet used, for
 * the same passage. */
function restoresPane(restore: RestoredScroll | null | undefined, shown: ReaderPosition, used: number | null): boolean {
  if (!restore || restore.revision === used) return false;
  const { position } = restore;
  return position.translationId === shown.translationId && position.bookCode === shown.bookCode && position.chapter === shown.chapter;
}

interface Placement {
  shown: ShownChapter | null;
  scroller: RefObject<HTMLDivElement | null>;
  textView: RefObject<HTMLDivElement | null>;
  /** The visit being returned to, with its anchor and progress. */
  restoration: { readonly current: Visit | null };
  paneRestore: { readonly current: RestoredScroll | null | undefined };
  onScrollPlaced: { readonly current: ((scroller: HTMLElement) => void) | undefined };
  clearSelection: () => void;
  resetFind: () => void;
}

export function useChapterPlacement({ shown, scroller, textView, restoration, paneRestore, onScrollPlaced, clearSelection, resetFind }: Placement) {
  const restoredFor = useRef<ReaderPosition | null>(null);
  const restoredRevision = useRef<number | null>(null);
  const cancelHold = useRef<() => void>(() => {});
  useEffect(() => () => cancelHold.current(), []);
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!shown || !element) return;
    clearSelection();
    resetFind();
    const restoring = restoration.current;
    if (restoring && restoring.position === shown.position && restoredFor.current !== shown.position) {
      restoredFor.current = shown.position;
      cancelHold.current();
      // The visit comes back at the verse that was at the top; its progress serves a visit left
      // before any verse was shown.
      const held = restoring.anchor && holdPlace(element, textView.current, restoring.anchor, () => onScrollPlaced.current?.(element));
      if (held) cancelHold.current = held;
      else element.scrollTop = restoring.progress * (element.scrollHeight - element.clientHeight);
    } else if (restoresPane(paneRestore.current, shown.position, restoredRevision.current)) {
      // A pane's progress is kept by verses, so it comes back at its verse whatever heights the
      // paragraphs not yet drawn are given.
      restoredRevision.current = paneRestore.current!.revision;
      cancelHold.current();
      cancelHold.current = holdProgress(element, paneRestore.current!.progress, () => onScrollPlaced.current?.(element));
    } else {
      element.scrollTop = 0;
    }
  }, [shown, clearSelection, resetFind, restoration, paneRestore, onScrollPlaced, scroller, textView]);

  /** Home, End, Page Up, Page Down and the space bar in the text: each lands where it says in the
   * chapter's real layout, not in the estimated one (see verseAnchor). */
  const onScrollKey = (event: KeyboardEvent) => {
    const element = scroller.current;
    const target = event.target as Element;
    if (!element || !textView.current || event.defaultPrevented || event.altKey || event.metaKey) return;
    if (target !== element && (!textView.current?.contains(target) || target.closest("button,a,input,textarea,select,[contenteditable],[role=menu]"))) return;
    const page = (direction: 1 | -1) => () => anchorAt(element, textView.current, direction * pageHeight(element, textView.current));
    const jumps: Record<string, PlaceTarget | (() => PlaceTarget | undefined)> = {
      Home: "top",
      End: "end",
      PageDown: page(1),
      PageUp: page(-1),
      " ": page(event.shiftKey ? -1 : 1),
    };
    const where = jumps[event.key];
    if (!where || (event.ctrlKey && event.key !== "Home" && event.key !== "End")) return;
    event.preventDefault();
    cancelHold.current();
    const held = holdPlace(element, textView.current, where, () => onScrollPlaced.current?.(element));
    cancelHold.current = held || (() => {});
    // A text without verse numbers (an introduction) pages by pixels.
    if (!held && typeof where === "function") element.scrollTop += (event.key === "PageUp" || (event.key === " " && event.shiftKey) ? -1 : 1) * pageHeight(element, textView.current);
  };
  return { onScrollKey };
}
