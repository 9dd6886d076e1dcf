// The find bar: the query field, the match status, previous/next and close. The chapter's bar
// renders from the reader's find store by itself, so that a keystroke renders the bar alone.

import { forwardRef, memo, useEffect, useLayoutEffect, useRef } from "react";
import ChevronDown from "lucide-react/icons/chevron-down";
import ChevronUp from "lucide-react/icons/chevron-up";
import X from "lucide-react/icons/x";
import { fill, useTranslation } from "../preferences/i18n";
import { useStore } from "../stores/store";
import { FIND_QUERY_LIMIT, findStatus } from "./findText";
import type { FindStore } from "./useFindInChapter";

interface Props {
  query: string;
  updating: boolean;
  index: number;
  count: number;
  truncated: boolean;
  scope?: "chapter" | "resource";
  onQuery: (text: string) => void;
  onMove: (delta: -1 | 1) => void;
  onClose: () => void;
}

export const FindBar = forwardRef<HTMLDivElement, Props>(function FindBar(props, ref) {
  const { t } = useTranslation();
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  const status = findStatus(props);
  const fieldLabel = props.scope === "resource" ? "Search this resource" : "Search this chapter";
  const placeholder = props.scope === "resource" ? "Find in this resource…" : "Find in this chapter…";
  const button = "grid h-8 w-8 place-items-center rounded-lg hover:bg-accent disabled:opacity-40";
  return (
    <div ref={ref} className="flex flex-col gap-1 border-b border-border bg-background py-2 ps-3 pe-6" data-find-bar="">
      <div className="mx-auto flex w-full max-w-[var(--reading-width)] items-center gap-2">
        <input
          ref={input}
          type="search"
          value={props.query}
          maxLength={FIND_QUERY_LIMIT}
          aria-label={t(fieldLabel)}
          placeholder={t(placeholder)}
          className="h-8 min-w-0 flex-1 rounded-lg border border-input bg-background px-3 text-sm outline-none focus:ring-2 focus:ring-ring"
          onChange={(event) => props.onQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              props.onMove(event.shiftKey ? -1 : 1);
            } else if (event.key === "Escape") {
              event.preventDefault();
              event.stopPropagation();
              props.onClose();
            }
          }}
        />
        <span className="min-w-20 text-end text-xs text-muted-foreground tabular-nums" aria-live="polite" data-find-status="">
          {status.values ? fill(status.text, status.values) : t(status.text)}
        </span>
        <button type="button" className={button} aria-label={t("Previous match")} title={t("Previous match")} disabled={props.count === 0} onClick={() => props.onMove(-1)}>
          <ChevronUp className="h-4 w-4" />
        </button>
        <button type="button" className={button} aria-label={t("Next match")} title={t("Next match")} disabled={props.count === 0} onClick={() => props.onMove(1)}>
          <ChevronDown className="h-4 w-4" />
        </button>
        <button type="button" className={button} aria-label={t("Close find")} title={t("Close find")} onClick={props.onClose}>
          <X className="h-4 w-4" />
        </button>
      </div>
      {props.truncated && !props.updating && (
        <p className="mx-auto w-full max-w-[var(--reading-width)] text-xs text-muted-foreground">{t("Showing the first 1,000 matches. Add more text to narrow your search.")}</p>
      )}
    </div>
  );
});

/** The reader's find bar while it is open; it keeps the active match in view. */
export const ChapterFindBar = memo(function ChapterFindBar({ store }: { store: FindStore }) {
  const state = useStore(store);
  const { open, marks, updating } = state;
  // After the bar has taken its height in the toolbar, and once marks show the latest matches.
  useLayoutEffect(() => {
    if (open && !updating) store.place();
  }, [store, open, marks, updating]);
  useEffect(() => {
    if (!open) return;
    const { scroller, toolbar } = store.elements;
    const observer = new ResizeObserver(() => store.place());
    if (scroller.current) observer.observe(scroller.current);
    if (toolbar.current) observer.observe(toolbar.current);
    window.addEventListener("resize", store.place);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", store.place);
    };
  }, [store, open]);
  if (!open) return null;
  return (
    <FindBar
      query={state.query}
      updating={updating}
      index={Math.max(marks.active, 0)}
      count={marks.matches.length}
      truncated={state.truncated}
      onQuery={store.setQuery}
      onMove={store.move}
      onClose={store.close}
    />
  );
});
