// The study workspace's records and their readers. A workspace snapshot comes back from local
// storage and from study backups, so everything here reads outside input: an item, tab or layout
// that breaks a rule is refused, and a layout that breaks an invariant is discarded whole.

import { isPlainObject } from "../preferences/storage";

export interface ItemPosition {
  translationId: number;
  bookCode: string;
  chapter: number;
  verse?: string;
}

export type StudyTool = "strongs" | "references" | "commentaries" | "compare";

export type WorkspaceItem =
  | { kind: "bible"; position: ItemPosition | null; unavailable?: true }
  | { kind: "study"; position: ItemPosition | null; tool: StudyTool; standalone?: true; unavailable?: true }
  | { kind: "resource"; resourceId: number | null; section: number; pdfTop?: number; unavailable?: true }
  | { kind: "note"; noteId: number | null; draftKey: string; unavailable?: true }
  | { kind: "notes" }
  | { kind: "videos"; bookCode: string; chapter: number; sourceTab: string; videoId: string | null; separate?: true };

export interface WorkspaceTab {
  id: string;
  title: string;
  scroll: number;
  item: WorkspaceItem;
}

export interface PaneNode {
  kind: "pane";
  id: string;
  tabs: WorkspaceTab[];
  active: string | null;
}

export type Axis = "horizontal" | "vertical";

export interface SplitNode {
  kind: "split";
  id: string;
  axis: Axis;
  ratio: number;
  first: LayoutNode;
  second: LayoutNode;
}

export type LayoutNode = PaneNode | SplitNode;

export interface WorkspaceLayout {
  version: 1;
  root: LayoutNode;
  focusedPane: string;
  closed: WorkspaceTab[];
  linkPassages?: boolean;
  syncScrolling?: boolean;
}

export type SecondaryView = "Bible" | "Notes" | "Resources" | "Word study";
export type Direction = "horizontal" | "vertical" | "auto";

export interface SnapshotPosition {
  translationId: number;
  bookCode: string;
  chapter: number;
  verse?: string;
}

export interface ActiveNote {
  key: string;
  id: number | null;
  presentation: "sheet" | "split";
}

export interface WorkspaceSnapshot {
  version: 1;
  open: boolean;
  primary: SnapshotPosition | null;
  secondary: SnapshotPosition | null;
  pane: SecondaryView;
  wordStudyTokenId: string | null;
  wordStudySource: "bsb" | "sblgnt";
  wordStudyEnglishLinkId: string | null;
  wordStudyDetailsSize: number;
  direction: Direction;
  width: number;
  linked: boolean;
  syncScrolling: boolean;
  resourceSection: number;
  resourceId: number | null;
  activeNote: ActiveNote | null;
  scroll: { primary: number; secondary: number; resource: number };
  tabs?: WorkspaceLayout;
}

export const MAX_PANES = 3;
export const MAX_TABS = 32;
export const MAX_CLOSED = 10;
/** Root at level 0; panes and splits go down to this level. */
export const MAX_DEPTH = 2;

export const secondaryViews: readonly SecondaryView[] = ["Bible", "Notes", "Resources", "Word study"];

const isSafeId = (value: unknown): value is number => Number.isSafeInteger(value) && (value as number) > 0;
const isIntIn = (value: unknown, low: number, high: number): value is number =>
  Number.isInteger(value) && (value as number) >= low && (value as number) <= high;
const isFraction = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value) && value >= 0 && value <= 1;
const isText = (value: unknown, low: number, high: number): value is string =>
  typeof value === "string" && value.length >= low && value.length <= high;
const BOOK_CODE = /^[A-Z0-9]{3}$/;
const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;
const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** A workspace item's position; null when it breaks a rule. A verse that is not a short text is
 * dropped rather than refusing the position. */
export function readItemPosition(value: unknown): ItemPosition | null {
  if (!isPlainObject(value)) return null;
  const { translationId, bookCode, chapter, verse } = value;
  if (!isSafeId(translationId) || typeof bookCode !== "string" || !BOOK_CODE.test(bookCode) || !isIntIn(chapter, 0, 200)) return null;
  const position: ItemPosition = { translationId, bookCode, chapter };
  if (isText(verse, 0, 32)) position.verse = verse;
  return position;
}

const TOOLS: readonly StudyTool[] = ["strongs", "references", "commentaries", "compare"];

/** A workspace item, or null when it breaks its kind's rules. */
export function readItem(value: unknown): WorkspaceItem | null {
  if (!isPlainObject(value)) return null;
  const unavailable = value.unavailable === true ? { unavailable: true as const } : {};
  const positionOf = (raw: unknown): ItemPosition | null | undefined => (raw === null || raw === undefined ? null : readItemPosition(raw) ?? undefined);
  switch (value.kind) {
    case "bible": {
      const position = positionOf(value.position);
      return position === undefined ? null : { kind: "bible", position, ...unavailable };
    }
    case "study": {
      const position = positionOf(value.position);
      const tool = value.tool === "greek" ? "strongs" : value.tool;
      if (position === undefined || !TOOLS.includes(tool as StudyTool)) return null;
      if (value.standalone !== undefined && value.standalone !== true) return null;
      return { kind: "study", position, tool: tool as StudyTool, ...(value.standalone ? { standalone: true as const } : {}), ...unavailable };
    }
    case "resource": {
      const { resourceId, section, pdfTop } = value;
      if (!(resourceId === null || isSafeId(resourceId)) || !isIntIn(section, 0, 9999)) return null;
      if (pdfTop !== undefined && !isFraction(pdfTop)) return null;
      return { kind: "resource", resourceId, section, ...(pdfTop !== undefined ? { pdfTop } : {}), ...unavailable };
    }
    case "note": {
      const { noteId, draftKey } = value;
      if (!(noteId === null || isSafeId(noteId)) || !isText(draftKey, 1, 100)) return null;
      return { kind: "note", noteId, draftKey, ...unavailable };
    }
    case "notes":
      return { kind: "notes" };
    case "videos": {
      const { bookCode, chapter, sourceTab, videoId, separate } = value;
      if (typeof bookCode !== "string" || !BOOK_CODE.test(bookCode) || !isIntIn(chapter, 0, 200) || !isText(sourceTab, 1, 100)) return null;
      if (!(videoId === null || (typeof videoId === "string" && VIDEO_ID.test(videoId)))) return null;
      if (separate !== undefined && separate !== true) return null;
      return { kind: "videos", bookCode, chapter, sourceTab, videoId, ...(separate ? { separate: true as const } : {}) };
    }
    default:
      return null;
  }
}

/** A tab, or null. A study tab stored with the older tool name "greek" gets its title renamed. */
export function readTab(value: unknown): WorkspaceTab | null {
  if (!isPlainObject(value)) return null;
  const { id, title, scroll } = value;
  if (!isText(id, 1, 100) || !isText(title, 0, 300) || !isFraction(scroll)) return null;
  const item = readItem(value.item);
  if (!item) return null;
  let shownTitle = title;
  const raw = value.item as Record<string, unknown>;
  if (raw.kind === "study" && raw.tool === "greek" && /^Greek study( · |$)/.test(title)) shownTitle = "Strong’s" + title.slice("Greek study".length);
  return { id, title: shownTitle, scroll, item };
}

function readNode(value: unknown, level: number): LayoutNode | null {
  if (!isPlainObject(value) || level > MAX_DEPTH || !isText(value.id, 1, 100)) return null;
  if (value.kind === "pane") {
    if (!Array.isArray(value.tabs) || value.tabs.length > MAX_TABS) return null;
    const tabs: WorkspaceTab[] = [];
    for (const raw of value.tabs) {
      const tab = readTab(raw);
      if (!tab) return null;
      tabs.push(tab);
    }
    const active = value.active;
    if (tabs.length === 0 ? active !== null : !tabs.some((tab) => tab.id === active)) return null;
    return { kind: "pane", id: value.id, tabs, active: active as string | null };
  }
  if (value.kind === "split") {
    const { axis, ratio } = value;
    if (axis !== "horizontal" && axis !== "vertical") return null;
    if (typeof ratio !== "number" || !Number.isFinite(ratio) || ratio < 20 || ratio > 80) return null;
    const first = readNode(value.first, level + 1);
    const second = first && readNode(value.second, level + 1);
    if (!first || !second) return null;
    return { kind: "split", id: value.id, axis, ratio, first, second };
  }
  return null;
}

/** The panes of a tree, in order (first before second). */
export function panesOf(node: LayoutNode): PaneNode[] {
  return node.kind === "pane" ? [node] : [...panesOf(node.first), ...panesOf(node.second)];
}

function idsOf(node: LayoutNode, into: string[]): string[] {
  into.push(node.id);
  if (node.kind === "pane") for (const tab of node.tabs) into.push(tab.id);
  else {
    idsOf(node.first, into);
    idsOf(node.second, into);
  }
  return into;
}

/** A tab layout, or null when any invariant fails. */
export function readLayout(value: unknown): WorkspaceLayout | null {
  if (!isPlainObject(value) || value.version !== 1) return null;
  const root = readNode(value.root, 0);
  if (!root) return null;
  const panes = panesOf(root);
  if (panes.length > MAX_PANES || panes.reduce((sum, pane) => sum + pane.tabs.length, 0) > MAX_TABS) return null;
  if (!Array.isArray(value.closed) || value.closed.length > MAX_CLOSED) return null;
  const closed: WorkspaceTab[] = [];
  for (const raw of value.closed) {
    const tab = readTab(raw);
    if (!tab) return null;
    closed.push(tab);
  }
  const ids = idsOf(root, []);
  for (const tab of closed) ids.push(tab.id);
  if (new Set(ids).size !== ids.length) return null;
  if (typeof value.focusedPane !== "string" || !panes.some((pane) => pane.id === value.focusedPane)) return null;
  const layout: WorkspaceLayout = { version: 1, root, focusedPane: value.focusedPane, closed };
  for (const flag of ["linkPassages", "syncScrolling"] as const) {
    if (value[flag] === undefined) continue;
    if (typeof value[flag] !== "boolean") return null;
    layout[flag] = value[flag];
  }
  return layout;
}

/** A two-pane position of the snapshot, or null. */
export function readSnapshotPosition(value: unknown): SnapshotPosition | null {
  if (!isPlainObject(value)) return null;
  const { translationId, bookCode, chapter, verse } = value;
  if (!isSafeId(translationId) || !isText(bookCode, 0, 20) || !(Number.isSafeInteger(chapter) && (chapter as number) >= 0)) return null;
  if (verse !== undefined && !isText(verse, 0, 30)) return null;
  return { translationId, bookCode, chapter: chapter as number, ...(verse !== undefined ? { verse: verse as string } : {}) };
}

const JOHN_ONE_TOKEN = /^(?:JHN\.1\.([1-9]|[1-4][0-9]|5[01])\.([1-9]|[1-9][0-9])|BSB\.JHN\.1\.([1-9]|[1-4][0-9]|5[01])\.[0-9]{6})$/;
const ENGLISH_LINK = /^BSB\.JHN\.1\.([1-9]|[1-4][0-9]|5[01])\.[0-9]{6}$/;

function readActiveNote(value: unknown): ActiveNote | null {
  if (!isPlainObject(value) || !isText(value.key, 0, 100)) return null;
  const id = isSafeId(value.id) ? value.id : null;
  return { key: value.key, id, presentation: value.presentation === "sheet" ? "sheet" : "split" };
}

const finiteOr = (value: unknown, fallback: number) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);

/** A stored snapshot read with its defaults, or null when it is not one (wrong version or
 * secondary view). A tab layout that breaks an invariant is left out: the snapshot then reads as
 * an older one, whose layout is built from its two-pane fields. */
export function readSnapshot(value: unknown): WorkspaceSnapshot | null {
  if (!isPlainObject(value) || value.version !== 1) return null;
  if (!secondaryViews.includes(value.pane as SecondaryView)) return null;
  const direction: Direction = value.direction === "horizontal" || value.direction === "vertical" ? value.direction : "auto";
  const scroll = isPlainObject(value.scroll) ? value.scroll : {};
  const snapshot: WorkspaceSnapshot = {
    version: 1,
    open: value.open === true,
    primary: readSnapshotPosition(value.primary),
    secondary: readSnapshotPosition(value.secondary),
    pane: value.pane as SecondaryView,
    wordStudyTokenId: typeof value.wordStudyTokenId === "string" && JOHN_ONE_TOKEN.test(value.wordStudyTokenId) ? value.wordStudyTokenId : null,
    wordStudySource: value.wordStudySource === "bsb" ? "bsb" : "sblgnt",
    wordStudyEnglishLinkId: typeof value.wordStudyEnglishLinkId === "string" && ENGLISH_LINK.test(value.wordStudyEnglishLinkId) ? value.wordStudyEnglishLinkId : null,
    wordStudyDetailsSize: clamp(finiteOr(value.wordStudyDetailsSize, 55), 20, 80),
    direction,
    width: clamp(finiteOr(value.width, 52), 30, 70),
    linked: value.linked === true,
    syncScrolling: value.syncScrolling === true,
    resourceSection: isIntIn(value.resourceSection, 0, 9999) ? value.resourceSection : 0,
    resourceId: isSafeId(value.resourceId) ? value.resourceId : null,
    activeNote: readActiveNote(value.activeNote),
    scroll: {
      primary: clamp(finiteOr(scroll.primary, 0), 0, 1),
      secondary: clamp(finiteOr(scroll.secondary, 0), 0, 1),
      resource: clamp(finiteOr(scroll.resource, 0), 0, 1),
    },
  };
  const tabs = value.tabs === undefined ? null : readLayout(value.tabs);
  if (tabs) snapshot.tabs = tabs;
  return snapshot;
}

/** The snapshot of a workspace nobody has arranged yet. */
export function emptySnapshot(): WorkspaceSnapshot {
  return readSnapshot({ version: 1, pane: "Bible" })!;
}

export function newId(): string {
  return typeof crypto !== "undefined" && typeof crypto.randomUUID === "function"
    ? crypto.randomUUID()
    : `id-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}
