// Building a tab layout from the two-pane state: the default layout of a workspace that has none
// yet, and the conversion of an older snapshot (saved before tabs existed) on the wide layout.

import { firstReadablePosition, positionInTranslation } from "../native/positions";
import type { ReadingPosition, Translation } from "../native/types";
import {
  newId,
  readItemPosition,
  type ItemPosition,
  type PaneNode,
  type WorkspaceItem,
  type WorkspaceLayout,
  type WorkspaceSnapshot,
  type WorkspaceTab,
} from "./model";

export interface LayoutContext {
  translations: readonly Translation[];
  /** The reader's current position, when it has one. */
  readerPosition: ReadingPosition | null;
  libraryPosition: ReadingPosition | null;
  defaultTranslation: Translation | null;
}

function installed(translations: readonly Translation[], position: ReadingPosition | null | undefined): ItemPosition | null {
  const item = readItemPosition(position);
  if (!item) return null;
  const translation = translations.find((candidate) => candidate.id === item.translationId);
  const book = translation?.books.find((candidate) => candidate.code === item.bookCode);
  return book && book.chapters.includes(item.chapter) ? item : null;
}

/** The primary passage: the reader's, else the snapshot's, else the default Bible at the library
 * position, else the library position. */
export function primaryPosition(snapshot: WorkspaceSnapshot, context: LayoutContext): ItemPosition | null {
  const { translations } = context;
  const fromDefault = context.defaultTranslation ? readItemPosition(positionInTranslation(context.defaultTranslation, context.libraryPosition)) : null;
  return (
    installed(translations, context.readerPosition) ??
    installed(translations, snapshot.primary) ??
    fromDefault ??
    installed(translations, context.libraryPosition) ??
    (translations[0] ? readItemPosition(firstReadablePosition(translations[0])) : null)
  );
}

/** The same passage in another installed translation (the first other one), else null. */
export function otherTranslationPosition(translations: readonly Translation[], position: ItemPosition | null): ItemPosition | null {
  if (!position) return null;
  const other = translations.find((candidate) => candidate.id !== position.translationId);
  return other ? readItemPosition({ ...positionInTranslation(other, position), ...(position.verse ? { verse: position.verse } : {}) }) : null;
}

const titleOf: Record<WorkspaceItem["kind"], string> = {
  bible: "Bible",
  study: "Passage study",
  resource: "Resources",
  note: "Note",
  notes: "Notes",
  videos: "Videos",
};

function tab(item: WorkspaceItem, scroll = 0): WorkspaceTab {
  return { id: newId(), title: titleOf[item.kind], scroll, item };
}

/** The tab layout for a snapshot without one (a new workspace, or an older snapshot). */
export function layoutFromTwoPane(snapshot: WorkspaceSnapshot, context: LayoutContext): WorkspaceLayout {
  const primary = primaryPosition(snapshot, context);
  const note = snapshot.activeNote;
  const noteItem: WorkspaceItem | null = note ? { kind: "note", noteId: note.id, draftKey: note.key || `workspace-note-${note.id ?? newId()}` } : null;
  let secondary: WorkspaceItem;
  switch (snapshot.pane) {
    case "Bible":
      secondary = { kind: "bible", position: installed(context.translations, snapshot.secondary) ?? otherTranslationPosition(context.translations, primary) };
      break;
    case "Resources":
      secondary = { kind: "resource", resourceId: snapshot.resourceId, section: snapshot.resourceSection };
      break;
    case "Word study":
      secondary = { kind: "study", position: primary, tool: "strongs" };
      break;
    default:
      secondary = noteItem ?? { kind: "notes" };
  }
  const first = tab({ kind: "bible", position: primary }, snapshot.scroll.primary);
  const second = tab(
    secondary,
    secondary.kind === "bible" ? snapshot.scroll.secondary : secondary.kind === "resource" ? snapshot.scroll.resource : 0,
  );
  const paneA: PaneNode = { kind: "pane", id: newId(), tabs: [first], active: first.id };
  const paneBTabs = [second];
  if (noteItem && secondary.kind !== "note") paneBTabs.push(tab(noteItem));
  const paneB: PaneNode = { kind: "pane", id: newId(), tabs: paneBTabs, active: second.id };
  return {
    version: 1,
    root: { kind: "split", id: newId(), axis: snapshot.direction === "vertical" ? "vertical" : "horizontal", ratio: Math.min(80, Math.max(20, snapshot.width)), first: paneA, second: paneB },
    focusedPane: paneA.id,
    closed: [],
    linkPassages: snapshot.linked,
    syncScrolling: snapshot.syncScrolling,
  };
}
