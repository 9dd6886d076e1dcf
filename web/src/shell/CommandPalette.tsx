// The command palette (Ctrl or ⌘ with K): inside the host, the study results of what is typed
// (Bible verses, notes, resources, each with its load-more row) above the fixed actions of
// paletteActions, translated. The chosen entry runs after the palette has closed. "Keep results
// open" hands the query and filters to the study search panel.

import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type PointerEvent, type ReactElement } from "react";
import {
  ActionImpl,
  KBarAnimator,
  KBarPortal,
  KBarPositioner,
  KBarResults,
  KBarSearch,
  useKBar,
  useMatches,
  useRegisterActions,
  type Action,
} from "kbar";
import RotateCw from "lucide-react/icons/rotate-cw";
import { isNative } from "../native/bridge";
import type { Translation } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { headings, Marked, SearchFilterControls } from "../search/StudySearchPanel";
import { collectionHasMore, readingFirst, scopeCollections, StudySearch, type Collection, type NoteHit, type ResourceHit, type SearchFilters, type VerseHit } from "../search/studySearch";
import { paletteActions, type PaletteTargets } from "./paletteActions";

export interface PaletteStudy {
  translations: readonly Translation[];
  /** The translation the reader shows: its hits come first. */
  readingTranslationId?: number | null;
  onOpenVerse: (hit: VerseHit) => void;
  onOpenNote: (hit: NoteHit) => void;
  onOpenResource: (hit: ResourceHit, query: string) => void;
  /** Moves the query and filters to the study search panel. */
  onKeepOpen: (query: string, filters: SearchFilters) => void;
}

export interface CommandPaletteProps {
  targets: Omit<PaletteTargets, "t" | "native">;
  disabled: boolean;
  study: PaletteStudy;
}

/** A study hit as a palette entry: its text is matched against the query by the palette's own marks. */
type StudyEntry = ActionImpl & { query?: string; text?: string };

/** A collection's load-more row sits in the list as a non-selectable item (the arrow keys pass
 *  over it like a section title); its button is reached with the pointer or Tab. */
const loadMoreItem = "\u0000load-more:";
const loadMoreOf = (item: string): Collection | null => (item.startsWith(loadMoreItem) ? (item.slice(loadMoreItem.length) as Collection) : null);

const later = (run: () => void) => () => {
  window.setTimeout(run, 0);
};

export function CommandPalette({ targets, disabled, study }: CommandPaletteProps) {
  const { t } = useTranslation();
  const { query, searchQuery } = useKBar((state) => ({ searchQuery: state.searchQuery }));
  const [search] = useState(() => new StudySearch(isNative()));
  useEffect(() => () => search.dispose(), [search]);
  useEffect(() => search.setQuery(searchQuery), [search, searchQuery]);
  const state = useSyncExternalStore(search.subscribe, search.getSnapshot);

  const actions = useMemo<Action[]>(
    () =>
      paletteActions({ ...targets, t, native: isNative() }).map((action) => ({
        id: action.id,
        name: action.id.startsWith("theme-") ? action.name : t(action.name),
        subtitle: action.subtitle === undefined ? undefined : action.id.startsWith("theme-") ? action.subtitle : t(action.subtitle),
        section: t(action.section),
        perform: later(action.run),
      })),
    [targets, t],
  );
  useRegisterActions(actions, [actions]);

  useEffect(() => {
    query.disable(disabled);
  }, [disabled, query]);

  // One modal at a time: the shortcut does not open the menu over another dialog.
  const { showing } = useKBar((kbar) => ({ showing: kbar.visualState !== "hidden" }));
  const showingNow = useRef(showing);
  showingNow.current = showing;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== "k" || showingNow.current) return;
      if (!document.querySelector("[role=dialog],[role=alertdialog]")) return;
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const { onOpenVerse, onOpenNote, onOpenResource, readingTranslationId } = study;
  const studyEntries = useMemo<Array<string | StudyEntry>>(() => {
    const data = state.data;
    if (!data) return [];
    const shown = scopeCollections(state.filters.scope);
    const entry = (id: string, name: string, subtitle: string, text: string, run: () => void): StudyEntry =>
      Object.assign(new ActionImpl({ id, name, subtitle, perform: later(run) }, { store: {} }), { query: state.query, text });
    const list: Array<string | StudyEntry> = [];
    const more = (collection: Collection) => {
      if (collectionHasMore(data, collection)) list.push(`${loadMoreItem}${collection}`);
    };
    if (shown.includes("bible") && data.verses.length > 0) {
      list.push(t("Bible verses"));
      for (const hit of readingFirst(data.verses, readingTranslationId))
        list.push(entry(`verse:${hit.translationId}:${hit.bookCode}:${hit.chapter}:${hit.verse}`, `${hit.bookName} ${hit.chapter}:${hit.verse}`, `${hit.abbreviation} · ${hit.language}`, hit.text, () => onOpenVerse(hit)));
      more("bible");
    }
    if (shown.includes("notes") && data.notes.length > 0) {
      list.push(t("Notes"));
      for (const hit of data.notes) list.push(entry(`note:${hit.id}`, hit.title || t("Untitled note"), hit.notebook ?? "", hit.text, () => onOpenNote(hit)));
      more("notes");
    }
    if (shown.includes("resources") && data.resources.length > 0) {
      list.push(t("Resources"));
      for (const hit of data.resources) list.push(entry(`resource:${hit.id}`, hit.name, "", hit.text, () => onOpenResource(hit, state.query)));
      more("resources");
    }
    return list;
  }, [state.data, state.filters.scope, state.query, t, onOpenVerse, onOpenNote, onOpenResource, readingTranslationId]);

  const loadedLine = () => {
    const data = state.data!;
    const counts = { bible: data.verses.length, notes: data.notes.length, resources: data.resources.length };
    if (state.filters.scope === "all") return fill(t("Results loaded: {bible} Bible · {notes} Notes · {resources} Resources"), counts);
    const label = { bible: "{n} Bible", notes: "{n} Notes", resources: "{n} Resources" }[state.filters.scope];
    return `${t("Results loaded:")} ${fill(t(label), { n: counts[state.filters.scope] })}`;
  };
  const found = studyEntries.some((item) => typeof item !== "string");
  let status: React.ReactNode;
  if (!isNative()) status = t("Study search is available in the desktop app.");
  else if (!state.active) status = t("Search your Bibles, notes and resources with two or more characters, or choose a command.");
  else if (state.loading) status = t("Searching your study library…");
  else if (state.error)
    status = (
      <span className="flex items-center gap-2" role="alert">
        <span className="flex-1">{fill(t("Study search failed: {error}"), { error: t(state.error) })}</span>
        <button type="button" className="flex items-center gap-1 rounded-lg border border-border px-2 py-1" onClick={() => search.retry()}>
          <RotateCw className="h-3.5 w-3.5" aria-hidden />
          {t("Retry search")}
        </button>
      </span>
    );
  else if (!found) status = t("No study results found. Try another word or John 3:16.");
  else status = loadedLine();

  return (
    <KBarPortal>
      <KBarPositioner className="z-50 bg-black/30 p-4">
        <KBarAnimator
          className="w-full max-w-xl overflow-hidden rounded-2xl border border-border bg-popover text-popover-foreground shadow-2xl"
          aria-label={t("Command menu")}
          aria-describedby="command-menu-description"
        >
          <p id="command-menu-description" className="sr-only">
            {t("Search Bible verses, notes, resources and commands. Use the arrow keys to navigate and Enter to select.")}
          </p>
          <KBarSearch
            aria-label={t("Search study and commands")}
            maxLength={200}
            defaultPlaceholder={t(isNative() ? "Search Bibles, notes, resources, or commands…" : "Search commands…")}
            className="h-12 w-full border-b border-border bg-transparent px-4 text-base outline-none placeholder:text-muted-foreground"
          />
          {isNative() && (
            <div className="flex flex-col gap-2 border-b border-border px-4 py-2" data-palette-filters="">
              <SearchFilterControls search={search} filters={state.filters} translations={study.translations} />
              {state.active && (
                <button
                  type="button"
                  className="h-8 self-start rounded-lg border border-border px-3 text-xs font-medium hover:bg-accent"
                  onClick={() => {
                    study.onKeepOpen(state.query, state.filters);
                    query.toggle();
                  }}
                >
                  {t("Keep results open")}
                </button>
              )}
            </div>
          )}
          <PaletteResults
            study={studyEntries}
            renderMore={(collection) => {
              const loading = state.loadingMore.includes(collection);
              const error = state.moreErrors[collection];
              return (
                <div className="px-4 py-2" data-palette-more={collection}>
                  <button
                    type="button"
                    className="h-8 w-full rounded-lg border border-border text-xs hover:bg-accent"
                    disabled={loading}
                    onClick={async () => {
                      await search.loadMore(collection);
                      // The button goes once its collection is complete; the search field takes the focus back.
                      const now = search.getSnapshot().data;
                      if (now && !collectionHasMore(now, collection)) query.getInput().focus();
                    }}
                  >
                    {loading ? t("Loading…") : t(headings[collection].more)}
                  </button>
                  {error && (
                    <p role="alert" className="mt-1 text-xs">
                      {t(error)}
                    </p>
                  )}
                </div>
              );
            }}
          />
          <p className="border-t border-border px-4 py-2 text-xs text-muted-foreground" aria-live="polite" data-palette-status="">
            {status}
          </p>
          <p className="flex gap-4 border-t border-border px-4 py-1.5 text-[0.7rem] text-muted-foreground" data-palette-keys="">
            <span>{t("↑ ↓ Navigate")}</span>
            <span>{t("↵ Select")}</span>
            <span>{t("Esc Close")}</span>
          </p>
        </KBarAnimator>
      </KBarPositioner>
    </KBarPortal>
  );
}

function PaletteResults({ study, renderMore }: { study: Array<string | StudyEntry>; renderMore: (collection: Collection) => ReactElement }) {
  const { results } = useMatches();
  const items = useMemo(() => [...study, ...results], [study, results]);
  // The list moves under a resting pointer as results arrive, and the web view reports that as a
  // pointer move; only a move of the pointer itself may change the highlighted entry.
  const lastPointer = useRef<{ x: number; y: number } | null>(null);
  const onPointerMove = (event: PointerEvent) => {
    const last = lastPointer.current;
    lastPointer.current = { x: event.clientX, y: event.clientY };
    if (!last || (last.x === event.clientX && last.y === event.clientY)) event.stopPropagation();
  };
  return (
    <KBarResults
      items={items}
      // Leaves room for the search field, the filters and the status line in a small window.
      maxHeight={Math.max(160, Math.min(420, window.innerHeight - 340))}
      onRender={({ item, active }) => {
        if (typeof item === "string" && loadMoreOf(item)) return renderMore(loadMoreOf(item)!);
        if (typeof item === "string") return <div className="px-4 pt-3 pb-1 text-xs font-medium uppercase tracking-wide text-muted-foreground">{item}</div>;
        const entry = item as StudyEntry;
        return (
          <div
            className={`flex cursor-pointer flex-col px-4 py-2 ${active ? "bg-accent" : ""}`}
            data-palette-entry={entry.text !== undefined ? "study" : "command"}
            onPointerMove={onPointerMove}
          >
            <span className="text-sm">{entry.query !== undefined ? <Marked text={entry.name} query={entry.query} /> : entry.name}</span>
            {entry.subtitle && <span className="text-xs text-muted-foreground">{entry.subtitle}</span>}
            {entry.text !== undefined && (
              <span className="line-clamp-2 text-xs">
                <Marked text={entry.text} query={entry.query ?? ""} />
              </span>
            )}
          </div>
        );
      }}
    />
  );
}
