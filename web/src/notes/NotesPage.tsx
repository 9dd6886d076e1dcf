// The Notes page: collections (the interface's word for notebooks) with counts, the filtered and
// newest-first list with search and tag filters, bulk moves, "Continue writing" and, on a wide
// window, the detail pane that hosts the open note editor.

import { memo, startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Dialog as Sheet } from "@base-ui/react/dialog";
import { observeElementRect, useVirtualizer } from "@tanstack/react-virtual";
import { isNative } from "../native/bridge";
import { errorText } from "../native/errors";
import type { Note, Notebook } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { useMobileLayout } from "../shared/useMobileLayout";
import { useLatest } from "../shared/useLatest";
import { useStore } from "../stores/store";
import type { NotesStore } from "../stores/notesStore";
import { ActionsMenu } from "./ActionsMenu";
import { otherDrafts } from "./DraftsCard";
import { passageOfNote } from "./editorDraft";
import { useNoteEditors, type NoteEditorsApi } from "./NoteEditors";
import { passageLabel } from "./noteDocument";
import { excerpt, inCollection, listNotes, tagChoices, type CollectionFilter } from "./noteList";
import { PaneSeparator } from "./PaneSeparator";
import { DEFAULT_PANE_WIDTHS, fittedWidths, paneBounds, readPaneWidths, writePaneWidths, type PaneWidths } from "./paneWidths";
import { NotesDialog, type Dialog } from "./NotesDialog";
import { useOpenerFocus } from "../shared/openerFocus";

export function NotesPage({ active = true }: { active?: boolean }) {
  const stores = useShellStores();
  const shell = useShell();
  const editors = useNoteEditors();
  return <NotesView store={stores.notes} editors={editors} shown={active} onReadPassage={(note) => {
    const passage = passageOfNote(note);
    if (passage) shell.openPassage?.({ translationId: passage.translationId, bookCode: passage.bookCode, chapter: passage.chapter, verse: passage.verses[0] });
  }} />;
}

export function NotesView(props: { store: NotesStore; editors: NoteEditorsApi | null; onReadPassage?: (note: Note) => void; width?: number; shown?: boolean }) {
  const { t, language } = useTranslation();
  const state = useStore(props.store);
  const editors = props.editors;
  const [collection, setCollection] = useState<CollectionFilter>("all");
  const [query, setQuery] = useState("");
  const [tag, setTag] = useState("all");
  const [selecting, setSelecting] = useState(false);
  const [selected, setSelected] = useState<Set<number>>(new Set());
  const [dialog, setDialog] = useState<Dialog>(null);
  const [collectionsSheet, setCollectionsSheet] = useState(false);
  const [measured, setMeasured] = useState(props.width ?? 1024);
  const root = useRef<HTMLDivElement>(null);
  const detail = useRef<HTMLDivElement>(null);
  const listElement = useRef<HTMLDivElement>(null);

  // The page's width is read before a frame is drawn, when the page first renders and whenever it
  // is shown again, so that frame is laid out for the width it has (a guess drew the wide layout
  // into a small window until the observer's answer had rendered); later changes come from the
  // observer. A hidden page (no width) keeps the width it had.
  useLayoutEffect(() => {
    if (props.width !== undefined || !root.current) return;
    const now = root.current.getBoundingClientRect().width;
    if (now) setMeasured(now);
  }, [props.width, props.shown]);
  useEffect(() => {
    if (props.width !== undefined || !root.current || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => setMeasured((last) => entry.contentRect.width || last));
    observer.observe(root.current);
    return () => observer.disconnect();
  }, [props.width]);
  const width = props.width ?? measured;
  const mobile = useMobileLayout();
  const showCollections = width >= 850;
  // The detail pane exists whenever the layout is not the phone one; a page of 559 px or less
  // shows one column: the open editor, else the list.
  const inline = !mobile;
  const narrow = width <= 559;

  // Pane widths: the remembered ones, a drag's preview on top, fitted to the page.
  const [stored, setStored] = useState(readPaneWidths);
  const [preview, setPreview] = useState<Partial<PaneWidths>>({});
  const layout = { width, inline, showCollections };
  const panes = fittedWidths({ ...stored, ...preview }, layout);
  const bounds = paneBounds(layout, panes.collections);
  const separated = inline && !narrow;
  const commitWidth = (pane: keyof PaneWidths, value: number) => {
    const next = { ...stored, [pane]: value };
    setStored(next);
    writePaneWidths(next);
  };

  // The detail pane hosts the editor while this page is shown on a wide window (and keeps one it
  // holds while another page is shown).
  const shown = props.shown ?? true;
  useEffect(() => {
    if (!editors || !inline) return;
    editors.setInlineHost(detail.current, shown);
    return () => editors.setInlineHost(null);
  }, [editors?.setInlineHost, inline, shown]); // eslint-disable-line react-hooks/exhaustive-deps

  // A stored filter for a notebook that no longer exists falls back to all notes.
  useEffect(() => {
    if (state.notebooksReady && !state.loading && collection !== "all" && collection !== "unfiled" && !state.notebooks.some((n) => String(n.id) === collection)) {
      setCollection("all");
    }
  }, [state.notebooksReady, state.loading, state.notebooks, collection]);

  // The field shows each key at once by itself; the page takes the text in a transition, which a
  // further key may interrupt, so typing never waits for the list to be filtered and drawn.
  const [searchReset, setSearchReset] = useState(0);
  const search = useCallback((text: string) => {
    startTransition(() => {
      setQuery(text);
      setSelected((current) => (current.size === 0 ? current : new Set()));
    });
  }, []);
  const clearSearch = () => {
    setQuery("");
    setSearchReset((value) => value + 1);
  };
  const listed = useSameList(useMemo(() => listNotes(state.notes, { query, collection, tag }), [state.notes, query, collection, tag]));
  const tags = useMemo(() => tagChoices(state.notes), [state.notes]);
  const drafts = otherDrafts(state.drafts, editors?.activeKey ?? null);
  const canChange = isNative() && !state.loading && !state.error && state.notebooksReady;
  // Counted once per change of the notes, not on every key typed into the page.
  const counts = useMemo(
    () => new Map((["all", "unfiled", ...state.notebooks.map((notebook) => String(notebook.id))] as CollectionFilter[]).map((filter) => [filter, state.notes.filter((note) => inCollection(note, filter)).length])),
    [state.notes, state.notebooks],
  );
  const count = (filter: CollectionFilter) => (state.loading ? "—" : String(counts.get(filter) ?? 0));
  const collectionName =
    collection === "all" ? t("All notes") : collection === "unfiled" ? t("Unfiled") : (state.notebooks.find((n) => String(n.id) === collection)?.name ?? "");

  const switchCollection = (next: CollectionFilter) => {
    setCollection(next);
    clearSearch();
    setTag("all");
    setSelecting(false);
    setSelected(new Set());
  };
  // An empty selection stays the same set: a key typed into the search changes nothing the rows show.
  const clearSelection = () => setSelected((current) => (current.size === 0 ? current : new Set()));
  const [notice, setNotice] = useState("");
  // A row drawn from a list that another window has since changed may name a removed note.
  const showNote = (id: number) => {
    const note = props.store.getSnapshot().notes.find((candidate) => candidate.id === id);
    if (!note) return setNotice(t("This note is no longer available. Refresh your notes and search again."));
    setNotice("");
    void editors?.openSavedNote(note);
  };
  const newNote = () =>
    void editors?.openNote({ passage: null, notebookId: collection !== "all" && collection !== "unfiled" ? Number(collection) : null });

  // The rows' actions, one object for the page's life, calling the page's current handlers: the
  // rows then draw again only when what they show changes, not on every key typed above them.
  const handlers = useLatest({
    show: showNote,
    toggle: (id: number) =>
      setSelected((current) => {
        const next = new Set(current);
        if (next.has(id)) next.delete(id);
        else next.add(id);
        return next;
      }),
    move: (id: number) => setDialog({ kind: "move", ids: [id] }),
    remove: (id: number) => setDialog({ kind: "deleteNote", id }),
    openInSplit: (note: Note) => void editors?.openInSplit(note).catch((error) => setNotice(errorText(error))),
    read: (note: Note) => props.onReadPassage?.(note),
  });
  const rowActions = useMemo<NoteRowActions>(
    () => ({
      show: (id) => handlers.current.show(id),
      toggle: (id) => handlers.current.toggle(id),
      move: (id) => handlers.current.move(id),
      remove: (id) => handlers.current.remove(id),
      openInSplit: (note) => handlers.current.openInSplit(note),
      read: (note) => handlers.current.read(note),
    }),
    [handlers],
  );
  const scrollElement = useCallback(() => listElement.current, []);

  const rowButton = "rounded-lg px-2 py-1.5 text-left text-sm hover:bg-accent";
  // The collections: a pane of the page when it is wide enough, else the side sheet the list
  // header's "Collections" opens, which any choice made in it closes.
  const inSheet = !showCollections;
  if (!inSheet && collectionsSheet) setCollectionsSheet(false);
  const fromSheet = (run: () => void) => () => {
    if (inSheet) setCollectionsSheet(false);
    run();
  };
  const collections = (
    <nav
      aria-label={t("Collections")}
      className={inSheet ? "flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto" : `flex shrink-0 flex-col gap-1 p-3 ${separated ? "" : "border-r border-border"}`}
      style={inSheet ? undefined : { width: separated ? panes.collections : DEFAULT_PANE_WIDTHS.collections }}
    >
      {(["all", "unfiled"] as const).map((filter) => (
        <button key={filter} type="button" aria-pressed={collection === filter} className={`${rowButton} flex justify-between aria-pressed:bg-accent`} onClick={fromSheet(() => switchCollection(filter))}>
          <span>{filter === "all" ? t("All notes") : t("Unfiled")}</span>
          <span className="text-muted-foreground">{count(filter)}</span>
        </button>
      ))}
      {state.notebooks.map((notebook) => (
        <div key={notebook.id} className="flex items-center">
          <button type="button" aria-pressed={collection === String(notebook.id)} className={`${rowButton} flex min-w-0 flex-1 justify-between gap-2 aria-pressed:bg-accent`} onClick={fromSheet(() => switchCollection(String(notebook.id)))}>
            <span className="truncate">{notebook.name}</span>
            <span className="text-muted-foreground">{count(String(notebook.id))}</span>
          </button>
          <ActionsMenu
            label={fill(t("Collection actions: {name}"), { name: notebook.name })}
            disabled={!canChange}
            actions={[
              { label: t("Rename collection"), run: fromSheet(() => setDialog({ kind: "rename", id: notebook.id, name: notebook.name })) },
              { label: t("Delete collection"), run: fromSheet(() => setDialog({ kind: "delete", id: notebook.id, name: notebook.name })) },
            ]}
          />
        </div>
      ))}
      <button type="button" className={`${rowButton} text-primary`} disabled={!canChange} onClick={fromSheet(() => setDialog({ kind: "new" }))}>
        {t("New collection")}
      </button>
    </nav>
  );

  // A floating editor leaves the detail pane to its placeholder.
  const docked = !!editors?.open && !editors.floating;
  const showDetailOnly = narrow && docked;
  const list = (
    <section aria-label={t("Notes")} className={`flex min-w-0 flex-col ${separated ? "shrink-0" : "flex-1 border-r border-border"}`} style={separated ? { width: panes.notes } : undefined}>
      <header className="grid gap-2 border-b border-border p-3">
        <div className="flex items-center gap-2">
          <h2 className="flex-1 font-display text-lg font-semibold">{collectionName}</h2>
          {!showCollections && (
            <button type="button" aria-haspopup="dialog" className="h-8 shrink-0 rounded-md border border-border bg-background px-2 text-sm hover:bg-accent" onClick={() => setCollectionsSheet(true)}>
              {t("Collections")}
            </button>
          )}
          <button type="button" className="h-8 rounded-lg bg-primary px-3 text-sm text-primary-foreground disabled:opacity-50" disabled={!canChange} onClick={newNote} data-new-note="">
            {t("New note")}
          </button>
        </div>
        <div className="flex items-center gap-2 text-sm text-muted-foreground">
          <span className="min-w-0 flex-1 truncate whitespace-nowrap" data-testid="notes-summary">{fill(listed.length === 1 ? t("{n} note") : t("{n} notes"), { n: listed.length })}</span>
          {drafts.length > 0 && (
            <button type="button" className="shrink-0 rounded-md px-2 py-1 whitespace-nowrap hover:bg-accent" onClick={() => setDialog({ kind: "drafts" })}>
              {fill(t("Continue writing ({n})"), { n: drafts.length })}
            </button>
          )}
          <NotesActions
            canChange={canChange}
            notebook={state.notebooks.find((n) => String(n.id) === collection) ?? null}
            drafts={drafts.length}
            onNew={() => setDialog({ kind: "new" })}
            onRename={(notebook) => setDialog({ kind: "rename", id: notebook.id, name: notebook.name })}
            onDelete={(notebook) => setDialog({ kind: "delete", id: notebook.id, name: notebook.name })}
            onSelectAll={() => {
              setSelecting(true);
              setSelected(new Set(listed.map((note) => note.id)));
            }}
            onDrafts={() => setDialog({ kind: "drafts" })}
            onBackup={() => setDialog({ kind: "backup" })}
          />
          <button type="button" className="shrink-0 rounded-md px-2 py-1 whitespace-nowrap hover:bg-accent" disabled={!canChange && !selecting} onClick={() => {
            setSelecting((on) => !on);
            clearSelection();
          }}>
            {selecting ? t("Done") : t("Select")}
          </button>
        </div>
        <SearchField
          key={searchReset}
          initial={query}
          label={t("Search notes")}
          placeholder={collection === "all" ? t("Search notes or references…") : t("Search this collection…")}
          onSearch={search}
        />
        {tags.length > 0 && (
          <select aria-label={t("Filter notes by tag")} className="h-8 rounded-md border border-border bg-background text-sm" value={tag} onChange={(event) => {
            setTag(event.target.value);
            clearSelection();
          }}>
            <option value="all">{t("All tags")}</option>
            {tags.map((choice) => <option key={choice.value} value={choice.value}>{choice.label}</option>)}
          </select>
        )}
        {selecting && (
          <div className="flex items-center gap-2 text-sm">
            <span className="flex-1">{fill(t("{n} selected"), { n: selected.size })}</span>
            <button type="button" className="rounded-md px-2 py-1 hover:bg-accent" onClick={() => setSelected(new Set(listed.map((note) => note.id)))}>{t("Select all notes")}</button>
            <button type="button" className="rounded-md px-2 py-1 hover:bg-accent disabled:opacity-50" disabled={selected.size === 0 || !canChange} onClick={() => setDialog({ kind: "move", ids: [...selected] })}>{t("Move to…")}</button>
          </div>
        )}
      </header>
      {notice && <p role="alert" className="px-3 pt-2 text-sm text-destructive">{notice}</p>}
      <p className="px-3 pt-2 text-xs tracking-wide text-muted-foreground uppercase">{t("Recently edited")}</p>
      <div ref={listElement} className="min-h-0 flex-1 overflow-auto p-2" data-testid="notes-list">
        {state.loading ? (
          <p className="p-3 text-sm text-muted-foreground">{t("Loading notes…")}</p>
        ) : state.error ? (
          <div role="alert" className="p-3 text-sm">
            <p>{fill(t("Could not load notes: {error}"), { error: state.error })}</p>
            <button type="button" className="mt-2 rounded-md bg-primary px-3 py-1 text-primary-foreground" onClick={() => void props.store.reload()}>{t("Retry")}</button>
          </div>
        ) : listed.length === 0 ? (
          query || tag !== "all" ? (
            <div className="p-3 text-sm">
              <p className="font-medium">{t("No notes match")}</p>
              <p className="text-muted-foreground">{t("Try another word or passage reference.")}</p>
              <button type="button" className="mt-2 rounded-md px-2 py-1 hover:bg-accent" onClick={() => { clearSearch(); setTag("all"); }}>{t("Clear filters")}</button>
            </div>
          ) : (
            <div className="p-3 text-sm">
              <p className="font-medium">{t("A place for your thoughts")}</p>
              <p className="text-muted-foreground">{t("Create a note here, or move notes into this collection.")}</p>
              {isNative() && (
                <button type="button" className="mt-2 h-8 rounded-lg bg-primary px-3 text-primary-foreground disabled:opacity-50" disabled={!canChange} onClick={newNote}>{t("New note")}</button>
              )}
            </div>
          )
        ) : (
          <NoteRows
            notes={listed}
            selecting={selecting}
            selected={selected}
            activeNoteId={editors?.activeNoteId ?? null}
            notebooks={state.notebooks}
            canChange={canChange}
            canOpenInSplit={!!editors?.canOpenInSplit}
            language={language}
            scrollElement={scrollElement}
            actions={rowActions}
          />
        )}
      </div>
      <footer className="border-t border-border px-3 py-2 text-xs text-muted-foreground">{t("Saved on this device")}</footer>
    </section>
  );

  const finalFocus = useOpenerFocus(collectionsSheet);
  return (
    <div ref={root} className="flex min-h-0 flex-1" data-notes-page="">
      {showCollections && !showDetailOnly && collections}
      {showCollections && separated && (
        <PaneSeparator
          label={t("Collections width")}
          value={panes.collections}
          min={bounds.collections[0]}
          max={bounds.collections[1]}
          defaultValue={DEFAULT_PANE_WIDTHS.collections}
          onPreview={(value) => setPreview(value === null ? {} : { collections: value })}
          onCommit={(value) => commitWidth("collections", value)}
        />
      )}
      {!showDetailOnly && list}
      {separated && (
        <PaneSeparator
          label={t("Notes list width")}
          value={panes.notes}
          min={bounds.notes[0]}
          max={bounds.notes[1]}
          defaultValue={DEFAULT_PANE_WIDTHS.notes}
          onPreview={(value) => setPreview(value === null ? {} : { notes: value })}
          onCommit={(value) => commitWidth("notes", value)}
        />
      )}
      {inline && (
        // On one column a floating editor keeps its (empty) host in the page: hiding the host
        // would hide the floating box inside it.
        <div className={`relative flex-col ${!narrow ? "flex min-w-[300px] flex-[1.4]" : docked ? "flex flex-1" : editors?.floating ? "flex w-0" : "hidden"}`} aria-label={t("Note editor")}>
          {/* Without a docked editor the empty host lets clicks through to the placeholder. */}
          <div ref={detail} className={`absolute inset-0 flex flex-col ${docked ? "" : "pointer-events-none"}`} />
          {!docked && !narrow && (
            <div className="m-auto grid max-w-xs gap-2 text-center">
              <p className="font-display text-lg font-semibold">{t("Select a note")}</p>
              <p className="text-sm text-muted-foreground">{t("Choose a thought to pick up where you left off.")}</p>
              <button type="button" className="mx-auto h-9 rounded-lg bg-primary px-4 text-sm text-primary-foreground disabled:opacity-50" disabled={!canChange} onClick={newNote}>{t("New note")}</button>
            </div>
          )}
        </div>
      )}
      {inSheet && (
        <Sheet.Root open={collectionsSheet} onOpenChange={setCollectionsSheet}>
          <Sheet.Portal>
            <Sheet.Backdrop className="fixed inset-0 z-40 bg-black/30" />
            <Sheet.Popup finalFocus={finalFocus} className="fixed inset-y-0 start-0 z-50 flex w-[min(20rem,calc(100vw-3rem))] flex-col gap-2 border-e border-border bg-popover p-3 text-popover-foreground shadow-2xl outline-none" data-collections-sheet="">
              <div className="flex items-center gap-2 px-2 pt-1">
                <Sheet.Title className="flex-1 font-display text-lg font-semibold">{t("Collections")}</Sheet.Title>
                <Sheet.Close className="h-8 rounded-lg px-3 text-sm hover:bg-accent">{t("Done")}</Sheet.Close>
              </div>
              {collections}
            </Sheet.Popup>
          </Sheet.Portal>
        </Sheet.Root>
      )}
      {dialog && (
        <NotesDialog
          dialog={dialog}
          store={props.store}
          editors={editors}
          blocked={state.loading || !!state.error}
          onClose={() => setDialog(null)}
          onDone={(next) => {
            if (dialog.kind === "move") {
              setSelecting(false);
              clearSelection();
            }
            if (next !== undefined) switchCollection(next);
            setDialog(null);
          }}
        />
      )}
    </div>
  );
}

/** The list header's menu: collection actions for the shown collection, selection, drafts and backup. */
function NotesActions(props: {
  canChange: boolean;
  notebook: Notebook | null;
  drafts: number;
  onNew: () => void;
  onRename: (notebook: Notebook) => void;
  onDelete: (notebook: Notebook) => void;
  onSelectAll: () => void;
  onDrafts: () => void;
  onBackup: () => void;
}) {
  const { t } = useTranslation();
  const { notebook } = props;
  return (
    <ActionsMenu
      label={t("Notes actions")}
      actions={[
        { label: t("New collection"), run: props.onNew, disabled: !props.canChange },
        notebook && { label: t("Rename collection"), run: () => props.onRename(notebook), disabled: !props.canChange },
        notebook && { label: t("Delete collection"), run: () => props.onDelete(notebook), disabled: !props.canChange },
        { label: t("Select all notes"), run: props.onSelectAll, disabled: !props.canChange },
        props.drafts > 0 && { label: fill(t("Continue writing ({n})"), { n: props.drafts }), run: props.onDrafts },
        { label: t("Export and backup"), run: props.onBackup, disabled: !props.canChange },
      ]}
    />
  );
}

/** The search field: its own text, so that a key draws the field alone; each change is handed on. */
function SearchField(props: { initial: string; label: string; placeholder: string; onSearch: (text: string) => void }) {
  const [text, setText] = useState(props.initial);
  return (
    <input
      type="search"
      aria-label={props.label}
      placeholder={props.placeholder}
      className="h-9 rounded-lg border border-border bg-background px-3 text-sm"
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        props.onSearch(event.target.value);
      }}
    />
  );
}

interface NoteRowActions {
  show: (id: number) => void;
  toggle: (id: number) => void;
  move: (id: number) => void;
  remove: (id: number) => void;
  openInSplit: (note: Note) => void;
  read: (note: Note) => void;
}

/** The same list while it holds the same notes in the same order: a key that leaves the list as
 * it was draws no row again. */
function useSameList(list: Note[]): Note[] {
  const [kept, keep] = useState(list);
  const same = kept === list || (kept.length === list.length && kept.every((note, index) => note === list[index]));
  if (!same) keep(list);
  return same ? kept : list;
}

/** The list's rows. A row draws again only when one of these props changed. */
const NoteRows = memo(function NoteRows(props: {
  notes: readonly Note[];
  selecting: boolean;
  selected: ReadonlySet<number>;
  activeNoteId: number | null;
  notebooks: readonly Notebook[];
  canChange: boolean;
  canOpenInSplit: boolean;
  language: string;
  scrollElement: () => HTMLElement | null;
  actions: NoteRowActions;
}) {
  const { t } = useTranslation();
  const { notes, selecting, selected, actions, canChange } = props;
  const date = (at: number) => new Date(at).toLocaleDateString(props.language === "am" ? "am-ET" : undefined, { month: "short", day: "numeric" });
  return (
    <VirtualRows count={notes.length} scrollElement={props.scrollElement} row={(index) => {
      const note = notes[index];
      const title = note.title.trim() || t("Untitled note");
      const place = note.translationId !== null ? passageLabel(note) : (props.notebooks.find((n) => n.id === note.notebookId)?.name ?? t("Unfiled"));
      const active = props.activeNoteId === note.id;
      return (
        <div className={`flex items-start gap-1 rounded-lg ${active ? "bg-accent" : ""}`}>
          {selecting && <input type="checkbox" className="mt-3 ml-2" aria-label={title} checked={selected.has(note.id)} onChange={() => actions.toggle(note.id)} />}
          <button type="button" className="min-w-0 flex-1 rounded-lg px-3 py-2 text-left hover:bg-accent" onClick={() => (selecting ? actions.toggle(note.id) : actions.show(note.id))}>
            <span className="block truncate font-medium">{title}</span>
            <span className="line-clamp-2 text-sm break-words text-muted-foreground" data-note-excerpt="">{excerpt(note.plainText)}</span>
            <span className="block text-xs text-muted-foreground">{`${date(note.updatedAt)} · ${place}`}</span>
          </button>
          <ActionsMenu
            label={fill(t("Note actions: {title}"), { title })}
            className="mt-2"
            actions={[
              { label: t("Edit note"), run: () => actions.show(note.id) },
              { label: t("Move to collection"), run: () => actions.move(note.id), disabled: !canChange },
              props.canOpenInSplit && { label: t("Open in split view"), run: () => actions.openInSplit(note) },
              note.translationId !== null && { label: t("Read chapter"), run: () => actions.read(note) },
              { label: t("Delete note"), run: () => actions.remove(note.id), disabled: !canChange },
            ]}
          />
        </div>
      );
    }} />
  );
});

// Until the list has been laid out (or where nothing lays it out) it is taken as 800 px tall.
const assumedRect = { width: 320, height: 800 };

/** Only the rows in view (and a few around them) are in the page; a long list stays quick. */
function VirtualRows(props: { count: number; scrollElement: () => HTMLElement | null; row: (index: number) => ReactNode }) {
  const virtualizer = useVirtualizer({
    count: props.count,
    getScrollElement: props.scrollElement,
    estimateSize: () => 84,
    overscan: 6,
    initialRect: assumedRect,
    observeElementRect: (instance, report) => observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : assumedRect)),
    measureElement: (element) => element.getBoundingClientRect().height || 84,
  });
  return (
    <ul className="relative" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((item) => (
        <li key={item.key} data-index={item.index} ref={virtualizer.measureElement} className="absolute inset-x-0 top-0 pb-1" style={{ transform: `translateY(${item.start}px)` }}>
          {props.row(item.index)}
        </li>
      ))}
    </ul>
  );
}
