// The tab workspace of the wide layout: up to three panes arranged by splits, each a strip of tabs.
// This component holds the workspace's state and its commands: note tabs and their editors,
// citations followed between panes, the window keys, "Close all tabs" and the picker. The panes
// (WorkspacePane), their tab strips (TabStrip), the splits (WorkspaceSplit), each tab's content
// (TabContent), its portal host (useTabHosts), drag and drop (workspaceDrop), what other screens ask
// of it (useWorkspaceRequests), its window keys (useWorkspaceKeys) and the resource names
// (useResourceNames) have their own files.

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import X from "lucide-react/icons/x";
import type { ResourceLocation } from "../documents/ResourcesPanel";
import { citedLocation } from "../documents/pdfCitation";
import { getChapter } from "../native/commands";
import { errorText } from "../native/errors";
import type { SavedPassage, Translation } from "../native/types";
import { resolveCitation } from "../notes/citations";
import { newDraftKey, passageOfNote, type EditorDraft } from "../notes/editorDraft";
import type { NoteEditorHandle } from "../notes/NoteEditor";
import { passageOfVerses, useNoteEditors } from "../notes/NoteEditors";
import { quotationBlocks, type DocNode } from "../notes/noteDocument";
import { pdfQuotationBlocks } from "../documents/pdfQuotation";
import type { Chapter } from "../reader/content";
import { buildVerseIndex } from "../reader/verseIndex";
import { useStore } from "../stores/store";
import { useShell } from "../shared/ShellContext";
import { resolveReference } from "../reader/referenceResolver";
import { useTranslation } from "../preferences/i18n";
import type { ReaderPosition } from "../pickers/visitHistory";
import type { HighlightStore } from "../stores/highlightStore";
import type { LibraryStore } from "../stores/libraryStore";
import type { NotesStore } from "../stores/notesStore";
import { activate, closeTab, findPane, focusPane, moveBibleTab, CITATION_ROOM_MESSAGE, openItem, paneOfTab, reopenClosed, revealCitation, setFlags, setRatio, TAB_LIMIT_MESSAGE, tabCount, updateTab } from "./layout";
import { MAX_TABS, panesOf, readItemPosition, type ItemPosition, type LayoutNode, type PaneNode, type WorkspaceItem, type WorkspaceLayout, type WorkspaceTab } from "./model";
import { TabContent, type NoteActions, type NoteTabApi } from "./TabContent";
import { useStableTabProps, type TabHandlers } from "./stableTabProps";
import { tabLabel } from "./TabStrip";
import { useResourceNames } from "./useResourceNames";
import { useTabHosts } from "./useTabHosts";
import { useWorkspaceKeys } from "./useWorkspaceKeys";
import { useWorkspaceRequests } from "./useWorkspaceRequests";
import { useWorkspaceDrop } from "./workspaceDrop";
import { Split } from "./WorkspaceSplit";
import { WorkspacePane } from "./WorkspacePane";
import { WorkspacePicker, type PickerList } from "./WorkspacePicker";


export interface TabWorkspaceProps {
  layout: WorkspaceLayout;
  onChange: (layout: WorkspaceLayout) => void;
  active: boolean;
  translations: readonly Translation[];
  library: LibraryStore;
  highlights: HighlightStore;
  notes: NotesStore;
  /** The passage of the focused pane's active Bible tab, reported as the reader's position. */
  onFocusedPosition: (position: ReaderPosition) => void;
  onOpenCatalog: () => void;
  onOpenSettings: () => void;
  message: string;
  onMessage: (text: string) => void;
}


export function TabWorkspace(props: TabWorkspaceProps) {
  const { t } = useTranslation();
  const { layout, onChange, translations } = props;
  const latest = useRef(layout);
  latest.current = layout;
  const change = useCallback(
    (next: WorkspaceLayout | ((layout: WorkspaceLayout) => WorkspaceLayout)) => {
      const value = typeof next === "function" ? next(latest.current) : next;
      if (value !== latest.current) {
        latest.current = value;
        onChange(value);
      }
      return value;
    },
    [onChange],
  );
  const { root, bodies, hosts, hostOf, sync, paneSize } = useTabHosts(layout, latest, props.active, change);
  const handlers = useRef<TabHandlers>(null!);
  const stable = useStableTabProps(handlers);

  const panes = panesOf(layout.root);
  const tabs = panes.flatMap((pane) => pane.tabs);

  const focusedPosition = props.onFocusedPosition;
  const focusedBible = useMemo(() => {
    const pane = findPane(layout, layout.focusedPane);
    const tab = pane?.tabs.find((candidate) => candidate.id === pane.active);
    return tab?.item.kind === "bible" ? tab.item.position : null;
  }, [layout]);
  const lastBible = useRef<ItemPosition | null>(focusedBible);
  if (focusedBible) lastBible.current = focusedBible;
  useEffect(() => {
    if (props.active && focusedBible) focusedPosition(focusedBible);
  }, [props.active, focusedBible, focusedPosition]);

  // ---- Note tabs: each holds its own editor ----
  const editors = useNoteEditors();
  const shell = useShell();
  const notesState = useStore(props.notes);
  const noteHandles = useRef(new Map<string, NoteEditorHandle>());
  // The draft each note tab was opened with, by its draft key, for an editor that has no
  // autosaved draft or saved note yet (a new note, a quotation).
  const openedDrafts = useRef(new Map<string, EditorDraft>());
  const close = useCallback(
    (tabId: string) => {
      // A note tab closes through its editor, which saves first (and may keep the tab open).
      const handle = noteHandles.current.get(tabId);
      if (handle) void handle.requestClose().catch(() => {});
      else change((current) => closeTab(current, tabId));
    },
    [change],
  );
  const onEditorClosed = useCallback(
    (tabId: string) => {
      const id = noteHandles.current.get(tabId)?.savedId() ?? null;
      noteHandles.current.delete(tabId);
      change((current) => closeTab(withNoteId(current, tabId, id), tabId));
    },
    [change],
  );
  const flushEditors = useCallback(async () => {
    const entries = [...noteHandles.current];
    const results = await Promise.allSettled(entries.map(([, handle]) => handle.flush()));
    change((current) => entries.reduce((layout, [tabId, handle]) => withNoteId(layout, tabId, handle.savedId()), current));
    const failed = results.find((result): result is PromiseRejectedResult => result.status === "rejected");
    if (failed) throw failed.reason;
  }, [change]);
  // The editors save when the workspace is hidden; the shell's flushes reach them, and a note
  // one of them holds is shown in its tab rather than opened a second time.
  useEffect(() => {
    if (!props.active) void flushEditors().catch(() => {});
  }, [props.active, flushEditors]);
  const navigate = shell.navigate;
  const takeNote = useRef<(draft: EditorDraft, citation?: SavedPassage) => Promise<void>>(async () => {});
  const quoteNote = useRef<(blocks: DocNode[]) => Promise<boolean>>(async () => false);
  useEffect(
    () =>
      editors?.registerOwner({
        flush: flushEditors,
        reveal: (draft) => {
          const noteId = draft.note?.id ?? draft.recovery?.request.id ?? null;
          const tab = panesOf(latest.current.root)
            .flatMap((pane) => pane.tabs)
            .find(
              (candidate) =>
                candidate.item.kind === "note" &&
                ((!!draft.key && candidate.item.draftKey === draft.key) ||
                  (noteId !== null && (candidate.item.noteId === noteId || noteHandles.current.get(candidate.id)?.savedId() === noteId))),
            );
          if (!tab) return false;
          change((current) => activate(current, tab.id));
          navigate?.("Split view");
          return true;
        },
        // A note sent here from the Notes page opens in a tab, with the passage it cites beside it.
        take: (draft, citation) => takeNote.current(draft, citation),
        // A passage quoted from outside (the study resources) goes into a note tab, shown.
        quote: (blocks) => quoteNote.current(blocks),
        // Before a Bible is removed, the note tabs that point into it close through their
        // editors, which save first; a tab still opening its note simply closes.
        closeForTranslation: async (translationId) => {
          const state = props.notes.getSnapshot();
          const refers = (tab: WorkspaceTab) => {
            if (tab.item.kind !== "note") return false;
            const item = tab.item;
            const handle = noteHandles.current.get(tab.id);
            const opened = openedDrafts.current.get(item.draftKey);
            const noteId = handle?.savedId() ?? item.noteId;
            const note = noteId === null ? undefined : state.notes.find((candidate) => candidate.id === noteId);
            const draft = state.drafts.find((candidate) => candidate.key === item.draftKey);
            return [handle?.translationId(), opened?.passage?.translationId, opened?.note?.translationId, opened?.recovery?.request.position?.translationId, note?.translationId, draft?.request.position?.translationId].includes(
              translationId,
            );
          };
          for (const tab of panesOf(latest.current.root).flatMap((pane) => pane.tabs).filter(refers)) {
            const handle = noteHandles.current.get(tab.id);
            if (handle) await handle.requestClose();
            else change((current) => closeTab(current, tab.id));
          }
        },
      }),
    [editors?.registerOwner, flushEditors, change, navigate], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const reopen = useCallback(() => change((current) => reopenClosed(current)), [change]);

  const onMessage = props.onMessage;
  const revealOutside = useRef<(location: ResourceLocation) => void>(() => {});
  useWorkspaceRequests({ active: props.active, latest, change, translations, paneSize, onMessage, revealOutside });

  useWorkspaceKeys({ active: props.active, latest, close, reopen, hosts });

  const openBeside = (paneId: string, tab: WorkspaceTab) => {
    const next = change((current) => openItem(current, { item: tab.item, title: tab.title, beside: true, paneId, size: paneSize(paneId) }));
    if (next === layout && tabCount(layout) >= MAX_TABS) props.onMessage(TAB_LIMIT_MESSAGE);
  };

  const { preview, clearPreview, onBodyDragOver, drop } = useWorkspaceDrop({ layout, latest, change, paneSize, onMessage: props.onMessage, onNewItem: (item) => noteDraftFor(item) });

  // "Close all tabs", once at a time. Every note editor first saves and stops saving; when one
  // cannot (a save runs or fails), the others are given back to the user as they were, every tab
  // stays and the reason shows. Closed tabs go to the closed list, from which "Reopen closed tab"
  // brings back the last ten.
  const closingAll = useRef(false);
  const closeAll = async () => {
    if (closingAll.current) return;
    closingAll.current = true;
    try {
      const prepared = await Promise.allSettled([...noteHandles.current.values()].map((handle) => handle.prepareClose()));
      const refused = prepared.find((result): result is PromiseRejectedResult => result.status === "rejected");
      if (refused) {
        for (const result of prepared) if (result.status === "fulfilled") result.value();
        props.onMessage(errorText(refused.reason));
        return;
      }
      // The tabs learn their saved notes' ids before they join the closed list.
      await flushEditors().catch(() => {});
      setLocationRequests(new Map());
      citationPane.current = null;
      change((current) => tabsClosed(current));
      props.onMessage("");
    } finally {
      closingAll.current = false;
    }
  };

  // ---- Citations followed from note tabs ----
  const citationPane = useRef<string | null>(null);
  const citationSerial = useRef(0);
  const requestRevision = useRef(1);
  const [locationRequests, setLocationRequests] = useState<ReadonlyMap<string, ResourceLocation>>(() => new Map());
  const reveal = (item: WorkspaceItem, title: string, sourceTabId: string, location?: ResourceLocation) => {
    const sourcePane = paneOfTab(latest.current, sourceTabId)?.id ?? latest.current.focusedPane;
    const before = latest.current;
    const result = revealCitation(before, { item, title, sourceTabId, citationPane: citationPane.current, size: paneSize(sourcePane), translations });
    if (result.layout === before && !result.resourceTab) return props.onMessage(CITATION_ROOM_MESSAGE);
    citationPane.current = result.citationPane;
    if (result.resourceTab && location) {
      const tabId = result.resourceTab;
      setLocationRequests((current) => new Map(current).set(tabId, { ...location, revision: ++requestRevision.current }));
    }
    if (item.kind === "note") noteDraftFor(item);
    change(result.layout);
    props.onMessage("");
  };
  revealOutside.current = (location) =>
    reveal({ kind: "resource", resourceId: location.id, section: location.section, ...(location.pdfTop !== undefined ? { pdfTop: location.pdfTop } : {}) }, "Resources", "", location);
  // Each citation carries a number: one that resolves after a newer one was followed is dropped.
  const followCitation = (sourceTabId: string, resolve: () => Promise<{ item: WorkspaceItem; title: string; location?: ResourceLocation }>) => {
    const serial = ++citationSerial.current;
    return resolve().then(
      (target) => {
        if (serial === citationSerial.current) reveal(target.item, target.title, sourceTabId, target.location);
      },
      (failure: unknown) => {
        if (serial === citationSerial.current) props.onMessage(errorText(failure));
      },
    );
  };
  // A cross reference or a compared version read from a study tab opens like a citation of it:
  // in another pane, moving a Bible tab of that translation there when one exists.
  const followReference = (sourceTabId: string, reference: string, translationId: number) =>
    followCitation(sourceTabId, async () => {
      const position = readItemPosition(await resolveReference(reference, translations, translationId));
      if (!position) throw new Error(t("This passage citation is invalid."));
      return { item: { kind: "bible", position }, title: "Bible" };
    });
  const noteTabs: NoteTabApi = {
    registered: (key) => openedDrafts.current.get(key),
    library: () => props.library.getSnapshot().library,
    onHandle: (tabId, handle) => {
      if (handle) noteHandles.current.set(tabId, handle);
      else noteHandles.current.delete(tabId);
    },
    onClosed: onEditorClosed,
    onSavedId: (tabId, id) => change((current) => withNoteId(current, tabId, id)),
    onPassage: (tabId, citation) =>
      followCitation(tabId, async () => {
        const labels = async (position: ItemPosition) => buildVerseIndex((await getChapter<Chapter>(position)).content).order;
        const position = readItemPosition(await resolveCitation(citation, translations, labels, t));
        if (!position) throw new Error(t("This passage citation is invalid."));
        return { item: { kind: "bible", position }, title: "Bible" };
      }),
    onNoteLink: (tabId, key) =>
      followCitation(tabId, async () => {
        const note = props.notes.getSnapshot().notes.find((candidate) => candidate.linkKey === key);
        if (!note) throw new Error(t("This linked note is no longer available. Restore a backup containing it to reconnect the link."));
        const draftKey = `workspace-note-${note.id}`;
        if (!openedDrafts.current.has(draftKey)) openedDrafts.current.set(draftKey, { key: draftKey, note, passage: passageOfNote(note) });
        return { item: { kind: "note", noteId: note.id, draftKey }, title: note.title };
      }),
    onPdfCitation: (tabId, citation) =>
      void followCitation(tabId, async () => {
        const location = await citedLocation(citation, 0);
        return { item: { kind: "resource", resourceId: location.id, section: location.section, pdfTop: location.pdfTop }, title: "Resources", location };
      }),
    // "Open in dialog": the shell's editor takes the note over by its draft key, as a sheet.
    onPresentation: editors
      ? async (tabId) => {
          const handle = noteHandles.current.get(tabId);
          if (!handle) return;
          const draft = await handle.handOver();
          noteHandles.current.delete(tabId);
          change((current) => closeTab(withNoteId(current, tabId, draft.note?.id ?? null), tabId));
          await editors.openNote(draft, { sheet: true });
        }
      : undefined,
  };

  // ---- Notes into tabs: new notes, quotations, saved notes ----
  /** A new note tab opened without a registered draft starts an empty note. */
  const noteDraftFor = (item: WorkspaceItem) => {
    if (item.kind === "note" && item.noteId === null && !openedDrafts.current.has(item.draftKey)) openedDrafts.current.set(item.draftKey, { key: item.draftKey, passage: null });
  };
  const openNoteItem = async (item: Extract<WorkspaceItem, { kind: "note" }>, title: string, paneId: string, beside: boolean) => {
    // The shell's own editor gives the note up first, saving as it closes: one note, one editor.
    await editors?.closeNote({ key: item.draftKey, noteId: item.noteId });
    noteDraftFor(item);
    open(item, title, paneId, beside);
  };
  const openDraft = (draft: EditorDraft, beside = false, paneId?: string) => {
    const noteId = draft.note?.id ?? draft.recovery?.request.id ?? null;
    const key = draft.key ?? (noteId !== null ? `workspace-note-${noteId}` : newDraftKey());
    if (!draft.recovery || !openedDrafts.current.has(key)) openedDrafts.current.set(key, { ...draft, key });
    return openNoteItem({ kind: "note", noteId, draftKey: key }, draft.note?.title ?? draft.recovery?.request.title ?? "", paneId ?? latest.current.focusedPane, beside);
  };
  takeNote.current = async (draft, citation) => {
    await openDraft(draft);
    navigate?.("Split view");
    const noteId = draft.note?.id ?? null;
    const tab = panesOf(latest.current.root)
      .flatMap((pane) => pane.tabs)
      .find((candidate) => candidate.item.kind === "note" && (draft.key ? candidate.item.draftKey === draft.key : candidate.item.noteId === noteId));
    if (citation && tab) noteTabs.onPassage(tab.id, citation);
  };
  /** The editor verses go to: the focused pane's active note tab, else the first note tab. */
  const quoteTarget = (): { tabId: string; handle: NoteEditorHandle | undefined } | null => {
    const current = latest.current;
    const focused = findPane(current, current.focusedPane);
    const active = focused?.tabs.find((tab) => tab.id === focused.active);
    const tab = active?.item.kind === "note" ? active : panesOf(current.root).flatMap((pane) => pane.tabs).find((candidate) => candidate.item.kind === "note");
    return tab ? { tabId: tab.id, handle: noteHandles.current.get(tab.id) } : null;
  };
  /** Hands a quotation to the note tab it goes to; answers false when no note tab is open. */
  const insertQuote = async (content: DocNode[]): Promise<boolean> => {
    const target = quoteTarget();
    if (!target) return false;
    if (!target.handle) throw new Error(t("The note editor is still opening. Try again in a moment."));
    await target.handle.insertBlocks(content);
    return true;
  };
  quoteNote.current = async (blocks) => {
    const target = quoteTarget();
    if (!(await insertQuote(blocks)) || !target) return false;
    change((current) => activate(current, target.tabId));
    navigate?.("Split view");
    return true;
  };
  const hasNoteTab = tabs.some((tab) => tab.item.kind === "note");
  const noteActions = (paneId: string): NoteActions => ({
    addNote: (verses) => void openDraft({ passage: passageOfVerses(verses) }, true, paneId).catch((failure) => props.onMessage(errorText(failure))),
    insertVerses: async (verses) => {
      const quote = quotationBlocks(verses);
      if (!(await insertQuote(quote))) await openDraft({ passage: passageOfVerses(verses), quote }, true, paneId);
    },
    // A passage quoted from a PDF goes where verses go; without a note tab it starts a note beside.
    quotePdf: (quotation) => {
      const quote = pdfQuotationBlocks(quotation);
      insertQuote(quote)
        .then((inserted) => (inserted ? undefined : openDraft({ passage: null, quote }, true, paneId)))
        .then(
          () => props.onMessage(""),
          (failure: unknown) => props.onMessage(errorText(failure)),
        );
    },
    quoteIntoOpenNote: hasNoteTab,
    openNote: (note) => void openDraft({ note, passage: passageOfNote(note) }, true, paneId).catch((failure) => props.onMessage(errorText(failure))),
  });
  const noteTitle = (item: Extract<WorkspaceItem, { kind: "note" }>) =>
    notesState.notes.find((note) => note.id === item.noteId)?.title.trim() || notesState.drafts.find((draft) => draft.key === item.draftKey)?.request.title.trim() || "";

  // ---- Tab contents ----
  // Each tab's content is given functions that stay the same from render to render (they reach
  // this render's state through `handlers`), so that a change to one tab, such as the chapter its
  // reader moved to, renders that tab's content alone.
  handlers.current = {
    position: (tabId, position) => change((current) => moveBibleTab(current, tabId, position, translations)),
    item: (tabId, update) => change((current) => updateTab(current, tabId, (value) => ({ ...value, item: update(value.item) }))),
    open: (tabId, item, title) => open(item, title, paneOfTab(latest.current, tabId)?.id ?? latest.current.focusedPane, true),
    openCatalog: props.onOpenCatalog,
    openSettings: props.onOpenSettings,
    historyNavigation: () => change((current) => (current.linkPassages || current.syncScrolling ? setFlags(current, { linkPassages: false, syncScrolling: false }) : current)),
    openDraft: (tabId, draft) => void openDraft(draft, true, paneOfTab(latest.current, tabId)?.id).catch((failure) => props.onMessage(errorText(failure))),
    openReference: (tabId, reference, translationId) => followReference(tabId, reference, translationId),
    noteTabs,
    noteActions,
  };

  // ---- Rendering ----
  const renderNode = (node: LayoutNode): ReactNode =>
    node.kind === "pane" ? renderPane(node) : <Split key={node.id} node={node} onRatio={(ratio) => change((current) => setRatio(current, node.id, ratio))} first={renderNode(node.first)} second={renderNode(node.second)} />;

  const bibleActives = panes.filter((pane) => pane.tabs.find((tab) => tab.id === pane.active)?.item.kind === "bible").length;

  const renderPane = (pane: PaneNode) => (
    <WorkspacePane
      key={pane.id}
      pane={pane}
      layout={layout}
      panes={panes}
      translations={translations}
      hasTabs={tabs.length > 0}
      bibleActives={bibleActives}
      label={(tab) => tabLabel(tab, translations, t, resources ?? [], noteTitle)}
      change={change}
      close={close}
      onCloseAll={() => void closeAll()}
      onReopen={reopen}
      onOpenBeside={(tab) => openBeside(pane.id, tab)}
      onOpenPicker={(anchor, list) => openPickerAt(anchor, pane.id, list)}
      onFocus={() => change((current) => focusPane(current, pane.id))}
      bodyRef={(element) => {
        if (element) bodies.current.set(pane.id, element);
        else bodies.current.delete(pane.id);
      }}
      preview={preview?.paneId === pane.id ? preview.text : null}
      onBodyDragOver={onBodyDragOver}
      onDragLeave={clearPreview}
      drop={drop}
    />
  );

  // ---- The "Add to workspace" picker ----
  const [picker, setPicker] = useState<{ paneId: string; anchor: HTMLElement; list: PickerList } | null>(null);
  const openPickerAt = (anchor: HTMLElement, paneId: string, list: PickerList) => {
    setPicker({ anchor, paneId, list });
    void loadResources();
  };
  // Resource names give resource tabs their titles and fill the picker (see useResourceNames).
  const { resources, resourcesError, loadResources } = useResourceNames(props.active);
  // The passage the picker opens at: the pane's own Bible (its active tab first), else the
  // focused one, else the one last read in this workspace.
  const pickerCurrent = (): ItemPosition | null => {
    const pane = picker && findPane(layout, picker.paneId);
    const ordered = pane ? [...pane.tabs.filter((tab) => tab.id === pane.active), ...pane.tabs] : [];
    const own = ordered.find((tab) => tab.item.kind === "bible" && tab.item.position)?.item;
    return (own?.kind === "bible" ? own.position : null) ?? focusedBible ?? lastBible.current;
  };
  const pickerPosition = (translation: Translation): ItemPosition | null => {
    const current = pickerCurrent();
    const book = current && translation.books.find((candidate) => candidate.code === current.bookCode);
    if (current && book && book.chapters.includes(current.chapter)) return { ...current, translationId: translation.id };
    const first = translation.books.find((candidate) => candidate.chapters.length > 0);
    return first ? { translationId: translation.id, bookCode: first.code, chapter: first.chapters.find((n) => n > 0) ?? first.chapters[0] } : null;
  };
  const open = (item: WorkspaceItem, title: string, paneId: string, beside: boolean) => {
    noteDraftFor(item);
    const next = change((current) => openItem(current, { item, title, paneId, beside, size: paneSize(paneId) }));
    if (next === layout && tabCount(layout) >= MAX_TABS) props.onMessage(TAB_LIMIT_MESSAGE);
  };
  const pick = (item: WorkspaceItem, title: string, beside: boolean) => {
    if (!picker) return;
    setPicker(null);
    if (item.kind === "note") void openNoteItem(item, title, picker.paneId, beside).catch((failure) => props.onMessage(errorText(failure)));
    else open(item, title, picker.paneId, beside);
  };

  return (
    <div ref={root} className="relative flex min-h-0 flex-1 flex-col p-2" data-tab-workspace="">
      {props.message && (
        <div role="status" className="mb-2 flex items-center gap-2 rounded-xl border border-border bg-muted px-3 py-2 text-sm">
          <span className="flex-1">{t(props.message)}</span>
          <button type="button" aria-label={t("Dismiss")} onClick={() => props.onMessage("")}>
            <X className="h-4 w-4" />
          </button>
        </div>
      )}
      <div className="flex min-h-0 flex-1">{renderNode(layout.root)}</div>
      {tabs.map((tab) => {
        const paneId = paneOfTab(layout, tab.id)?.id ?? layout.focusedPane;
        return createPortal(
          <TabContent
            tab={tab}
            active={props.active}
            shown={props.active && paneOfTab(layout, tab.id)?.active === tab.id}
            translations={translations}
            library={props.library}
            highlights={props.highlights}
            notes={props.notes}
            {...stable.tab(tab.id)}
            onScrollPlaced={sync.placed}
            noteTabs={stable.noteTabs}
            noteActions={stable.noteActions(paneId, hasNoteTab)}
            locationRequest={locationRequests.get(tab.id) ?? null}
          />,
          hostOf(tab),
          tab.id,
        );
      })}
      {picker && (
        <WorkspacePicker
          anchor={picker.anchor}
          initialList={picker.list}
          translations={translations}
          resources={resources}
          resourcesError={resourcesError}
          notes={notesState.notes}
          position={pickerPosition}
          studyPosition={pickerCurrent() ?? (translations[0] ? pickerPosition(translations[0]) : null)}
          canBeside={(findPane(layout, picker.paneId)?.tabs.length ?? 0) > 0}
          onPick={pick}
          onBrowseBibles={() => {
            setPicker(null);
            props.onOpenCatalog();
          }}
          onClose={() => setPicker(null)}
        />
      )}
    </div>
  );
}

/** "Close all tabs": every tab closes, one by one, into the closed list. */
function tabsClosed(layout: WorkspaceLayout): WorkspaceLayout {
  let next = layout;
  for (const tab of panesOf(layout.root).flatMap((pane) => pane.tabs)) next = closeTab(next, tab.id);
  return next;
}

/** Writes the id of the note a tab's editor saved into the tab. */
function withNoteId(layout: WorkspaceLayout, tabId: string, id: number | null): WorkspaceLayout {
  if (id === null) return layout;
  return updateTab(layout, tabId, (tab) => (tab.item.kind === "note" && tab.item.noteId !== id ? { ...tab, item: { ...tab.item, noteId: id } } : tab));
}

