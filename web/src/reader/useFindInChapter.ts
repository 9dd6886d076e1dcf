// Find in chapter: the query, its matches on a deferred copy (so typing stays quick), the active
// match kept in the middle of the pane below the sticky toolbar, and Ctrl+F (⌘F) to open it —
// for the whole window on the main page, only inside the reader in a pane.

import { useCallback, useDeferredValue, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { ContentNode } from "./content";
import { buildSearchText, findMatches, moveMatch } from "./findText";

export interface FindInput {
  content: readonly ContentNode[] | undefined;
  headings: boolean;
  chapterShown: boolean;
  active: boolean;
  pane: boolean;
  scroller: RefObject<HTMLDivElement | null>;
  toolbar: RefObject<HTMLDivElement | null>;
}

export function useFindInChapter({ content, headings, chapterShown, active, pane, scroller, toolbar }: FindInput) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [index, setIndex] = useState(0);
  const toggle = useRef<HTMLButtonElement>(null);

  const search = useMemo(() => buildSearchText(content ?? [], headings), [content, headings]);
  const deferredQuery = useDeferredValue(open ? query : "");
  const found = useMemo(() => findMatches(search.text, deferredQuery), [search, deferredQuery]);
  const activeMatch = found.matches.length ? Math.min(index, found.matches.length - 1) : -1;
  const updating = (open ? query : "") !== deferredQuery;

  const place = useCallback(() => {
    const container = scroller.current;
    if (!container || activeMatch < 0) return;
    const mark = container.querySelector<HTMLElement>(`[data-find-match="${activeMatch}"]`);
    if (!mark) return;
    const box = container.getBoundingClientRect();
    const rect = mark.getBoundingClientRect();
    const toolbarHeight = toolbar.current?.offsetHeight ?? 0;
    const wanted = Math.min(container.clientHeight - rect.height, (container.clientHeight + toolbarHeight) / 2);
    container.scrollTop += rect.top - box.top - wanted;
  }, [activeMatch, scroller, toolbar]);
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
