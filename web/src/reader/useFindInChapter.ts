// Find in chapter: the query, its matches, the active match kept in the middle of the pane below
// the sticky toolbar, and Ctrl+F (⌘F) to open it — for the whole window on the main page, only
// inside the reader in a pane. Where the web view draws highlight ranges the matches are ranges
// over the rendered text, made here at each keystroke without rendering the text again; else
// the text draws them as marks, from a deferred copy of the query so that typing stays quick.

import { useCallback, useDeferredValue, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { ContentNode } from "./content";
import { drawRanges, highlightRangesAvailable, matchRanges } from "./findHighlights";
import { buildSearchText, findMatches, moveMatch, type FindMatch } from "./findText";

export interface FindInput {
  content: readonly ContentNode[] | undefined;
  headings: boolean;
  chapterShown: boolean;
  active: boolean;
  pane: boolean;
  scroller: RefObject<HTMLDivElement | null>;
  toolbar: RefObject<HTMLDivElement | null>;
  /** The element the chapter text is rendered in. */
  textView: RefObject<HTMLElement | null>;
}

const noMatches: readonly FindMatch[] = [];

export function useFindInChapter({ content, headings, chapterShown, active, pane, scroller, toolbar, textView }: FindInput) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [index, setIndex] = useState(0);
  const toggle = useRef<HTMLButtonElement>(null);
  const [ranged] = useState(highlightRangesAvailable);

  const search = useMemo(() => buildSearchText(content ?? [], headings), [content, headings]);
  const shownQuery = open ? query : "";
  const deferredQuery = useDeferredValue(shownQuery);
  const searched = ranged ? shownQuery : deferredQuery;
  const found = useMemo(() => findMatches(search.text, searched), [search, searched]);
  const activeMatch = found.matches.length ? Math.min(index, found.matches.length - 1) : -1;
  const updating = shownQuery !== searched;

  // The ranges drawn now, made again after each commit of the text (whose text nodes may be new).
  const drawn = useRef<{ clear: () => void; active: Range[] }>({ clear: () => {}, active: [] });
  const wanted = useRef({ matches: found.matches, activeMatch });
  wanted.current = { matches: found.matches, activeMatch };
  const redraw = useCallback(() => {
    drawn.current.clear();
    drawn.current = { clear: () => {}, active: [] };
    const element = textView.current;
    const { matches, activeMatch: current } = wanted.current;
    if (!ranged || !element || matches.length === 0) return;
    const ranges = matchRanges(element, matches, current);
    drawn.current = { clear: drawRanges(ranges), active: ranges.activeRanges };
  }, [ranged, textView]);
  useLayoutEffect(() => redraw(), [found, activeMatch, redraw]);
  useEffect(() => () => drawn.current.clear(), []);

  const place = useCallback(() => {
    const container = scroller.current;
    if (!container || activeMatch < 0) return;
    const target = ranged ? drawn.current.active[0] : container.querySelector<HTMLElement>(`[data-find-match="${activeMatch}"]`);
    if (!target) return;
    const box = container.getBoundingClientRect();
    const rect = target.getBoundingClientRect();
    const toolbarHeight = toolbar.current?.offsetHeight ?? 0;
    const wanted = Math.min(container.clientHeight - rect.height, (container.clientHeight + toolbarHeight) / 2);
    container.scrollTop += rect.top - box.top - wanted;
  }, [activeMatch, ranged, scroller, toolbar]);
  useLayoutEffect(() => {
    if (open) place();
  }, [open, found, place]);
  useEffect(() => {
    if (!open) return;
    const observer = new ResizeObserver(() => place());
    if (scroller.current) observer.observe(scroller.current);
    if (toolbar.current) observer.observe(toolbar.current);
    window.addEventListener("resize", place);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", place);
    };
  }, [open, place, scroller, toolbar]);

  const show = useCallback(() => {
    if (chapterShown) setOpen(true);
  }, [chapterShown]);
  /** Empties the find state without moving focus (a new chapter). */
  const reset = useCallback(() => {
    setOpen(false);
    setQuery("");
    setIndex(0);
  }, []);
  const close = useCallback(() => {
    reset();
    toggle.current?.focus();
  }, [reset]);

  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== "f" || event.altKey) return;
      const target = event.target instanceof Node ? event.target : null;
      if (pane && !(target && scroller.current?.parentElement?.contains(target))) return;
      if (!pane && document.querySelector("[role=dialog],[role=alertdialog]")) return;
      event.preventDefault();
      show();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, pane, show, scroller]);

  const count = found.matches.length;
  return {
    open,
    query,
    search,
    found,
    activeMatch,
    updating,
    /** What the text draws as marks: nothing where the matches are highlight ranges. */
    markedMatches: ranged ? noMatches : found.matches,
    markedActive: ranged ? -1 : activeMatch,
    redraw,
    toggle,
    show,
    close,
    reset,
    setQuery: (text: string) => {
      setQuery(text);
      setIndex(0);
    },
    move: (delta: -1 | 1) => setIndex((value) => moveMatch(Math.min(value, Math.max(count - 1, 0)), delta, count)),
  };
}
