// The study search panel: an aside beside the page that searches the installed Bibles, notes and
// study resources. Its state outlives closing; a Bible result opens its verse in the reader.

import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent, type ReactNode } from "react";
import BookOpen from "lucide-react/icons/book-open";
import FileText from "lucide-react/icons/file-text";
import NotebookPen from "lucide-react/icons/notebook-pen";
import Quote from "lucide-react/icons/quote";
import RotateCw from "lucide-react/icons/rotate-cw";
import SlidersHorizontal from "lucide-react/icons/sliders-horizontal";
import X from "lucide-react/icons/x";
import { isNative } from "../native/bridge";
import type { Translation } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import {
  collectionHasMore,
  collectionItems,
  hitIdentity,
  matchRanges,
  readingFirst,
  scopeCollections,
  SEARCH_QUERY_LIMIT,
  type Collection,
  type NoteHit,
  type ResourceHit,
  type SearchFilters,
  type SearchScope,
  type StudySearch,
  type StudySearchResult,
  type VerseHit,
} from "./studySearch";

const scopes: ReadonlyArray<{ value: SearchScope; label: string }> = [
  { value: "all", label: "All" },
  { value: "bible", label: "Bible" },
  { value: "notes", label: "Notes" },
  { value: "resources", label: "Resources" },
];
export const headings: Record<Collection, { label: string; more: string }> = {
  bible: { label: "Bible", more: "Load more Bible results" },
  notes: { label: "Notes", more: "Load more note results" },
  resources: { label: "Resources", more: "Load more resource results" },
};

export function Marked({ text, query }: { text: string; query: string }) {
  const ranges = useMemo(() => matchRanges(text, query), [text, query]);
  const pieces: ReactNode[] = [];
  let at = 0;
  for (const [start, end] of ranges) {
    if (start > at) pieces.push(text.slice(at, start));
    pieces.push(<mark key={start} className="rounded-sm bg-primary/20 text-foreground">{text.slice(start, end)}</mark>);
    at = end;
  }
  pieces.push(text.slice(at));
  return <>{pieces}</>;
}

/** The books to offer: the chosen translation's, or those of every translation in first-seen order. */
export function bookChoices(translations: readonly Translation[], translationId: number | null): Array<{ code: string; name: string }> {
  const seen = new Map<string, string>();
  for (const translation of translations) {
    if (translationId !== null && translation.id !== translationId) continue;
    for (const book of translation.books) if (!seen.has(book.code)) seen.set(book.code, book.name);
  }
  return [...seen].map(([code, name]) => ({ code, name }));
}

export interface StudySearchPanelProps {
  search: StudySearch;
  translations: readonly Translation[];
  onClose: () => void;
  onOpenVerse: (hit: VerseHit) => void;
  onOpenNote: (hit: NoteHit) => void;
  onOpenResource?: (hit: ResourceHit, query: string) => void;
  /** The translation the reader shows: its hits come first. */
  readingTranslationId?: number | null;
  /** Quotes a Bible hit into the open note (or a new one); the buttons show only when given. */
  onQuoteVerse?: (hit: VerseHit) => void;
  noteOpen?: boolean;
}

/** Whether any filter narrows the search. */
export function filtersSet(filters: SearchFilters): boolean {
  return filters.scope !== "all" || filters.translationId !== null || filters.bookCode !== null;
}

/** How many result rows a new answer shows at most in its first frame, and all of them while the
 *  list has no height yet (not laid out). */
export const FIRST_FRAME_ROWS = 8;

/** The heights, in rem, of a collection's heading and of its shortest row (one line of text; a
 *  Bible row with its quote button when the buttons are shown). */
const HEADING_REM = 2;
const SHORTEST_ROW_REM: Record<Collection, number> = { bible: 4.75, notes: 3.75, resources: 3.75 };
const QUOTE_BUTTON_REM = 1.75;

/** How many rows, in the order the list shows them, it takes at the least to fill a list of that
 *  height (rem) from its top: the rows a new answer shows in its first frame. Every row is at least
 *  its shortest, so these always reach the bottom of the list or the end of the answer. */
export function rowsToFill(heightRem: number, collections: ReadonlyArray<{ collection: Collection; count: number }>, quoteButtons: boolean): number {
  if (!(heightRem > 0)) return FIRST_FRAME_ROWS;
  let used = 0;
  let rows = 0;
  for (const { collection, count } of collections) {
    used += HEADING_REM;
    const row = SHORTEST_ROW_REM[collection] + (collection === "bible" && quoteButtons ? QUOTE_BUTTON_REM : 0);
    for (let index = 0; index < count && used < heightRem; index += 1) {
      used += row;
      rows += 1;
    }
    if (used >= heightRem) break;
  }
  return Math.min(FIRST_FRAME_ROWS, Math.max(1, rows));
}

/** The rows a result may show now: a new search's answer (one that replaces no earlier answer)
 *  shows the rows that fill the list in its first frame and the rest, out of view, once that
 *  frame is painted. Styling and laying out a whole page of results at once kept the first of them
 *  from the screen for several frames, and every row beyond the list's bottom costs the first
 *  frame as much as one in view. A page loaded after it, or an answer already there when the panel
 *  opens, shows whole at once. `fill` answers, as the answer arrives, how many rows fill the list. */
function useRowsShown(data: StudySearchResult | null, fill: (data: StudySearchResult) => number): number {
  const [previous, setPrevious] = useState(data);
  const [partial, setPartial] = useState<{ data: StudySearchResult; rows: number } | null>(null);
  if (data !== previous) {
    setPrevious(data);
    setPartial(previous === null && data !== null ? { data, rows: fill(data) } : null);
  }
  useEffect(() => {
    if (!partial) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setPartial((current) => (current === partial ? null : current)), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [partial]);
  return partial !== null && partial.data === data ? partial.rows : Number.POSITIVE_INFINITY;
}

export function StudySearchPanel(props: StudySearchPanelProps) {
  const { t } = useTranslation();
  const { search } = props;
  const state = useSyncExternalStore(search.subscribe, search.getSnapshot);
  const field = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  useEffect(() => field.current?.focus(), []);
  const [filtersOpen, setFiltersOpen] = useState(false);

  const { filters, data } = state;
  const collections = scopeCollections(filters.scope).filter((collection) => data && collectionItems(data, collection).length > 0);
  const total = data ? scopeCollections(filters.scope).reduce((sum, collection) => sum + collectionItems(data, collection).length, 0) : 0;
  // The list's height as the answer arrives: nothing has changed its layout since the last frame.
  const rowsShown = useRowsShown(data, (answer) => {
    const height = list.current?.clientHeight ?? 0;
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    const shown = scopeCollections(filters.scope).map((collection) => ({ collection, count: collectionItems(answer, collection).length })).filter(({ count }) => count > 0);
    return rowsToFill(height / rem, shown, props.onQuoteVerse !== undefined);
  });
  let rowsLeft = rowsShown;
  const lists = data
    ? collections.map((collection) => {
        const items = collection === "bible" ? readingFirst(data.verses, props.readingTranslationId) : collectionItems(data, collection);
        const shown = items.slice(0, Math.max(0, rowsLeft));
        rowsLeft -= shown.length;
        return { collection, items, shown };
      })
    : [];

  const rows = () => [...(list.current?.querySelectorAll<HTMLButtonElement>("[data-search-result]") ?? [])];
  const onFieldKey = (event: KeyboardEvent) => {
    if (event.key === "Enter" || event.key === "ArrowDown") {
      const first = rows()[0];
      if (first) {
        event.preventDefault();
        first.focus();
      }
    }
  };
  const onListKey = (event: KeyboardEvent) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    const all = rows();
    const at = all.indexOf(document.activeElement as HTMLButtonElement);
    if (at < 0) return;
    event.preventDefault();
    all[Math.min(all.length - 1, Math.max(0, at + (event.key === "ArrowDown" ? 1 : -1)))]?.focus();
  };

  let status: ReactNode;
  if (!isNative()) status = t("Study search is available in the desktop app.");
  else if (!state.active) status = t("Search with two or more characters. Use quotation marks for an exact phrase.");
  else if (state.loading) status = t("Searching your study library…");
  else if (state.error)
    status = (
      <span className="flex items-center gap-2" role="alert">
        <span className="flex-1">{t(state.error)}</span>
        <button type="button" className="flex items-center gap-1 rounded-lg border border-border px-2 py-1" onClick={() => search.retry()}>
          <RotateCw className="h-3.5 w-3.5" aria-hidden />
          {t("Retry search")}
        </button>
      </span>
    );
  else if (total === 0) status = t("No study results found. Try another word or John 3:16.");
  else status = fill(t("Results loaded: {n}"), { n: total });

  return (
    <aside id="study-search-panel" aria-label={t("Study search")} className="flex w-[clamp(16rem,32vw,22rem)] shrink-0 flex-col border-l border-border bg-background">
      <div className="flex items-center gap-2 px-4 pt-3">
        <h2 className="flex-1 font-display text-lg font-semibold">{t("Search")}</h2>
        {data && total > 0 && (
          <button type="button" className="grid h-8 w-8 place-items-center rounded-lg hover:bg-accent" aria-label={t("Refresh search")} onClick={() => search.retry()}>
            <RotateCw className="h-4 w-4" aria-hidden />
          </button>
        )}
        <button type="button" className="grid h-8 w-8 place-items-center rounded-lg hover:bg-accent" aria-label={t("Close search panel")} onClick={props.onClose}>
          <X className="h-4 w-4" aria-hidden />
        </button>
      </div>
      <div className="flex flex-col gap-2 px-4 py-2">
        <div className="flex gap-2">
        <input
          ref={field}
          type="search"
          aria-label={t("Search study library")}
          placeholder={t("Words, an exact phrase, or John 3:16…")}
          maxLength={SEARCH_QUERY_LIMIT}
          value={state.query}
          onChange={(event) => search.setQuery(event.target.value)}
          onKeyDown={onFieldKey}
          className="h-9 min-w-0 flex-1 rounded-lg border border-border bg-background px-3 text-sm"
        />
        {isNative() && (
          <button
            type="button"
            aria-expanded={filtersOpen}
            aria-controls="study-search-filters"
            aria-label={t("Search filters")}
            title={t("Search filters")}
            data-emphasised={filtersOpen || filtersSet(filters) ? "" : undefined}
            onClick={() => setFiltersOpen((open) => !open)}
            className="grid h-9 w-9 shrink-0 place-items-center rounded-lg border border-border hover:bg-accent data-[emphasised]:border-primary data-[emphasised]:bg-primary/10 data-[emphasised]:text-primary"
          >
            <SlidersHorizontal className="h-4 w-4" aria-hidden />
          </button>
        )}
        </div>
        {(filtersOpen || !isNative()) && (
          <div id="study-search-filters" className="flex flex-col gap-2">
            <SearchFilterControls search={search} filters={filters} translations={props.translations} />
          </div>
        )}
        <p className="text-xs text-muted-foreground">{t("Use quotes for exact phrases: \"kingdom of God\".")}</p>
        <div className="text-xs text-muted-foreground" aria-live="polite" data-search-status="">
          {status}
        </div>
      </div>
      <div ref={list} className="min-h-0 flex-1 overflow-y-auto px-2 pb-4" onKeyDown={onListKey}>
        {data &&
          lists.map(({ collection, items, shown }) => {
            const whole = shown.length === items.length;
            const loading = state.loadingMore.includes(collection);
            return (
              <section key={collection} aria-label={t(headings[collection].label)}>
                <h3 className="px-2 pt-3 pb-1 text-xs font-semibold tracking-wide text-muted-foreground uppercase">{`${t(headings[collection].label)} · ${items.length}`}</h3>
                <ul>
                  {shown.map((hit) => (
                    <li key={hitIdentity(collection, hit)}>
                      <ResultRow
                        collection={collection}
                        hit={hit}
                        query={state.query}
                        onOpenVerse={props.onOpenVerse}
                        onOpenNote={props.onOpenNote}
                        onOpenResource={props.onOpenResource}
                        onQuoteVerse={props.onQuoteVerse}
                        noteOpen={props.noteOpen ?? false}
                      />
                    </li>
                  ))}
                </ul>
                {whole && collectionHasMore(data, collection) && (
                  <div className="px-2 py-2">
                    <button type="button" className="h-8 w-full rounded-lg border border-border text-xs hover:bg-accent" disabled={loading} onClick={() => void search.loadMore(collection)}>
                      {loading ? t("Loading…") : t(headings[collection].more)}
                    </button>
                    {state.moreErrors[collection] && <p role="alert" className="mt-1 text-xs">{t(state.moreErrors[collection]!)}</p>}
                  </div>
                )}
              </section>
            );
          })}
      </div>
    </aside>
  );
}

/** The scope buttons and, for Bible results, the translation and book filters; shared by the panel
 * and the command menu. */
export function SearchFilterControls({ search, filters, translations }: { search: StudySearch; filters: SearchFilters; translations: readonly Translation[] }) {
  const { t } = useTranslation();
  const books = bookChoices(translations, filters.translationId);
  const bibleFilters = filters.scope === "all" || filters.scope === "bible";
  const chip = "h-8 rounded-full border border-border px-3 text-xs aria-pressed:border-primary aria-pressed:bg-primary aria-pressed:text-primary-foreground";
  const select = "h-8 min-w-0 flex-1 rounded-lg border border-border bg-background px-2 text-xs";
  return (
    <>
      <div role="group" aria-label={t("Search scope")} className="flex flex-wrap gap-1">
        {scopes.map((scope) => (
          <button key={scope.value} type="button" className={chip} aria-pressed={filters.scope === scope.value} onClick={() => search.setFilters({ scope: scope.value })}>
            {t(scope.label)}
          </button>
        ))}
      </div>
      {bibleFilters && isNative() && (
        <div className="flex gap-2">
          <select
            aria-label={t("Search translation")}
            className={select}
            value={filters.translationId ?? ""}
            onChange={(event) => {
              const translationId = event.target.value ? Number(event.target.value) : null;
              const keepsBook = !filters.bookCode || bookChoices(translations, translationId).some((book) => book.code === filters.bookCode);
              search.setFilters({ translationId, bookCode: keepsBook ? filters.bookCode : null });
            }}
          >
            <option value="">{t("All translations")}</option>
            {translations.map((translation) => (
              <option key={translation.id} value={translation.id}>{`${translation.abbreviation} · ${translation.name}`}</option>
            ))}
          </select>
          <select aria-label={t("Search book")} className={select} value={filters.bookCode ?? ""} onChange={(event) => search.setFilters({ bookCode: event.target.value || null })}>
            <option value="">{t("All books")}</option>
            {books.map((book) => (
              <option key={book.code} value={book.code}>
                {book.name}
              </option>
            ))}
          </select>
        </div>
      )}
      {(filters.translationId !== null || filters.bookCode !== null) && (
        <p className="flex items-center justify-between text-xs text-muted-foreground">
          {t("Filters apply to Bible results.")}
          <button type="button" className="underline" onClick={() => search.setFilters({ translationId: null, bookCode: null })}>
            {t("Clear filters")}
          </button>
        </p>
      )}
    </>
  );
}

function ResultRow(props: {
  collection: Collection;
  hit: VerseHit | NoteHit | ResourceHit;
  query: string;
  onOpenVerse: (hit: VerseHit) => void;
  onOpenNote: (hit: NoteHit) => void;
  onOpenResource?: (hit: ResourceHit, query: string) => void;
  onQuoteVerse?: (hit: VerseHit) => void;
  noteOpen: boolean;
}) {
  const { t } = useTranslation();
  const row = "flex w-full gap-3 rounded-lg px-2 py-2 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none";
  if (props.collection === "bible") {
    const hit = props.hit as VerseHit;
    const dir = hit.direction === "rtl" ? "rtl" : "ltr";
    const quote = props.onQuoteVerse;
    const quoteLabel = t(props.noteOpen ? "Quote into open note" : "Quote into new note");
    return (
      <div className="flex flex-col">
        <button type="button" className={row} data-search-result="" onClick={() => props.onOpenVerse(hit)}>
          <BookOpen className="mt-0.5 h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
          <span className="min-w-0">
            <span className="block font-medium" dir={dir} lang={hit.language}>
              <Marked text={`${hit.bookName} ${hit.chapter}:${hit.verse}`} query={props.query} />
            </span>
            <span className="block text-xs text-muted-foreground">{`${hit.abbreviation} · ${hit.language}`}</span>
            <span className="mt-1 line-clamp-3" dir={dir} lang={hit.language}>
              <Marked text={hit.text} query={props.query} />
            </span>
          </span>
        </button>
        {quote && (
          <button type="button" className="ml-9 flex h-7 items-center gap-1.5 self-start rounded-md px-2 text-xs text-muted-foreground hover:bg-accent hover:text-foreground" onClick={() => quote(hit)}>
            <Quote className="h-3.5 w-3.5" aria-hidden />
            {quoteLabel}
          </button>
        )}
      </div>
    );
  }
  if (props.collection === "notes") {
    const hit = props.hit as NoteHit;
    return (
      <button type="button" className={row} data-search-result="" onClick={() => props.onOpenNote(hit)}>
        <NotebookPen className="mt-0.5 h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
        <span className="min-w-0">
          <span className="block font-medium">
            <Marked text={hit.title || t("Untitled note")} query={props.query} />
          </span>
          {hit.notebook && <span className="block text-xs text-muted-foreground">{hit.notebook}</span>}
          <span className="mt-1 line-clamp-3">
            <Marked text={hit.text} query={props.query} />
          </span>
        </span>
      </button>
    );
  }
  const hit = props.hit as ResourceHit;
  const open = props.onOpenResource;
  return (
    <button type="button" className={row} data-search-result="" disabled={!open} onClick={() => open?.(hit, props.query)}>
      <FileText className="mt-0.5 h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
      <span className="min-w-0">
        <span className="block font-medium">
          <Marked text={hit.name} query={props.query} />
        </span>
        <span className="mt-1 line-clamp-3">
          <Marked text={hit.text} query={props.query} />
        </span>
      </span>
    </button>
  );
}
