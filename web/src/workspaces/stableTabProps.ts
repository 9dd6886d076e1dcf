// The functions a workspace tab's content is given, made once per tab (and per pane for the note
// actions) and kept across renders: each calls the workspace's latest handler, so the content of
// a tab that did not change is not rendered again when another tab changes.

import { useState, type RefObject } from "react";
import type { EditorDraft } from "../notes/editorDraft";
import type { NoteActions, NoteTabApi } from "./TabContent";
import type { ItemPosition, WorkspaceItem } from "./model";

/** What the workspace does for its tabs, as of its latest render. */
export interface TabHandlers {
  position: (tabId: string, position: ItemPosition) => void;
  item: (tabId: string, update: (item: WorkspaceItem) => WorkspaceItem) => void;
  open: (tabId: string, item: WorkspaceItem, title: string) => void;
  openCatalog: () => void;
  openSettings: () => void;
  historyNavigation: () => void;
  openDraft: (tabId: string, draft: EditorDraft) => void;
  openReference: (tabId: string, reference: string, translationId: number) => Promise<void>;
  noteTabs: NoteTabApi;
  noteActions: (paneId: string) => NoteActions;
}

export interface TabCallbacks {
  onPosition: (position: ItemPosition) => void;
  onItem: (update: (item: WorkspaceItem) => WorkspaceItem) => void;
  onOpen: (item: WorkspaceItem, title: string) => void;
  onOpenCatalog: () => void;
  onOpenSettings: () => void;
  onHistoryNavigation: () => void;
  onOpenDraft: (draft: EditorDraft) => void;
  onOpenReference: (reference: string, translationId: number) => Promise<void>;
}

class StableTabProps {
  private readonly tabs = new Map<string, TabCallbacks>();
  private readonly actions = new Map<string, NoteActions>();
  readonly noteTabs: NoteTabApi;

  constructor(private readonly handlers: RefObject<TabHandlers>) {
    const api = () => handlers.current.noteTabs;
    const presentation = (tabId: string) => api().onPresentation?.(tabId) ?? Promise.resolve();
    this.noteTabs = {
      registered: (key) => api().registered(key),
      library: () => api().library(),
      onHandle: (tabId, handle) => api().onHandle(tabId, handle),
      onClosed: (tabId) => api().onClosed(tabId),
      onSavedId: (tabId, id) => api().onSavedId(tabId, id),
      onPassage: (tabId, citation) => api().onPassage(tabId, citation),
      // Offered only where the workspace offers it (there is a shell editor to hand the note to).
      get onPresentation() {
        return api().onPresentation && presentation;
      },
      onNoteLink: (tabId, key) => api().onNoteLink(tabId, key),
      onPdfCitation: (tabId, citation) => api().onPdfCitation(tabId, citation),
    };
  }

  tab(tabId: string): TabCallbacks {
    let callbacks = this.tabs.get(tabId);
    if (!callbacks) {
      const handlers = this.handlers;
      callbacks = {
        onPosition: (position) => handlers.current.position(tabId, position),
        onItem: (update) => handlers.current.item(tabId, update),
        onOpen: (item, title) => handlers.current.open(tabId, item, title),
        onOpenCatalog: () => handlers.current.openCatalog(),
        onOpenSettings: () => handlers.current.openSettings(),
        onHistoryNavigation: () => handlers.current.historyNavigation(),
        onOpenDraft: (draft) => handlers.current.openDraft(tabId, draft),
        onOpenReference: (reference, translationId) => handlers.current.openReference(tabId, reference, translationId),
      };
      this.tabs.set(tabId, callbacks);
    }
    return callbacks;
  }

  /** The note actions of a pane's tabs; `quoteIntoOpenNote` is the one value among them. */
  noteActions(paneId: string, quoteIntoOpenNote: boolean): NoteActions {
    const key = `${quoteIntoOpenNote}/${paneId}`;
    let actions = this.actions.get(key);
    if (!actions) {
      const of = () => this.handlers.current.noteActions(paneId);
      actions = {
        addNote: (verses) => of().addNote(verses),
        insertVerses: (verses) => of().insertVerses(verses),
        quoteIntoOpenNote,
        openNote: (note) => of().openNote(note),
        quotePdf: (quotation) => of().quotePdf(quotation),
      };
      this.actions.set(key, actions);
    }
    return actions;
  }
}

export function useStableTabProps(handlers: RefObject<TabHandlers>): StableTabProps {
  const [stable] = useState(() => new StableTabProps(handlers));
  return stable;
}
