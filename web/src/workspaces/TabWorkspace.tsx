// The tab workspace of the wide layout: up to three panes arranged by splits, each a strip of tabs.
// Each tab's content lives in its own host element, rendered once through a portal and moved into
// whichever pane holds the tab, so readers keep their state when tabs switch or move.

import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent, type KeyboardEvent as ReactKeyboardEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { Menu } from "@base-ui/react/menu";
import { BookOpen, ChevronLeft, ChevronRight, Ellipsis, FileText, GripVertical, NotebookText, Plus, Telescope, X } from "lucide-react";
import { ResourcesPanel, type ResourceLocation, type StudyResourceItem } from "../documents/ResourcesPanel";
import { useDownloads } from "../downloads/DownloadsContext";
import { citationOf, citedLocation, type PdfCitationAttrs } from "../documents/pdfCitation";
import { getChapter, getStudyResources } from "../native/commands";
import { errorText } from "../native/errors";
import type { Library, Note, NoteDraft, SavedPassage, Translation } from "../native/types";
import { resolveCitation } from "../notes/citations";
import { newDraftKey, passageOfNote, type EditorDraft } from "../notes/editorDraft";
import type { NoteEditorHandle } from "../notes/NoteEditor";
import { passageOfVerses, resumedDraft, useNoteEditors, type NoteEditorsApi } from "../notes/NoteEditors";
import { quotationBlocks, type DocNode } from "../notes/noteDocument";
import { pdfQuotationBlocks } from "../documents/pdfQuotation";
import type { PdfQuotation } from "../documents/PdfViewer";
import type { Chapter } from "../reader/content";
import type { SelectedVerse } from "../reader/verseActions";
import { buildVerseIndex } from "../reader/verseIndex";
import { useStore } from "../stores/store";
import { useShell } from "../shared/ShellContext";
import { NotesView } from "../notes/NotesPage";
import { CommentariesPanel } from "../study/commentaries/CommentariesPanel";
import { PassageStudyPanel } from "../study/passage/PassageStudyPanel";
import { resolveReference } from "../reader/referenceResolver";
import { fill, useTranslation } from "../preferences/i18n";
import { ReaderView, type RestoredScroll } from "../reader/ReaderView";
import type { ReaderPosition } from "../pickers/visitHistory";
import type { HighlightStore } from "../stores/highlightStore";
import type { LibraryStore } from "../stores/libraryStore";
import type { NotesStore } from "../stores/notesStore";
import {
  activate,
  canAddPane,
  closeTab,
  findPane,
  findTab,
  focusBible,
  focusPane,
  moveBibleTab,
  moveTab,
  CITATION_ROOM_MESSAGE,
  openItem,
  paneOfTab,
  reopenClosed,
  revealAudioBible,
  revealCitation,
  setFlags,
  setLinked,
  setRatio,
  TAB_LIMIT_MESSAGE,
  tabCount,
  updateTab,
  type Edge,
  samePosition,
} from "./layout";
import { MAX_TABS, newId, panesOf, readItem, readItemPosition, type ItemPosition, type LayoutNode, type PaneNode, type SplitNode, type StudyTool, type WorkspaceItem, type WorkspaceLayout, type WorkspaceTab } from "./model";
import { ScrollSync, scrollFraction } from "./scrollSync";
import { offerWorkspaceControl } from "./workspaceControl";

export const DRAG_TYPE = "application/x-eluvora-workspace";
const BLOCKED_MESSAGE = "Merge panes or move this tab into an existing pane to make room for another split.";
const UNREADABLE_MESSAGE = "That item could not be opened in this workspace.";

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

function bookName(translations: readonly Translation[], position: ItemPosition): string {
  const translation = translations.find((candidate) => candidate.id === position.translationId);
  return translation?.books.find((book) => book.code === position.bookCode)?.name ?? position.bookCode;
}

const TOOL_LABELS: Record<StudyTool, string> = { commentaries: "Commentaries", references: "Cross-references", compare: "Compare", strongs: "Strong’s" };

/** The label a tab shows: the item's own label, except that a stored title wins over the bare
 * "Bible" or "Resources". */
export function tabLabel(
  tab: WorkspaceTab,
  translations: readonly Translation[],
  t: (text: string) => string,
  resources: readonly StudyResourceItem[] = [],
  noteTitle: (item: Extract<WorkspaceItem, { kind: "note" }>) => string = () => "",
): string {
  const item = tab.item;
  let label: string;
  switch (item.kind) {
    case "bible": {
      const translation = item.position && translations.find((candidate) => candidate.id === item.position!.translationId);
      label = item.position && translation ? `${translation.abbreviation} · ${bookName(translations, item.position)} ${item.position.chapter}` : t("Bible");
      break;
    }
    case "study": {
      label = item.position ? `${t(TOOL_LABELS[item.tool])} · ${bookName(translations, item.position)} ${item.position.chapter}` : t(TOOL_LABELS[item.tool]);
      break;
    }
    case "resource":
      label = resources.find((resource) => resource.id === item.resourceId)?.name ?? t("Resources");
      break;
    case "note":
      label = noteTitle(item) || tab.title || t("Untitled note");
      break;
    case "notes":
      label = t("Notes");
      break;
    case "videos":
      label = `${t("Videos")} · ${item.bookCode}`;
      break;
  }
  return (label === t("Bible") || label === t("Resources")) && tab.title ? tab.title : label;
}

/** Where a drop lands inside a pane body, from the pointer's place. */
export function dropEdge(rect: { left: number; top: number; width: number; height: number }, x: number, y: number): Edge | null {
  const side = Math.min(80, rect.width * 0.18);
  if (x - rect.left <= side) return "left";
  if (rect.left + rect.width - x <= side) return "right";
  if (y - rect.top <= 80) return "top";
  if (rect.top + rect.height - y <= 80) return "bottom";
  return null;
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
  const root = useRef<HTMLDivElement>(null);
  const bodies = useRef(new Map<string, HTMLDivElement>());
  const [hosts] = useState(() => new Map<string, HTMLDivElement>());

  const panes = panesOf(layout.root);
  const tabs = panes.flatMap((pane) => pane.tabs);
  const hostOf = useCallback(
    (tab: WorkspaceTab) => {
      let host = hosts.get(tab.id);
      if (!host) {
        host = document.createElement("div");
        host.id = `workspace-content-${tab.id}`;
        host.setAttribute("role", "tabpanel");
        host.setAttribute("aria-labelledby", `workspace-tab-${tab.id}`);
        host.className = "absolute inset-0 flex min-h-0 flex-col";
        hosts.set(tab.id, host);
      }
      return host;
    },
    [hosts],
  );
  // Hosts move into the pane body holding their tab; inactive ones are hidden, closed ones removed.
  useLayoutEffect(() => {
    const live = new Set<string>();
    for (const pane of panesOf(layout.root)) {
      const body = bodies.current.get(pane.id);
      for (const tab of pane.tabs) {
        live.add(tab.id);
        const host = hostOf(tab);
        if (body && host.parentElement !== body) body.append(host);
        host.hidden = tab.id !== pane.active;
      }
    }
    for (const [id, host] of hosts) {
      if (!live.has(id)) {
        host.remove();
        hosts.delete(id);
      }
    }
  });

  // Synchronised scrolling over the active Bible tabs of the panes.
  const sync = useMemo(
    () =>
      new ScrollSync((leader) => {
        const current = latest.current;
        if (!current.syncScrolling) return [];
        return panesOf(current.root)
          .map((pane) => pane.tabs.find((tab) => tab.id === pane.active))
          .filter((tab): tab is WorkspaceTab => !!tab && tab.item.kind === "bible")
          .map((tab) => hosts.get(tab.id)?.querySelector<HTMLElement>("[data-reader-scroll]") ?? null)
          .filter((element): element is HTMLElement => !!element && element !== leader);
      }),
    [hosts],
  );
  useEffect(() => () => sync.dispose(), [sync]);
  // Scroll progress is written into the tab a moment after scrolling stops.
  const progressTimers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const element = root.current;
    if (!element || !props.active) return;
    const timers = progressTimers.current;
    const onScroll = (event: Event) => {
      const target = event.target as HTMLElement;
      if (!(target instanceof HTMLElement) || !target.matches("[data-reader-scroll]")) return;
      const host = target.closest<HTMLElement>("[id^=workspace-content-]");
      if (!host) return;
      const tabId = host.id.slice("workspace-content-".length);
      const pane = paneOfTab(latest.current, tabId);
      if (pane?.active === tabId && latest.current.syncScrolling) sync.scrolled(target);
      clearTimeout(timers.get(tabId));
      timers.set(
        tabId,
        setTimeout(() => {
          const fraction = scrollFraction(target) ?? 0;
          change((current) => {
            const tab = findTab(current, tabId);
            if (!tab || Math.abs(tab.scroll - fraction) < 0.001) return current;
            return { ...current, root: replaceTab(current.root, tabId, { ...tab, scroll: fraction }) };
          });
        }, 200),
      );
    };
    element.addEventListener("scroll", onScroll, true);
    return () => {
      element.removeEventListener("scroll", onScroll, true);
      for (const timer of timers.values()) clearTimeout(timer);
      timers.clear();
    };
  }, [props.active, sync, change]);

  const paneSize = useCallback((paneId: string) => {
    const rect = bodies.current.get(paneId)?.getBoundingClientRect();
    return { width: rect?.width ?? 0, height: rect?.height ?? 0 };
  }, []);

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

  // Passages asked for from outside (a search hit, the command menu, the audio player) land in a
  // Bible tab while the workspace shows; a workspace with no room says so and keeps its tabs.
  const onMessage = props.onMessage;
  useEffect(() => {
    if (!props.active) return;
    const apply = (position: ReaderPosition, next: (layout: WorkspaceLayout, position: ItemPosition) => WorkspaceLayout) => {
      const value = readItemPosition(position);
      if (!value) return;
      const before = latest.current;
      if (change((current) => next(current, value)) !== before) onMessage("");
      else if (tabCount(before) >= MAX_TABS) onMessage(TAB_LIMIT_MESSAGE);
    };
    return offerWorkspaceControl({
      focusBible: (position) => apply(position, (current, value) => focusBible(current, value, translations)),
      revealAudioBible: (position) => apply(position, revealAudioBible),
    });
  }, [props.active, change, translations, onMessage]);

  // Window keys while the workspace shows.
  useEffect(() => {
    if (!props.active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.altKey || document.querySelector("[role=dialog],[role=alertdialog],[role=menu]")) return;
      const key = event.key.toLowerCase();
      const current = latest.current;
      if ((event.ctrlKey || event.metaKey) && !event.shiftKey && key === "w") {
        const pane = findPane(current, current.focusedPane);
        if (pane?.active) {
          event.preventDefault();
          close(pane.active);
        }
      } else if ((event.ctrlKey || event.metaKey) && event.shiftKey && key === "t") {
        event.preventDefault();
        reopen();
      } else if ((event.key === "ArrowDown" || event.key === "ArrowUp") && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
        const focus = document.activeElement;
        if (focus && focus !== document.body && focus.getAttribute("role") !== "tab") return;
        const ordered = [findPane(current, current.focusedPane), ...panesOf(current.root)];
        const bible = ordered.map((pane) => pane?.tabs.find((tab) => tab.id === pane.active)).find((tab) => tab?.item.kind === "bible");
        const scroller = bible && hosts.get(bible.id)?.querySelector<HTMLElement>("[data-reader-scroll]");
        if (!scroller) return;
        event.preventDefault();
        scroller.scrollBy({ top: event.key === "ArrowDown" ? 40 : -40 });
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [props.active, close, reopen, hosts]);

  const openBeside = (paneId: string, tab: WorkspaceTab) => {
    const next = change((current) => openItem(current, { item: tab.item, title: tab.title, beside: true, paneId, size: paneSize(paneId) }));
    if (next === layout && tabCount(layout) >= MAX_TABS) props.onMessage(TAB_LIMIT_MESSAGE);
  };
  const moveToEdge = (paneId: string, tabId: string, edge: Edge) => change((current) => moveTab(current, { tab: tabId, paneId, edge }));

  // ---- Drag and drop ----
  const [preview, setPreview] = useState<{ paneId: string; text: string } | null>(null);
  const readDrop = (event: DragEvent): { tabId: string } | { item: WorkspaceItem; title: string } | null => {
    try {
      const data = JSON.parse(event.dataTransfer.getData(DRAG_TYPE)) as Record<string, unknown>;
      if (typeof data.tabId === "string") return findTab(latest.current, data.tabId) ? { tabId: data.tabId } : null;
      const item = readItem(data.item);
      return item ? { item, title: typeof data.title === "string" ? data.title.slice(0, 300) : "" } : null;
    } catch {
      return null;
    }
  };
  const edgeBlocked = (edge: Edge | null, paneId: string, movingTabId?: string) => {
    if (!edge) return false;
    const size = paneSize(paneId);
    if (!canAddPane(latest.current, movingTabId)) return true;
    return edge === "left" || edge === "right" ? size.width < 480 : size.height < 320;
  };
  const onBodyDragOver = (event: DragEvent, paneId: string) => {
    if (!event.dataTransfer.types.includes(DRAG_TYPE)) return;
    event.preventDefault();
    const rect = event.currentTarget.getBoundingClientRect();
    const edge = dropEdge(rect, event.clientX, event.clientY);
    const labels: Record<Edge, string> = { top: "Split above", bottom: "Split below", left: "Split left", right: "Split right" };
    const text = edgeBlocked(edge, paneId) ? "No room for another pane" : edge ? labels[edge] : "Open as a tab";
    if (preview?.paneId !== paneId || preview.text !== text) setPreview({ paneId, text });
  };
  const drop = (event: DragEvent, paneId: string, edge: Edge | null, before?: string) => {
    event.preventDefault();
    setPreview(null);
    const data = readDrop(event);
    if (!data) return props.onMessage(UNREADABLE_MESSAGE);
    const moving = "tabId" in data ? data.tabId : undefined;
    if (edgeBlocked(edge, paneId, moving)) return props.onMessage(BLOCKED_MESSAGE);
    const edgePart = edge ? { edge } : {};
    if ("tabId" in data) change((current) => moveTab(current, { tab: data.tabId, paneId, ...edgePart, before }));
    else {
      noteDraftFor(data.item);
      const next = change((current) => moveTab(current, { tab: { id: newId(), title: data.title, scroll: 0, item: data.item }, paneId, ...edgePart, before }));
      if (next === layout && tabCount(layout) >= MAX_TABS) props.onMessage(TAB_LIMIT_MESSAGE);
    }
  };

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
  // Each citation carries a number: one that resolves after a newer one was followed is dropped.
  const followCitation = (sourceTabId: string, resolve: () => Promise<{ item: WorkspaceItem; title: string; location?: ResourceLocation }>) => {
    const serial = ++citationSerial.current;
    resolve().then(
      (target) => serial === citationSerial.current && reveal(target.item, target.title, sourceTabId, target.location),
      (failure: unknown) => serial === citationSerial.current && props.onMessage(errorText(failure)),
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
      followCitation(tabId, async () => {
        const location = await citedLocation(citation, 0);
        return { item: { kind: "resource", resourceId: location.id, section: location.section, pdfTop: location.pdfTop }, title: "Resources", location };
      }),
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

  // ---- Rendering ----
  const renderNode = (node: LayoutNode): ReactNode =>
    node.kind === "pane" ? renderPane(node) : <Split key={node.id} node={node} onRatio={(ratio) => change((current) => setRatio(current, node.id, ratio))} first={renderNode(node.first)} second={renderNode(node.second)} />;

  const bibleActives = panes.filter((pane) => pane.tabs.find((tab) => tab.id === pane.active)?.item.kind === "bible").length;

  const renderPane = (pane: PaneNode) => {
    const focused = pane.id === layout.focusedPane;
    const activeTab = pane.tabs.find((tab) => tab.id === pane.active) ?? null;
    const paneIndex = panes.findIndex((candidate) => candidate.id === pane.id);
    const others = panes.filter((candidate) => candidate.id !== pane.id);
    const rightPossible = !!activeTab && canAddPane(layout, activeTab.id) && !(pane.tabs.length === 1);
    return (
      <section
        key={pane.id}
        className={`flex min-h-0 min-w-0 flex-1 flex-col overflow-hidden rounded-xl border ${focused ? "border-primary/50" : "border-border"} bg-background`}
        data-pane={pane.id}
        data-pane-index={paneIndex + 1}
        aria-label={fill(t("Pane {n}"), { n: paneIndex + 1 })}
        onPointerDownCapture={() => change((current) => focusPane(current, pane.id))}
        onFocusCapture={() => change((current) => focusPane(current, pane.id))}
      >
        <div className="flex items-center gap-1 border-b border-border px-1">
          <TabStrip
            tabs={pane.tabs}
            active={pane.active}
            label={(tab) => tabLabel(tab, translations, t, resources ?? [], noteTitle)}
            onActivate={(tabId) => change((current) => activate(current, tabId))}
            onClose={close}
            onDropTab={(event, before) => drop(event, pane.id, null, before)}
          />
          <button
            type="button"
            className="grid h-7 w-7 shrink-0 place-items-center rounded-md text-muted-foreground hover:bg-accent"
            aria-label={t("Add to workspace")}
            title={t("Add to workspace")}
            onClick={(event) => openPickerAt(event.currentTarget, pane.id, "Bibles")}
          >
            <Plus className="h-4 w-4" />
          </button>
          <Menu.Root>
            <Menu.Trigger className="grid h-7 w-7 shrink-0 place-items-center rounded-md text-muted-foreground hover:bg-accent" aria-label={t("Pane and tab actions")} title={t("Pane and tab actions")}>
              <Ellipsis className="h-4 w-4" />
            </Menu.Trigger>
            <Menu.Portal>
              <Menu.Positioner align="end" sideOffset={4} className="z-50">
                <Menu.Popup className="min-w-56 rounded-xl border border-border bg-popover p-1 text-sm text-popover-foreground shadow-xl outline-none">
                  <Menu.Item className={menuItem} disabled={!activeTab} onClick={() => activeTab && close(activeTab.id)}>
                    {t("Close tab")}
                  </Menu.Item>
                  <Menu.Item className={menuItem} disabled={tabs.length === 0} onClick={() => void closeAll()}>
                    {t("Close all tabs")}
                  </Menu.Item>
                  <Menu.Item className={menuItem} disabled={layout.closed.length === 0} onClick={reopen}>
                    {t("Reopen closed tab")}
                  </Menu.Item>
                  <Menu.Separator className="my-1 h-px bg-border" />
                  <Menu.Item className={menuItem} disabled={!rightPossible} onClick={() => activeTab && moveToEdge(pane.id, activeTab.id, "right")}>
                    {t("Move tab to right split")}
                  </Menu.Item>
                  <Menu.Item className={menuItem} disabled={!rightPossible} onClick={() => activeTab && moveToEdge(pane.id, activeTab.id, "bottom")}>
                    {t("Move tab to split below")}
                  </Menu.Item>
                  {others.map((other) => (
                    <Menu.Item key={other.id} className={menuItem} disabled={!activeTab} onClick={() => activeTab && change((current) => moveTab(current, { tab: activeTab.id, paneId: other.id }))}>
                      {fill(t("Move tab to pane {n}"), { n: panes.indexOf(other) + 1 })}
                    </Menu.Item>
                  ))}
                  <Menu.Item className={menuItem} disabled={!activeTab || activeTab.item.kind === "note" || activeTab.item.kind === "notes" || !canAddPane(layout)} onClick={() => activeTab && openBeside(pane.id, activeTab)}>
                    {t("Open beside")}
                  </Menu.Item>
                  {bibleActives >= 2 && activeTab?.item.kind === "bible" && (
                    <>
                      <Menu.Separator className="my-1 h-px bg-border" />
                      <Menu.CheckboxItem className={menuItem} checked={!!layout.linkPassages} onCheckedChange={(on) => change((current) => setLinked(current, on, translations))}>
                        <Menu.CheckboxItemIndicator className="mr-2">✓</Menu.CheckboxItemIndicator>
                        {t("Link passages")}
                      </Menu.CheckboxItem>
                      <Menu.CheckboxItem className={menuItem} checked={!!layout.syncScrolling} onCheckedChange={(on) => change((current) => setFlags(current, { syncScrolling: on }))}>
                        <Menu.CheckboxItemIndicator className="mr-2">✓</Menu.CheckboxItemIndicator>
                        {t("Sync scrolling")}
                      </Menu.CheckboxItem>
                    </>
                  )}
                </Menu.Popup>
              </Menu.Positioner>
            </Menu.Portal>
          </Menu.Root>
        </div>
        <div
          ref={(element) => {
            if (element) bodies.current.set(pane.id, element);
            else bodies.current.delete(pane.id);
          }}
          className="relative min-h-0 flex-1"
          data-pane-body=""
          onDragOver={(event) => onBodyDragOver(event, pane.id)}
          onDragLeave={() => setPreview(null)}
          onDrop={(event) => drop(event, pane.id, dropEdge(event.currentTarget.getBoundingClientRect(), event.clientX, event.clientY))}
        >
          {pane.tabs.length === 0 && (
            <div className="grid h-full place-items-center p-6 text-center">
              <div className="flex flex-col items-center gap-3">
                <p className="font-display text-lg font-semibold">{t("Start your workspace")}</p>
                <button type="button" className="h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground" onClick={(event) => openPickerAt(event.currentTarget, pane.id, "Bibles")}>
                  {t("Choose a Bible")}
                </button>
                <div className="flex gap-2">
                  <button type="button" className="flex h-8 items-center gap-1.5 rounded-lg border border-border px-3 text-sm hover:bg-accent" onClick={(event) => openPickerAt(event.currentTarget, pane.id, "Resources")}>
                    <FileText className="h-3.5 w-3.5" aria-hidden />
                    {t("Resources")}
                  </button>
                  <button type="button" className="flex h-8 items-center gap-1.5 rounded-lg border border-border px-3 text-sm hover:bg-accent" onClick={(event) => openPickerAt(event.currentTarget, pane.id, "Study tools")}>
                    <Telescope className="h-3.5 w-3.5" aria-hidden />
                    {t("Study tools")}
                  </button>
                </div>
              </div>
            </div>
          )}
          {preview?.paneId === pane.id && (
            <div className="pointer-events-none absolute inset-2 z-30 grid place-items-center rounded-lg border-2 border-dashed border-primary/60 bg-primary/5 text-sm font-medium">{t(preview.text)}</div>
          )}
        </div>
      </section>
    );
  };

  // ---- The "Add to workspace" picker ----
  const [picker, setPicker] = useState<{ paneId: string; anchor: HTMLElement; list: PickerList } | null>(null);
  const openPickerAt = (anchor: HTMLElement, paneId: string, list: PickerList) => {
    setPicker({ anchor, paneId, list });
    void loadResources();
  };
  // Resource names give resource tabs their titles and fill the picker: read when the workspace
  // shows and whenever the picker opens.
  const [resources, setResources] = useState<StudyResourceItem[] | null>(null);
  const [resourcesError, setResourcesError] = useState("");
  const loadResources = useCallback(async () => {
    try {
      setResources(await getStudyResources<StudyResourceItem[]>());
      setResourcesError("");
    } catch (failure) {
      setResourcesError(errorText(failure));
    }
  }, []);
  useEffect(() => {
    if (props.active) void loadResources();
  }, [props.active, loadResources]);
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
      {tabs.map((tab) =>
        createPortal(
          <TabContent
            tab={tab}
            active={props.active}
            shown={props.active && paneOfTab(layout, tab.id)?.active === tab.id}
            translations={translations}
            library={props.library}
            highlights={props.highlights}
            notes={props.notes}
            onPosition={(position) => change((current) => moveBibleTab(current, tab.id, position, translations))}
            onItem={(update) => change((current) => updateTab(current, tab.id, (value) => ({ ...value, item: update(value.item) })))}
            onOpen={(item, title) => open(item, title, paneOfTab(layout, tab.id)?.id ?? layout.focusedPane, true)}
            onOpenCatalog={props.onOpenCatalog}
            onOpenSettings={props.onOpenSettings}
            onHistoryNavigation={() => change((current) => (current.linkPassages || current.syncScrolling ? setFlags(current, { linkPassages: false, syncScrolling: false }) : current))}
            onScrollPlaced={sync.placed}
            noteTabs={noteTabs}
            noteActions={noteActions(paneOfTab(layout, tab.id)?.id ?? layout.focusedPane)}
            onOpenDraft={(draft) => void openDraft(draft, true, paneOfTab(layout, tab.id)?.id).catch((failure) => props.onMessage(errorText(failure)))}
            onOpenReference={async (reference, translationId) => followReference(tab.id, reference, translationId)}
            locationRequest={locationRequests.get(tab.id) ?? null}
          />,
          hostOf(tab),
          tab.id,
        ),
      )}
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

const menuItem = "flex w-full cursor-default items-center rounded-lg px-3 py-1.5 text-left outline-none data-[disabled]:opacity-40 data-[highlighted]:bg-accent";

function replaceTab(node: LayoutNode, tabId: string, tab: WorkspaceTab): LayoutNode {
  if (node.kind === "pane") return node.tabs.some((candidate) => candidate.id === tabId) ? { ...node, tabs: node.tabs.map((candidate) => (candidate.id === tabId ? tab : candidate)) } : node;
  return { ...node, first: replaceTab(node.first, tabId, tab), second: replaceTab(node.second, tabId, tab) };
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

/** What the workspace gives the editors of its note tabs. */
interface NoteTabApi {
  registered: (draftKey: string) => EditorDraft | undefined;
  library: () => Library;
  onHandle: (tabId: string, handle: NoteEditorHandle | null) => void;
  onClosed: (tabId: string) => void;
  onSavedId: (tabId: string, id: number | null) => void;
  onPassage: (tabId: string, citation: SavedPassage) => void;
  onNoteLink: (tabId: string, key: string) => void;
  onPdfCitation: (tabId: string, citation: PdfCitationAttrs) => void;
}

/** How verses and notes from a reader or study tab reach the workspace's note tabs. */
interface NoteActions {
  addNote: (verses: SelectedVerse[]) => void;
  insertVerses: (verses: SelectedVerse[]) => Promise<void>;
  quoteIntoOpenNote: boolean;
  openNote: (note: Note) => void;
  quotePdf: (quotation: PdfQuotation) => void;
}

function TabStrip({
  tabs,
  active,
  label,
  onActivate,
  onClose,
  onDropTab,
}: {
  tabs: WorkspaceTab[];
  active: string | null;
  label: (tab: WorkspaceTab) => string;
  onActivate: (tabId: string) => void;
  onClose: (tabId: string) => void;
  onDropTab: (event: DragEvent, before?: string) => void;
}) {
  const { t } = useTranslation();
  const strip = useRef<HTMLDivElement>(null);
  const [overflow, setOverflow] = useState(false);
  useLayoutEffect(() => {
    const element = strip.current;
    if (!element) return;
    const measure = () => setOverflow(element.scrollWidth > element.clientWidth + 1);
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => observer?.disconnect();
  }, [tabs.length]);
  // The active tab stays in view, with a small margin.
  useEffect(() => {
    const element = strip.current;
    const tab = active && element?.querySelector<HTMLElement>(`[data-tab-id="${CSS.escape(active)}"]`);
    if (!element || !tab) return;
    if (tab.offsetLeft - 4 < element.scrollLeft) element.scrollLeft = tab.offsetLeft - 4;
    else if (tab.offsetLeft + tab.offsetWidth + 4 > element.scrollLeft + element.clientWidth) element.scrollLeft = tab.offsetLeft + tab.offsetWidth + 4 - element.clientWidth;
  }, [active]);
  const scrollBy = (direction: -1 | 1) => {
    const element = strip.current;
    if (element) element.scrollLeft += direction * Math.max(120, element.clientWidth * 0.7);
  };
  const onKeyDown = (event: ReactKeyboardEvent, index: number) => {
    let next: number | null = null;
    if (event.key === "ArrowRight") next = (index + 1) % tabs.length;
    else if (event.key === "ArrowLeft") next = (index - 1 + tabs.length) % tabs.length;
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = tabs.length - 1;
    else if (event.key === "Delete") {
      event.preventDefault();
      onClose(tabs[index].id);
      return;
    }
    if (next === null) return;
    event.preventDefault();
    onActivate(tabs[next].id);
    strip.current?.querySelector<HTMLElement>(`[data-tab-id="${CSS.escape(tabs[next].id)}"]`)?.focus();
  };
  return (
    <div className="flex min-w-0 flex-1 items-center">
      {overflow && (
        <button type="button" className="grid h-7 w-6 place-items-center text-muted-foreground" aria-label={t("Scroll tabs left")} onClick={() => scrollBy(-1)}>
          <ChevronLeft className="h-4 w-4" />
        </button>
      )}
      <div
        ref={strip}
        role="tablist"
        aria-label={t("Open study items")}
        className="flex min-w-0 flex-1 items-center gap-0.5 overflow-x-auto py-1 [scrollbar-width:none]"
        onWheel={(event) => {
          const element = strip.current;
          if (!element || element.scrollWidth <= element.clientWidth || event.deltaY === 0) return;
          element.scrollLeft += event.deltaMode === 1 ? event.deltaY * 16 : event.deltaMode === 2 ? event.deltaY * element.clientWidth : event.deltaY;
        }}
        onDragOver={(event) => {
          if (event.dataTransfer.types.includes(DRAG_TYPE)) event.preventDefault();
        }}
        onDrop={(event) => {
          const under = (event.target as Element).closest<HTMLElement>("[data-tab-id]");
          onDropTab(event, under?.dataset.tabId);
        }}
      >
        {tabs.map((tab, index) => {
          const text = label(tab);
          const selected = tab.id === active;
          return (
            <div
              key={tab.id}
              className={`group flex h-8 max-w-56 shrink-0 items-center gap-1 rounded-lg px-2 text-sm ${selected ? "bg-accent font-medium text-foreground" : "text-muted-foreground hover:bg-accent/60"}`}
              draggable
              onDragStart={(event) => {
                event.dataTransfer.setData(DRAG_TYPE, JSON.stringify({ tabId: tab.id }));
                event.dataTransfer.setData("text/plain", text);
                event.dataTransfer.effectAllowed = "move";
              }}
            >
              <button
                type="button"
                role="tab"
                id={`workspace-tab-${tab.id}`}
                data-tab-id={tab.id}
                aria-selected={selected}
                aria-controls={`workspace-content-${tab.id}`}
                tabIndex={selected ? 0 : -1}
                className="flex min-w-0 items-center gap-1.5 outline-none focus-visible:underline"
                onClick={() => onActivate(tab.id)}
                onKeyDown={(event) => onKeyDown(event, index)}
                title={text}
              >
                <TabIcon kind={tab.item.kind} />
                <span className="truncate">{text}</span>
              </button>
              <button type="button" className="grid h-5 w-5 shrink-0 place-items-center rounded opacity-60 hover:bg-background hover:opacity-100" aria-label={fill(t("Close {title}"), { title: text })} onClick={() => onClose(tab.id)}>
                <X className="h-3 w-3" />
              </button>
            </div>
          );
        })}
      </div>
      {overflow && (
        <button type="button" className="grid h-7 w-6 place-items-center text-muted-foreground" aria-label={t("Scroll tabs right")} onClick={() => scrollBy(1)}>
          <ChevronRight className="h-4 w-4" />
        </button>
      )}
    </div>
  );
}

function TabIcon({ kind }: { kind: WorkspaceItem["kind"] }) {
  const Icon = kind === "study" ? Telescope : kind === "resource" ? FileText : kind === "note" || kind === "notes" ? NotebookText : BookOpen;
  return <Icon className="h-3.5 w-3.5 shrink-0" aria-hidden />;
}

/** A split of two nodes with its separator. A horizontal split goes side by side only while it is
 * at least 480 px wide. */
function Split({ node, first, second, onRatio }: { node: SplitNode; first: ReactNode; second: ReactNode; onRatio: (ratio: number) => void }) {
  const box = useRef<HTMLDivElement>(null);
  const [wide, setWide] = useState(true);
  const [dragging, setDragging] = useState<number | null>(null);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setWide(element.getBoundingClientRect().width >= 480);
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => observer?.disconnect();
  }, []);
  const sideBySide = node.axis === "horizontal" && wide;
  const ratio = dragging ?? node.ratio;
  return (
    <div ref={box} className={`flex min-h-0 min-w-0 flex-1 ${sideBySide ? "flex-row" : "flex-col"}`} data-split={node.id}>
      <div className="flex min-h-0 min-w-0" style={{ flex: `${ratio} 1 0` }}>
        {first}
      </div>
      <Separator
        vertical={sideBySide}
        value={Math.round(ratio)}
        label="Resize study panes"
        min={20}
        max={80}
        box={box}
        onPaint={setDragging}
        onCommit={(value) => {
          setDragging(null);
          onRatio(value);
        }}
      />
      <div className="flex min-h-0 min-w-0" style={{ flex: `${100 - ratio} 1 0` }}>
        {second}
      </div>
    </div>
  );
}

/** A drag-resize separator: a slider with aria values, arrow keys by 2, Home and End, a double
 * click back to the middle; dragging paints the ratio and commits it on release. Right-to-left
 * pages mirror the horizontal keys and pointer. */
export function Separator({
  vertical,
  value,
  label,
  min,
  max,
  box,
  onPaint,
  onCommit,
  valueText,
  resetTo = 50,
}: {
  vertical: boolean;
  value: number;
  label: string;
  min: number;
  max: number;
  box: { current: HTMLElement | null };
  onPaint: (value: number) => void;
  onCommit: (value: number) => void;
  valueText?: string;
  resetTo?: number;
}) {
  const { t } = useTranslation();
  const clampValue = (next: number) => Math.min(max, Math.max(min, next));
  const rtl = () => !!box.current && getComputedStyle(box.current).direction === "rtl";
  const fromPointer = (event: ReactPointerEvent) => {
    const rect = box.current!.getBoundingClientRect();
    const share = vertical ? (event.clientX - rect.left) / rect.width : (event.clientY - rect.top) / rect.height;
    return clampValue(Math.round((vertical && rtl() ? 1 - share : share) * 100));
  };
  const dragged = useRef<number | null>(null);
  return (
    <div
      role="separator"
      tabIndex={0}
      aria-label={t(label)}
      aria-orientation={vertical ? "vertical" : "horizontal"}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuenow={value}
      aria-valuetext={valueText}
      className={`shrink-0 touch-none rounded-full outline-none hover:bg-primary/30 focus-visible:bg-primary/50 ${vertical ? "mx-0.5 w-1.5 cursor-col-resize" : "my-0.5 h-1.5 cursor-row-resize"}`}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture?.(event.pointerId);
        dragged.current = value;
      }}
      onPointerMove={(event) => {
        if (dragged.current === null) return;
        dragged.current = fromPointer(event);
        onPaint(dragged.current);
      }}
      onPointerUp={(event) => {
        if (dragged.current === null) return;
        event.currentTarget.releasePointerCapture?.(event.pointerId);
        const final = dragged.current;
        dragged.current = null;
        onCommit(final);
      }}
      onDoubleClick={() => onCommit(resetTo)}
      onKeyDown={(event) => {
        const mirrored = vertical && rtl();
        let next: number | null = null;
        if (event.key === "ArrowLeft" || event.key === "ArrowUp") next = value + (mirrored && event.key === "ArrowLeft" ? 2 : -2);
        else if (event.key === "ArrowRight" || event.key === "ArrowDown") next = value + (mirrored && event.key === "ArrowRight" ? -2 : 2);
        else if (event.key === "Home") next = min;
        else if (event.key === "End") next = max;
        if (next === null) return;
        event.preventDefault();
        onCommit(clampValue(next));
      }}
    />
  );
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

function TabContent(props: TabContentProps) {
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
}

function BibleTabContent({ tab, active, translations, library, highlights, notes, onPosition, onOpen, onOpenCatalog, onOpenSettings, onHistoryNavigation, onScrollPlaced, noteActions }: TabContentProps) {
  const { t } = useTranslation();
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
      onAddNote={noteActions.addNote}
      onInsertVerses={noteActions.insertVerses}
      quoteIntoOpenNote={noteActions.quoteIntoOpenNote}
      onOpenNote={noteActions.openNote}
    />
  );
}

/** A study tab: the commentaries panel, or the passage study pane with its tool (alone, without
 * the switcher, in a standalone tab); the verse and tool the user picks are written back. */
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
  const { t } = useTranslation();
  const downloads = useDownloads();
  const position = item.position;
  const setVerse = (verse: string) => onItem((current) => (current.kind === "study" && current.position ? { ...current, position: { ...current.position, verse } } : current));
  if (item.tool === "commentaries") {
    const translation = position && translations.find((candidate) => candidate.id === position.translationId);
    if (!position || !translation) return <Notice title={t("This Bible passage is unavailable.")} text={t("Reinstall its edition to return to this tab.")} />;
    return (
      <div className="min-h-0 flex-1 overflow-y-auto p-4">
        <CommentariesPanel bookCode={position.bookCode} chapter={position.chapter} verse={position.verse ?? "1"} bible={{ abbreviation: translation.abbreviation, language: translation.language }} downloads={downloads} active={active} />
      </div>
    );
  }
  return (
    <div className="min-h-0 flex-1 overflow-y-auto p-4">
      <PassageStudyPanel
        position={position}
        translations={translations}
        downloads={downloads}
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


export type PickerList = "Bibles" | "Notes" | "Resources" | "Study tools";
const PICKER_LISTS: ReadonlyArray<{ list: PickerList; search: string }> = [
  { list: "Bibles", search: "Search Bibles or books" },
  { list: "Notes", search: "Search notes" },
  { list: "Resources", search: "Search resources" },
  { list: "Study tools", search: "Search study tools" },
];

interface PickerRow {
  key: string;
  title: string;
  detail?: string;
  item: WorkspaceItem;
  /** The stored tab title; the label the tab computes is shown when it is the bare kind. */
  tabTitle: string;
  attributes?: Record<string, string>;
  /** A translation's row: its "Books" toggle, open or not. */
  books?: { translationId: number; open: boolean };
  /** A book's row under its translation. */
  book?: true;
}

/** The "Add to workspace" picker: one list at a time, each with its search; every row opens its
 * item, beside the pane too once it has tabs, and can be dragged into the workspace. */
function WorkspacePicker({
  anchor,
  initialList,
  translations,
  resources,
  resourcesError,
  notes,
  position,
  studyPosition,
  canBeside,
  onPick,
  onBrowseBibles,
  onClose,
}: {
  anchor: HTMLElement;
  initialList: PickerList;
  translations: readonly Translation[];
  resources: readonly StudyResourceItem[] | null;
  resourcesError: string;
  notes: readonly Note[];
  /** Where a translation opens: the same book and chapter when it has them. */
  position: (translation: Translation) => ItemPosition | null;
  /** Where study tools open: the passage the pane (or the focused pane) reads. */
  studyPosition: ItemPosition | null;
  canBeside: boolean;
  onPick: (item: WorkspaceItem, title: string, beside: boolean) => void;
  onBrowseBibles: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [list, setList] = useState<PickerList>(initialList);
  const [query, setQuery] = useState("");
  const box = useRef<HTMLDivElement>(null);
  const rect = anchor.getBoundingClientRect();
  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node) && !anchor.contains(event.target as Node)) onClose();
    };
    document.addEventListener("pointerdown", onDown);
    return () => document.removeEventListener("pointerdown", onDown);
  }, [anchor, onClose]);
  useEffect(() => {
    box.current?.querySelector<HTMLInputElement>("input")?.focus();
  }, [list]);

  // The key a new note started from this picker saves its draft under.
  const [newNoteKey] = useState(newDraftKey);
  const [toggledBooks, setToggledBooks] = useState<ReadonlySet<number>>(() => new Set());
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const matches = (text: string) => words.every((word) => text.toLowerCase().includes(word));
  const rows: PickerRow[] = (() => {
    switch (list) {
      case "Bibles":
        // A translation's books show under it when its "Books" toggle is on; when the search
        // matches only books, they show open until the toggle shuts them.
        return translations.flatMap((translation): PickerRow[] => {
          const own = matches(`${translation.name} ${translation.abbreviation}`);
          const books = translation.books.map((book) => {
            const title = `${translation.abbreviation} · ${book.name}`;
            const chapter = book.chapters.find((number) => number > 0) ?? 1;
            return { key: `book-${translation.id}-${book.code}`, title, item: { kind: "bible", position: { translationId: translation.id, bookCode: book.code, chapter } }, tabTitle: "Bible", book: true } satisfies PickerRow;
          });
          const matching = own ? books : books.filter((row) => matches(row.title));
          if (!own && matching.length === 0) return [];
          const toggled = toggledBooks.has(translation.id);
          const open = own ? toggled : !toggled;
          const row: PickerRow = {
            key: `bible-${translation.id}`,
            title: translation.name,
            detail: translation.abbreviation,
            item: { kind: "bible", position: position(translation) },
            tabTitle: "Bible",
            attributes: { "data-pick-translation": translation.abbreviation },
            books: { translationId: translation.id, open },
          };
          return [row, ...(open ? matching : [])];
        });
      case "Notes":
        return [
          { key: "note-new", title: t("New note"), item: { kind: "note", noteId: null, draftKey: newNoteKey }, tabTitle: "" },
          { key: "notes", title: t("Browse notes"), item: { kind: "notes" }, tabTitle: "Notes" },
          ...notes.map((note) => ({
            key: `note-${note.id}`,
            title: note.title.trim() || t("Untitled note"),
            item: { kind: "note", noteId: note.id, draftKey: `workspace-note-${note.id}` } as WorkspaceItem,
            tabTitle: note.title,
          })),
        ];
      case "Resources":
        return [
          { key: "resource-choose", title: t("Add or open resource"), item: { kind: "resource", resourceId: null, section: 0 }, tabTitle: "Resources" },
          ...(resources ?? []).map((resource) => ({
            key: `resource-${resource.id}`,
            title: resource.name,
            detail: resource.format.toUpperCase(),
            item: { kind: "resource", resourceId: resource.id, section: 0 } as WorkspaceItem,
            tabTitle: resource.name,
          })),
        ];
      case "Study tools":
        return (
          [
            ["commentaries", "Commentaries"],
            ["references", "Cross-references"],
            ["strongs", "Strong’s"],
            ["compare", "Compare versions"],
          ] as const
        ).map(([tool, label]) => ({ key: tool, title: t(label), item: { kind: "study", position: studyPosition, tool }, tabTitle: "Passage study" }));
    }
  })();
  const shown = list === "Bibles" ? rows : rows.filter((row) => matches(`${row.title} ${row.detail ?? ""}`));
  const search = PICKER_LISTS.find((entry) => entry.list === list)!.search;
  const empty = list === "Bibles" && translations.length === 0;
  return createPortal(
    <div
      ref={box}
      role="dialog"
      aria-label={t("Add to workspace")}
      className="fixed z-50 w-80 rounded-xl border border-border bg-popover p-2 text-sm text-popover-foreground shadow-xl"
      style={{ top: rect.bottom + 4, left: Math.max(8, Math.min(rect.left, window.innerWidth - 328)) }}
      onKeyDown={(event) => {
        if (event.key === "Escape") onClose();
      }}
    >
      <div role="tablist" aria-label={t("Add to workspace")} className="mb-2 flex gap-0.5">
        {PICKER_LISTS.map((entry) => (
          <button
            key={entry.list}
            type="button"
            role="tab"
            aria-selected={entry.list === list}
            className="flex-auto whitespace-nowrap rounded-lg px-1.5 py-1 text-xs aria-selected:bg-accent aria-selected:font-medium"
            onClick={() => {
              setList(entry.list);
              setQuery("");
            }}
          >
            {t(entry.list)}
          </button>
        ))}
      </div>
      <input
        className="mb-2 h-8 w-full rounded-lg border border-border bg-background px-2"
        placeholder={t(search)}
        aria-label={t(search)}
        value={query}
        onChange={(event) => {
          // A new search starts with its own books open or shut.
          setQuery(event.target.value);
          setToggledBooks(new Set());
        }}
      />
      {empty && (
        <div className="flex flex-col items-start gap-2 px-1 py-2">
          <p className="text-muted-foreground">{t("No Bibles in your library yet.")}</p>
          <button type="button" className="rounded-lg border border-border px-2 py-1 hover:bg-accent" onClick={onBrowseBibles}>
            {t("Browse Bibles")}
          </button>
        </div>
      )}
      {!empty && shown.length === 0 && <p className="px-1 py-2 text-muted-foreground">{t("No matches.")}</p>}
      {list === "Resources" && resourcesError && <p className="px-1 py-1 text-muted-foreground">{resourcesError}</p>}
      {list === "Resources" && resources?.length === 0 && words.length === 0 && <p className="px-1 py-1 text-muted-foreground">{t("No saved resources yet.")}</p>}
      {list === "Notes" && notes.length === 0 && words.length === 0 && <p className="px-1 py-1 text-muted-foreground">{t("No saved notes yet.")}</p>}
      <ul className="max-h-72 overflow-y-auto">
        {shown.map((row) => (
          <li key={row.key} className="flex items-center gap-1">
            <span
              draggable
              role="button"
              tabIndex={-1}
              aria-label={fill(t("Drag into workspace · {title}"), { title: row.title })}
              title={fill(t("Drag into workspace · {title}"), { title: row.title })}
              className="grid h-8 w-5 shrink-0 cursor-grab place-items-center text-muted-foreground"
              onDragStart={(event) => {
                event.dataTransfer.setData(DRAG_TYPE, JSON.stringify({ item: row.item, title: row.tabTitle }));
                event.dataTransfer.setData("text/plain", row.title);
                event.dataTransfer.effectAllowed = "copy";
              }}
            >
              <GripVertical className="h-3.5 w-3.5" aria-hidden />
            </span>
            <button type="button" className={`flex min-w-0 flex-1 flex-col rounded-lg py-1.5 pr-2 text-left hover:bg-accent ${row.book ? "pl-6" : "pl-2"}`} onClick={() => onPick(row.item, row.tabTitle, false)} {...row.attributes}>
              <span className="truncate">{row.title}</span>
              {row.detail && <span className="text-xs text-muted-foreground">{row.detail}</span>}
            </button>
            {row.books && (
              <button
                type="button"
                className="shrink-0 rounded-lg px-2 py-1 text-xs hover:bg-accent aria-expanded:bg-accent"
                aria-expanded={row.books.open}
                aria-label={`${t("Books")} · ${row.title}`}
                onClick={() => {
                  const id = row.books!.translationId;
                  setToggledBooks((current) => {
                    const next = new Set(current);
                    if (!next.delete(id)) next.add(id);
                    return next;
                  });
                }}
              >
                {t("Books")}
              </button>
            )}
            {canBeside && (
              <button type="button" className="shrink-0 rounded-lg px-2 py-1 text-xs hover:bg-accent" onClick={() => onPick(row.item, row.tabTitle, true)}>
                {t("Open beside")}
              </button>
            )}
          </li>
        ))}
      </ul>
    </div>,
    document.body,
  );
}
