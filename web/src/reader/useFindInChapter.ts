// Find in chapter: the query, its matches, the active match kept in the middle of the pane below
// the sticky toolbar, and Ctrl+F (⌘F) to open it — for the whole window on the main page, only
// inside the reader in a pane. The find state lives in a small store that only the find bar
// renders from, so a keystroke renders the bar and nothing else of the reader. Where the web view
// measures ranges the matches are drawn in a layer under the rendered text, made again at each
// change without rendering the text; else the text draws them as marks, from a deferred copy of
// the matches so that typing stays quick.

import { useCallback, useDeferredValue, useEffect, useLayoutEffect, useMemo, useState, useSyncExternalStore, type RefObject } from "react";
import { Store } from "../stores/store";
import type { ContentNode } from "./content";
import { FindMarkLayer, markLayerAvailable, matchRanges } from "./findMarks";
import { buildSearchText, findMatches, moveMatch, type FindMatch, type SearchText } from "./findText";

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

/** The matches and the active one, as one value that changes only when either does. */
export interface FindMarks {
  matches: readonly FindMatch[];
  active: number;
}

export interface FindState {
  open: boolean;
  query: string;
  marks: FindMarks;
  truncated: boolean;
  /** Marks are drawn and the text has not shown the latest matches yet. */
  updating: boolean;
}

const noMarks: FindMarks = { matches: [], active: -1 };
const closed: FindState = { open: false, query: "", marks: noMarks, truncated: false, updating: false };
const emptySearch: SearchText = { text: "", spans: new Map() };

interface FindElements {
  scroller: RefObject<HTMLDivElement | null>;
  toolbar: RefObject<HTMLDivElement | null>;
  textView: RefObject<HTMLElement | null>;
}

export class FindStore extends Store<FindState> {
  /** The button that opened the find bar; the focus returns to it when the bar closes. */
  readonly toggle: RefObject<HTMLButtonElement | null> = { current: null };
  private search = emptySearch;
  /** The marks the text last committed (marks only). */
  private shownMarks = noMarks;
  private readonly layer: FindMarkLayer;

  constructor(
    readonly layered: boolean,
    readonly elements: FindElements,
  ) {
    super(closed);
    // A highlighted verse and the verse arrived at draw a background of their own over the marks.
    this.layer = new FindMarkLayer({ scroller: () => elements.scroller.current, covered: "[data-highlight], [data-arrival-mark]" });
  }

  /** The chapter's text changed (a new chapter, headings shown or hidden): its matches are taken again. */
  setSearch(search: SearchText): void {
    if (search === this.search) return;
    this.search = search;
    if (this.state.query) this.update(this.state.query, this.state.marks.active);
  }

  show = (): void => {
    if (!this.state.open) this.set({ open: true });
  };

  /** Empties the find state without moving focus (a new chapter). */
  reset = (): void => {
    const { open, query, marks } = this.state;
    if (!open && !query && marks === noMarks) return;
    this.set(closed);
    this.redraw();
  };

  close = (): void => {
    this.reset();
    // The keys go back to the chapter, where Page Down and the arrows scroll it.
    this.elements.scroller.current?.focus({ preventScroll: true });
  };

  setQuery = (query: string): void => this.update(query, 0);

  move = (delta: -1 | 1): void => {
    const { matches, active } = this.state.marks;
    if (matches.length === 0) return;
    this.publish({ matches, active: moveMatch(active, delta, matches.length) }, {});
  };

  /** The text committed these marks (marks only). */
  marksShown = (marks: FindMarks): void => {
    this.shownMarks = marks;
    if (this.state.updating && marks.matches === this.state.marks.matches) this.set({ updating: false });
  };

  /** Draws the current matches over the rendered text, whose text nodes may be new (with
   * `paint` false they are painted by the scroll to the active match that follows). */
  redraw = (paint = true): void => {
    const element = this.elements.textView.current;
    const { matches, active } = this.state.marks;
    if (!this.layered || !element || matches.length === 0) {
      this.layer.clear();
      return;
    }
    this.layer.draw(element, matchRanges(element, matches), active, paint);
  };

  /** Scrolls the active match to the middle of the pane below the sticky toolbar. */
  place = (): void => {
    const container = this.elements.scroller.current;
    const { active } = this.state.marks;
    // Whatever stands in the way of the scroll, the marks are drawn.
    if (!container || active < 0) {
      if (this.layered) this.layer.refresh();
      return;
    }
    const rect = this.layered ? this.layer.activeBox() : container.querySelector<HTMLElement>(`[data-chapter-text] [data-find-match="${active}"]`)?.getBoundingClientRect();
    if (!rect) {
      if (this.layered) this.layer.refresh();
      return;
    }
    const box = container.getBoundingClientRect();
    const toolbarHeight = this.elements.toolbar.current?.offsetHeight ?? 0;
    const wanted = Math.min(container.clientHeight - rect.height, (container.clientHeight + toolbarHeight) / 2);
    container.scrollTop += rect.top - box.top - wanted;
    // The marks around the new place, in the same frame as the scroll.
    if (this.layered) this.layer.refresh();
  };

  dispose(): void {
    super.dispose();
    this.layer.clear();
  }

  private update(query: string, active: number): void {
    const found = findMatches(this.search.text, query);
    const marks = found.matches.length ? { matches: found.matches, active: Math.min(Math.max(active, 0), found.matches.length - 1) } : noMarks;
    this.publish(marks, { query, truncated: found.truncated });
  }

  private publish(marks: FindMarks, rest: Partial<FindState>): void {
    const updating = !this.layered && marks.matches !== this.shownMarks.matches;
    this.set({ ...rest, marks, updating });
    // The open bar places the active match once it has rendered, and the marks are painted then,
    // where the scroll leaves them.
    this.redraw(!(this.layered && this.state.open));
  }
}

export function useFindInChapter({ content, headings, chapterShown, active, pane, scroller, toolbar, textView }: FindInput) {
  const [store] = useState(() => new FindStore(markLayerAvailable(), { scroller, toolbar, textView }));
  useEffect(() => () => store.dispose(), [store]);

  const search = useMemo(() => buildSearchText(content ?? [], headings), [content, headings]);
  useLayoutEffect(() => store.setSearch(search), [store, search]);

  // Marks are drawn by the text: the reader renders for them, a deferred render for new
  // matches, at once for a move to another match of the same ones.
  const wanted = useSyncExternalStore(store.subscribe, store.layered ? () => noMarks : () => store.getSnapshot().marks);
  const deferred = useDeferredValue(wanted);
  const marks = deferred.matches === wanted.matches ? wanted : deferred;
  useLayoutEffect(() => {
    if (!store.layered) store.marksShown(marks);
  }, [store, marks]);

  const show = useCallback(() => {
    if (chapterShown) store.show();
  }, [chapterShown, store]);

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

  return {
    store,
    search,
    /** What the text draws as marks: nothing where the matches are drawn in a layer. */
    markedMatches: marks.matches,
    markedActive: marks.active,
    redraw: store.redraw,
    toggle: store.toggle,
    show,
    close: store.close,
    reset: store.reset,
  };
}
