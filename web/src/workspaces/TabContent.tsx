// What a workspace tab shows, by the kind of item it holds: a Bible, a study tool, a resource,
// the notes list or one note's editor.

import { lazy, memo, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { ResourcesPanel, type ResourceLocation } from "../documents/ResourcesPanel";
import { useDownloads } from "../downloads/DownloadsContext";
import { citationOf, type PdfCitationAttrs } from "../documents/pdfCitation";
import type { Library, Note, NoteDraft, SavedPassage, Translation } from "../native/types";
import { passageOfNote, type EditorDraft } from "../notes/editorDraft";
import type { NoteEditorHandle } from "../notes/NoteEditor";
import { resumedDraft, useNoteEditors, type NoteEditorsApi } from "../notes/NoteEditors";
import type { PdfQuotation } from "../documents/PdfViewer";
import type { SelectedVerse } from "../reader/verseActions";
import { useStore } from "../stores/store";
import { NotesView } from "../notes/NotesPage";
import { PassageStudyPanel } from "../study/passage/PassageStudyPanel";
import { useStudyToolsOffered } from "../study/passage/studyOffer";
import { useTranslation } from "../preferences/i18n";
import { ReaderView, type RestoredScroll } from "../reader/ReaderView";
import type { ReaderPosition } from "../pickers/visitHistory";
import type { HighlightStore } from "../stores/highlightStore";
import type { LibraryStore } from "../stores/libraryStore";
import type { NotesStore } from "../stores/notesStore";
import { samePosition } from "./layout";
import { readItemPosition, type ItemPosition, type WorkspaceItem, type WorkspaceTab } from "./model";

/** What the workspace gives the editors of its note tabs. */
export interface NoteTabApi {
  registered: (draftKey: string) => EditorDraft | undefined;
  library: () => Library;
  onHandle: (tabId: string, handle: NoteEditorHandle | null) => void;
  onClosed: (tabId: string) => void;
  onSavedId: (tabId: string, id: number | null) => void;
  onPassage: (tabId: string, citation: SavedPassage) => Promise<unknown>;
  /** Sends the tab's note out of the split view into the shell's dialog. */
  onPresentation?: (tabId: string) => Promise<void>;
  onNoteLink: (tabId: string, key: string) => void;
  onPdfCitation: (tabId: string, citation: PdfCitationAttrs) => void;
}

/** How verses and notes from a reader or study tab reach the workspace's note tabs. */
export interface NoteActions {
  addNote: (verses: SelectedVerse[]) => void;
  insertVerses: (verses: SelectedVerse[]) => Promise<void>;
  quoteIntoOpenNote: boolean;
  openNote: (note: Note) => void;
  quotePdf: (quotation: PdfQuotation) => void;
}

interface TabContentProps {
  tab: WorkspaceTab;
  /** The workspace is the page showing. */
  active: boolean;
  /** The tab is the one its pane shows, on the page showing. */
  shown: boolean;
  translations: readonly Translation[];
  library: LibraryStore;
  highlights: HighlightStore;
  notes: NotesStore;
  onPosition: (position: ItemPosition) => void;
  onItem: (update: (item: WorkspaceItem) => WorkspaceItem) => void;
  onOpen: (item: WorkspaceItem, title: string) => void;
  onOpenCatalog: () => void;
  onOpenSettings: () => void;
  onHistoryNavigation: () => void;
  onScrollPlaced: (scroller: HTMLElement) => void;
  noteTabs: NoteTabApi;
  noteActions: NoteActions;
  onOpenDraft: (draft: EditorDraft) => void;
  /** Follows a cross reference or a compared version from the tab, as a citation of it. */
  onOpenReference: (reference: string, translationId: number) => Promise<void>;
  locationRequest: ResourceLocation | null;
}

/** A tab's content renders again only when one of its own props changed: the workspace gives
 * every tab functions that stay the same across its renders. */
export const TabContent = memo(function TabContent(props: TabContentProps) {
  const { t } = useTranslation();
  const item = props.tab.item;
  if ("unavailable" in item && item.unavailable) {
    return (
      <Notice title={t("This item was unavailable when the workspace was restored.")} text={t("Open its source from Add to workspace after reinstalling or restoring it.")} />
    );
  }
  switch (item.kind) {
    case "bible":
      return <BibleTabContent {...props} />;
    case "study":
      return <StudyTabContent item={item} translations={props.translations} highlights={props.highlights} active={props.shown} onItem={props.onItem} onOpen={props.onOpen} onOpenReference={props.onOpenReference} noteActions={props.noteActions} />;
    case "resource":
      return <ResourceTabContent item={item} onItem={props.onItem} request={props.locationRequest} onQuote={props.noteActions.quotePdf} />;
    case "notes":
      return <NotesTabContent notes={props.notes} library={props.noteTabs.library} onOpen={props.onOpen} onOpenDraft={props.onOpenDraft} />;
    case "note":
      return <NoteTabContent tabId={props.tab.id} item={item} notes={props.notes} api={props.noteTabs} />;
    default:
      // Video lists do not open in tabs: this build has no video catalog, and nothing offers them.
      return <Notice title={t("This page is not available in this version of Eluvora yet.")} text="" />;
  }
});

function BibleTabContent({ tab, active, translations, library, highlights, notes, onPosition, onOpen, onOpenCatalog, onOpenSettings, onHistoryNavigation, onScrollPlaced, noteActions }: TabContentProps) {
  const { t } = useTranslation();
  const studyToolsOffered = useStudyToolsOffered();
  const item = tab.item;
  const position = item.kind === "bible" ? item.position : null;
  // The reader is told about a passage only when it changed from outside (linking, a citation);
  // its own moves come back through onPositionChange and are not sent back to it.
  const reported = useRef<ItemPosition | null>(position);
  const [requested, setRequested] = useState<ReaderPosition | null>(null);
  useEffect(() => {
    if (position && !samePosition(position, reported.current)) {
      reported.current = position;
      setRequested({ ...position });
    }
  }, [position]);
  const [restoredScroll] = useState<RestoredScroll | null>(() => (position && tab.scroll > 0 ? { revision: 1, progress: tab.scroll, position } : null));
  const noRead = useCallback(async () => {}, []);
  const onPositionChange = useCallback(
    (next: ReaderPosition) => {
      const value = readItemPosition(next);
      if (!value) return;
      reported.current = value;
      onPosition(value);
    },
    [onPosition],
  );

  const translation = position && translations.find((candidate) => candidate.id === position.translationId);
  const book = translation && translation.books.find((candidate) => candidate.code === position!.bookCode);
  if (position && translations.length > 0 && !(book && book.chapters.includes(position.chapter))) {
    return (
      <Notice title={t("This Bible passage is unavailable.")} text={t("Reinstall its edition to return to this tab.")}>
        <button type="button" className="h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground" onClick={onOpenCatalog}>
          {t("Browse Bibles")}
        </button>
      </Notice>
    );
  }
  return (
    <ReaderView
      libraryState={library}
      active={active}
      pane
      initialPosition={position}
      requestedPassage={requested}
      restoredScroll={restoredScroll}
      onRead={noRead}
      onPositionChange={onPositionChange}
      highlights={highlights}
      notes={notes}
      onOpenCatalog={onOpenCatalog}
      onOpenSettings={onOpenSettings}
      onHistoryNavigation={onHistoryNavigation}
      onScrollPlaced={onScrollPlaced}
      // A verse's study tool opens as a study tab beside the reader, and its notes in note tabs.
      onStudyVerse={(verse, tool) => onOpen({ kind: "study", position: { translationId: verse.translationId, bookCode: verse.bookCode, chapter: verse.chapter, verse: verse.verse }, tool }, "Passage study")}
      studyToolsOffered={studyToolsOffered}
      onAddNote={noteActions.addNote}
      onInsertVerses={noteActions.insertVerses}
      quoteIntoOpenNote={noteActions.quoteIntoOpenNote}
      onOpenNote={noteActions.openNote}
    />
  );
}

/** A study tab: the passage study pane with its tool (alone, without the switcher, in a
 * standalone tab); the verse and tool the user picks are written back. */
function StudyTabContent({
  item,
  translations,
  highlights,
  active,
  onItem,
  onOpen,
  onOpenReference,
  noteActions,
}: {
  item: Extract<WorkspaceItem, { kind: "study" }>;
  translations: readonly Translation[];
  highlights: HighlightStore;
  active: boolean;
  onItem: TabContentProps["onItem"];
  onOpen: TabContentProps["onOpen"];
  onOpenReference: TabContentProps["onOpenReference"];
  noteActions: NoteActions;
}) {
  const downloads = useDownloads();
  const position = item.position;
  const setVerse = (verse: string) => onItem((current) => (current.kind === "study" && current.position ? { ...current, position: { ...current.position, verse } } : current));
  return (
    // No padding above: the study tools stick to the top of this box, and text scrolled under
    // them must not show above them. The scroll padding keeps what is scrolled into view (a
    // focused control, a found item) clear of them.
    <div className="min-h-0 flex-1 scroll-pt-28 overflow-y-auto px-4 pb-4">
      <PassageStudyPanel
        position={position}
        translations={translations}
        downloads={downloads}
        active={active}
        tool={item.tool}
        standalone={!!item.standalone}
        // The current tool at the chosen verse, alone in a tab beside this one.
        onOpenInOwnTab={item.standalone || !position ? undefined : (tool, verse) => onOpen({ kind: "study", position: { ...position, verse }, tool, standalone: true }, "Passage study")}
        onVerseChange={setVerse}
        onOpenReference={onOpenReference}
        onToolChange={(tool) => onItem((current) => (current.kind === "study" && current.tool !== tool ? { ...current, tool } : current))}
        // A cross reference's verses offer what a Bible tab's verses offer; a study tool chosen
        // there opens beside this tab.
        verseActions={{
          highlights,
          onAddNote: noteActions.addNote,
          onInsertVerses: noteActions.insertVerses,
          quoteIntoOpenNote: noteActions.quoteIntoOpenNote,
          onStudyVerse: (verse, tool) => onOpen({ kind: "study", position: { translationId: verse.translationId, bookCode: verse.bookCode, chapter: verse.chapter, verse: verse.verse }, tool }, "Passage study"),
        }}
      />
    </div>
  );
}

/** A resource tab: the resources panel opened at the tab's resource, section and place in a PDF;
 * what the user moves to is written back into the tab. */
function ResourceTabContent({
  item,
  onItem,
  request,
  onQuote,
}: {
  item: Extract<WorkspaceItem, { kind: "resource" }>;
  onItem: TabContentProps["onItem"];
  request: ResourceLocation | null;
  onQuote: (quotation: PdfQuotation) => void;
}) {
  // The tab's own place is opened once, when its content is built.
  const [start] = useState<ResourceLocation | null>(() =>
    item.resourceId === null ? null : { id: item.resourceId, section: item.section, ...(item.pdfTop !== undefined ? { pdfTop: item.pdfTop } : {}), revision: 1 },
  );
  // A PDF reports its place as it scrolls; the tab takes it once scrolling stops.
  const placeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(placeTimer.current), []);
  return (
    <ResourcesPanel
      // A citation followed to this tab asks for its place; until then the tab's own place.
      location={request ?? start}
      tabLocation={{ resourceId: item.resourceId, section: item.section }}
      preserveMissing
      onQuote={onQuote}
      onLocation={(resourceId, section) =>
        // Another resource or section clears the stored place in a PDF.
        onItem((current) => (current.kind !== "resource" || (current.resourceId === resourceId && current.section === section) ? current : { kind: "resource", resourceId, section }))
      }
      onPdfPlace={(resourceId, section, pdfTop) => {
        clearTimeout(placeTimer.current);
        placeTimer.current = setTimeout(
          () =>
            onItem((current) =>
              current.kind !== "resource" || (current.resourceId === resourceId && current.section === section && current.pdfTop === pdfTop) ? current : { kind: "resource", resourceId, section, pdfTop },
            ),
          200,
        );
      }}
    />
  );
}

/** The notes list in a tab. A note opened or started from it opens in a note tab beside it. */
function NotesTabContent({
  notes,
  library,
  onOpen,
  onOpenDraft,
}: {
  notes: NotesStore;
  library: () => Library;
  onOpen: (item: WorkspaceItem, title: string) => void;
  onOpenDraft: (draft: EditorDraft) => void;
}) {
  const editors = useNoteEditors();
  const tabEditors = useMemo<NoteEditorsApi | null>(
    () =>
      editors && {
        ...editors,
        openNote: async (draft) => onOpenDraft(draft),
        openSavedNote: async (note) => onOpenDraft({ note, passage: passageOfNote(note) }),
        resumeDraft: async (draft) => onOpenDraft(resumedDraft(draft, notes.getSnapshot().notes, library())),
        setInlineHost: () => {},
        open: false,
        floating: false,
        activeKey: null,
        activeNoteId: null,
      },
    [editors, onOpenDraft, notes, library],
  );
  const readPassage = (note: Note) => {
    const passage = passageOfNote(note);
    const position = passage && readItemPosition({ translationId: passage.translationId, bookCode: passage.bookCode, chapter: passage.chapter, verse: passage.verses[0] });
    if (position) onOpen({ kind: "bible", position }, "Bible");
  };
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <NotesView store={notes} editors={tabEditors} onReadPassage={readPassage} />
    </div>
  );
}

// The editors (Tiptap, Plate) load with the first note opened, not with the workspace.
const NoteEditor = lazy(() => import("../notes/NoteEditor").then((module) => ({ default: module.NoteEditor })));

/** What a note tab's editor opens with: the autosaved draft with the tab's key (or for its note),
 * else its saved note, else the draft the tab was opened with; null when none of them exists. */
export function noteTabDraft(
  item: Extract<WorkspaceItem, { kind: "note" }>,
  state: { notes: readonly Note[]; drafts: readonly NoteDraft[] },
  registered: EditorDraft | undefined,
  library: Library,
): EditorDraft | null {
  const saved = state.drafts.find((draft) => draft.key === item.draftKey) ?? (item.noteId !== null ? state.drafts.find((draft) => draft.request.id === item.noteId) : undefined);
  const note = state.notes.find((candidate) => candidate.id === (item.noteId ?? saved?.request.id ?? null));
  if (saved) {
    try {
      return resumedDraft(saved, note ? [note] : [], library);
    } catch {
      // The draft's Bible is gone: the draft still opens, without its passage.
      return { key: saved.key, note, passage: note ? passageOfNote(note) : null, recovery: saved };
    }
  }
  if (note) return { key: item.draftKey, note, passage: passageOfNote(note) };
  return registered ? { ...registered, key: item.draftKey } : null;
}

/** A note tab: its own note editor, in place, saving as it goes; closing the editor closes the tab. */
function NoteTabContent({ tabId, item, notes, api }: { tabId: string; item: Extract<WorkspaceItem, { kind: "note" }>; notes: NotesStore; api: NoteTabApi }) {
  const { t } = useTranslation();
  const state = useStore(notes);
  // The draft is chosen once the notes are in, and kept for the editor's life.
  const [draft, setDraft] = useState<EditorDraft | null | undefined>(undefined);
  useEffect(() => {
    if (draft === undefined && !state.loading) setDraft(noteTabDraft(item, state, api.registered(item.draftKey), api.library()));
  }, [draft, state, item, api]);
  // PDF citations in this note open in the workspace, not in the shell's resources dialog.
  const box = useRef<HTMLDivElement>(null);
  const onPdf = useRef(api.onPdfCitation);
  onPdf.current = api.onPdfCitation;
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const onClick = (event: MouseEvent) => {
      const target = event.target instanceof Element ? event.target.closest("[data-pdf-citation]") : null;
      const citation = target && citationOf(target);
      if (!citation) return;
      event.preventDefault();
      event.stopPropagation();
      onPdf.current(tabId, citation);
    };
    element.addEventListener("click", onClick);
    return () => element.removeEventListener("click", onClick);
  }, [tabId, draft]);
  const onSavedId = useCallback((id: number | null) => api.onSavedId(tabId, id), [api, tabId]);
  if (state.error && draft === undefined) return <Notice title={t("This note is unavailable.")} text={state.error} />;
  if (draft === undefined) return <Notice title={t("Opening note…")} text="" />;
  if (draft === null) return <Notice title={t("This note is unavailable.")} text={t("Restore its backup to reopen it. Its tab has been kept.")} />;
  return (
    <div ref={box} className="flex min-h-0 flex-1 flex-col" data-note-tab={tabId}>
      <Suspense fallback={<Notice title={t("Opening note…")} text="" />}>
        <NoteEditor
          ref={(handle) => api.onHandle(tabId, handle)}
          draft={draft}
          store={notes}
          library={api.library}
          floatable={false}
          onClose={() => api.onClosed(tabId)}
          onSavedId={onSavedId}
          onPassage={(citation) => api.onPassage(tabId, citation)}
          onNoteLink={(key) => api.onNoteLink(tabId, key)}
          presentation="split"
          onPresentation={api.onPresentation && (() => api.onPresentation!(tabId))}
        />
      </Suspense>
    </div>
  );
}

function Notice({ title, text, children }: { title: string; text: string; children?: ReactNode }) {
  return (
    <div className="grid h-full place-items-center p-6 text-center">
      <div className="flex max-w-sm flex-col items-center gap-2">
        <p className="font-medium">{title}</p>
        {text && <p className="text-sm text-muted-foreground">{text}</p>}
        {children}
      </div>
    </div>
  );
}
