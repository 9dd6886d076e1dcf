// Operations on a tab layout. Each one answers a new layout, or the very same object when nothing
// may change (no room, unknown pane), so callers tell "refused" apart by identity.

import {
  MAX_CLOSED,
  MAX_PANES,
  MAX_TABS,
  newId,
  panesOf,
  type Axis,
  type ItemPosition,
  type LayoutNode,
  type PaneNode,
  type WorkspaceItem,
  type WorkspaceLayout,
  type WorkspaceTab,
} from "./model";

export type Edge = "left" | "right" | "top" | "bottom";

export const TAB_LIMIT_MESSAGE = "This workspace can hold up to 32 open tabs. Close a tab to open another.";

export function tabCount(layout: WorkspaceLayout): number {
  return panesOf(layout.root).reduce((sum, pane) => sum + pane.tabs.length, 0);
}

export function paneOfTab(layout: WorkspaceLayout, tabId: string): PaneNode | null {
  return panesOf(layout.root).find((pane) => pane.tabs.some((tab) => tab.id === tabId)) ?? null;
}

export function findTab(layout: WorkspaceLayout, tabId: string): WorkspaceTab | null {
  for (const pane of panesOf(layout.root)) {
    const tab = pane.tabs.find((candidate) => candidate.id === tabId);
    if (tab) return tab;
  }
  return null;
}

export function findPane(layout: WorkspaceLayout, paneId: string): PaneNode | null {
  return panesOf(layout.root).find((pane) => pane.id === paneId) ?? null;
}

/** Whether one more pane fits, counting the pane that disappears when the moving tab leaves it. */
export function canAddPane(layout: WorkspaceLayout, movingTabId?: string): boolean {
  const panes = panesOf(layout.root);
  const source = movingTabId ? paneOfTab(layout, movingTabId) : null;
  const vanishing = source && source.tabs.length === 1 ? 1 : 0;
  return panes.length + 1 - vanishing <= MAX_PANES;
}

function mapNode(node: LayoutNode, change: (pane: PaneNode) => LayoutNode | null): LayoutNode | null {
  if (node.kind === "pane") return change(node);
  const first = mapNode(node.first, change);
  const second = mapNode(node.second, change);
  if (!first) return second;
  if (!second) return first;
  return first === node.first && second === node.second ? node : { ...node, first, second };
}

function withPane(layout: WorkspaceLayout, paneId: string, change: (pane: PaneNode) => LayoutNode | null): WorkspaceLayout {
  const root = mapNode(layout.root, (pane) => (pane.id === paneId ? change(pane) : pane));
  return root && root !== layout.root ? { ...layout, root } : layout;
}

/** Takes a tab out of its pane. Inside the target pane it is simply taken out (the previous tab
 * becomes active, else the next); elsewhere the tab now at its index becomes active (the previous
 * one when it leaves for an edge), and a pane left empty disappears. */
function takeOut(root: LayoutNode, tabId: string, mode: "same" | "other" | "edge"): LayoutNode | null {
  return mapNode(root, (pane) => {
    const index = pane.tabs.findIndex((tab) => tab.id === tabId);
    if (index < 0) return pane;
    const tabs = pane.tabs.filter((tab) => tab.id !== tabId);
    if (tabs.length === 0 && mode !== "same") return null;
    let active = pane.active;
    if (pane.active === tabId) {
      const at = mode === "other" ? Math.min(index, tabs.length - 1) : index > 0 ? index - 1 : 0;
      active = tabs[at]?.id ?? null;
    }
    return { ...pane, tabs, active };
  });
}

export interface MoveRequest {
  /** An existing tab's id, or a new tab. */
  tab: string | WorkspaceTab;
  paneId: string;
  edge?: Edge;
  before?: string;
}

/** Moves a tab (or inserts a new one) into a pane, or into a new pane at one of its edges. */
export function moveTab(layout: WorkspaceLayout, request: MoveRequest): WorkspaceLayout {
  const target = findPane(layout, request.paneId);
  if (!target) return layout;
  const isNew = typeof request.tab !== "string";
  const tab = isNew ? (request.tab as WorkspaceTab) : findTab(layout, request.tab as string);
  if (!tab) return layout;
  const source = isNew ? null : paneOfTab(layout, tab.id);
  if (!request.edge && source?.id === target.id && request.before === tab.id) return layout;
  if (isNew && tabCount(layout) >= MAX_TABS) return layout;
  if (request.edge && !canAddPane(layout, isNew ? undefined : tab.id)) return layout;
  // Moving a pane's only tab to an edge of that same pane changes nothing.
  if (request.edge && source?.id === target.id && source.tabs.length === 1) return layout;

  let root: LayoutNode | null = layout.root;
  if (source) root = takeOut(root, tab.id, request.edge ? "edge" : source.id === target.id ? "same" : "other");
  if (!root) return layout;
  let focusedPane = target.id;
  if (request.edge) {
    const pane: PaneNode = { kind: "pane", id: newId(), tabs: [tab], active: tab.id };
    const axis: Axis = request.edge === "left" || request.edge === "right" ? "horizontal" : "vertical";
    const newFirst = request.edge === "left" || request.edge === "top";
    root = mapNode(root, (node) =>
      node.id === target.id ? { kind: "split", id: newId(), axis, ratio: 50, first: newFirst ? pane : node, second: newFirst ? node : pane } : node,
    );
    focusedPane = pane.id;
  } else {
    root = mapNode(root, (node) => {
      if (node.id !== target.id) return node;
      const tabs = [...node.tabs];
      const at = request.before ? tabs.findIndex((candidate) => candidate.id === request.before) : -1;
      tabs.splice(at < 0 ? tabs.length : at, 0, tab);
      return { ...node, tabs, active: tab.id };
    });
  }
  if (!root) return layout;
  return { ...layout, root, focusedPane, closed: layout.closed.filter((closed) => closed.id !== tab.id) };
}

function keepFocus(layout: WorkspaceLayout): WorkspaceLayout {
  const panes = panesOf(layout.root);
  return panes.some((pane) => pane.id === layout.focusedPane) ? layout : { ...layout, focusedPane: panes[0].id };
}

/** Closes a tab: it leaves its pane (an emptied pane goes unless it is the last one) and joins
 * the end of the closed list, which keeps its last ten entries. */
export function closeTab(layout: WorkspaceLayout, tabId: string): WorkspaceLayout {
  const tab = findTab(layout, tabId);
  if (!tab) return layout;
  let root = takeOut(layout.root, tabId, "other");
  if (!root) {
    const pane = paneOfTab(layout, tabId)!;
    root = { ...pane, tabs: [], active: null };
  }
  return keepFocus({ ...layout, root, closed: [...layout.closed, tab].slice(-MAX_CLOSED) });
}

/** Takes the last closed tab back into the focused pane. */
export function reopenClosed(layout: WorkspaceLayout): WorkspaceLayout {
  const tab = layout.closed[layout.closed.length - 1];
  if (!tab) return layout;
  return moveTab(layout, { tab, paneId: layout.focusedPane });
}

/** Every tab of every pane, in pane order, into the focused pane, which becomes the only one. */
export function mergePanes(layout: WorkspaceLayout): WorkspaceLayout {
  const panes = panesOf(layout.root);
  if (panes.length < 2) return layout;
  const focused = findPane(layout, layout.focusedPane) ?? panes[0];
  const tabs = panes.flatMap((pane) => pane.tabs);
  const active = focused.active ?? tabs[0]?.id ?? null;
  return { ...layout, root: { ...focused, tabs, active }, focusedPane: focused.id };
}

export function activate(layout: WorkspaceLayout, tabId: string): WorkspaceLayout {
  const pane = paneOfTab(layout, tabId);
  if (!pane || (pane.active === tabId && layout.focusedPane === pane.id)) return layout;
  const next = withPane(layout, pane.id, (node) => ({ ...node, active: tabId }));
  return { ...next, focusedPane: pane.id };
}

export function focusPane(layout: WorkspaceLayout, paneId: string): WorkspaceLayout {
  return layout.focusedPane === paneId || !findPane(layout, paneId) ? layout : { ...layout, focusedPane: paneId };
}

export function updateTab(layout: WorkspaceLayout, tabId: string, change: (tab: WorkspaceTab) => WorkspaceTab): WorkspaceLayout {
  const pane = paneOfTab(layout, tabId);
  if (!pane) return layout;
  return withPane(layout, pane.id, (node) => {
    const tabs = node.tabs.map((tab) => (tab.id === tabId ? change(tab) : tab));
    return tabs.every((tab, index) => tab === node.tabs[index]) ? node : { ...node, tabs };
  });
}

function mapSplit(node: LayoutNode, splitId: string, change: (split: Extract<LayoutNode, { kind: "split" }>) => LayoutNode): LayoutNode {
  if (node.kind === "pane") return node;
  if (node.id === splitId) return change(node);
  const first = mapSplit(node.first, splitId, change);
  const second = mapSplit(node.second, splitId, change);
  return first === node.first && second === node.second ? node : { ...node, first, second };
}

export function setRatio(layout: WorkspaceLayout, splitId: string, ratio: number): WorkspaceLayout {
  const value = Math.min(80, Math.max(20, Math.round(ratio)));
  const root = mapSplit(layout.root, splitId, (split) => (split.ratio === value ? split : { ...split, ratio: value }));
  return root === layout.root ? layout : { ...layout, root };
}

export function setRootAxis(layout: WorkspaceLayout, axis: Axis): WorkspaceLayout {
  const root = layout.root;
  return root.kind === "split" && root.axis !== axis ? { ...layout, root: { ...root, axis } } : layout;
}

export interface PaneSize {
  width: number;
  height: number;
}

/** Where an item opened "beside" a pane goes: a new split when a pane fits and the pane is large
 * enough, else another pane holding the same kind, else any other pane, else the pane itself. */
/** A horizontal split is drawn side by side only while it is at least this wide (each pane keeps
 * a readable column); a narrower one is stacked. */
export const SIDE_BY_SIDE_WIDTH = 720;
/** A pane at least this high can be split into two stacked panes. */
export const STACK_HEIGHT = 320;

/** Where an item opened beside a pane goes. A split to the right is made only where it will be
 * drawn side by side: a narrower one would stack, and a pane already stacked would end in bands
 * too thin to read. */
export function besidePlacement(layout: WorkspaceLayout, paneId: string, size: PaneSize, kind: WorkspaceItem["kind"]): { paneId: string; edge?: Edge } {
  const panes = panesOf(layout.root);
  if (canAddPane(layout)) {
    if (size.width >= SIDE_BY_SIDE_WIDTH) return { paneId, edge: "right" };
    if (size.height >= STACK_HEIGHT) return { paneId, edge: "bottom" };
    if (panes.length === 1) return { paneId, edge: size.width > 0 ? "bottom" : "right" };
  }
  const others = panes.filter((pane) => pane.id !== paneId);
  const sameKind = others.find((pane) => pane.tabs.some((tab) => tab.item.kind === kind || (kind === "note" && tab.item.kind === "notes")));
  return { paneId: (sameKind ?? others[0])?.id ?? paneId };
}

function sameItem(a: WorkspaceItem, b: WorkspaceItem): boolean {
  if (a.kind !== b.kind) return false;
  if (a.kind === "note" && b.kind === "note") return (a.noteId !== null && a.noteId === b.noteId) || a.draftKey === b.draftKey;
  return JSON.stringify(a) === JSON.stringify(b);
}

export interface OpenRequest {
  item: WorkspaceItem;
  title: string;
  beside?: boolean;
  paneId?: string;
  /** The size of the pane the item opens beside, measured by the caller. */
  size?: PaneSize;
}

/** Opens an item: an equal tab is focused (a note always), else a new tab is added. */
export function openItem(layout: WorkspaceLayout, request: OpenRequest): WorkspaceLayout {
  const paneId = request.paneId ?? layout.focusedPane;
  const where = request.paneId && request.item.kind !== "note" ? [findPane(layout, paneId)].filter((pane) => !!pane) : panesOf(layout.root);
  const equal = where.flatMap((pane) => pane!.tabs).find((tab) => sameItem(tab.item, request.item));
  if (equal && (!request.beside || request.item.kind === "note")) return activate(layout, equal.id);
  const tab: WorkspaceTab = { id: newId(), title: request.title.slice(0, 300), scroll: 0, item: request.item };
  const target = request.beside ? besidePlacement(layout, paneId, request.size ?? { width: 0, height: 0 }, request.item.kind) : { paneId };
  return moveTab(layout, { tab, ...target });
}

/** The position in a translation: the same book, chapter and verse when it has them, else its
 * first book at its first chapter above 0. */
export function linkedPosition(
  translation: { id: number; books: ReadonlyArray<{ code: string; chapters: readonly number[] }> } | undefined,
  position: ItemPosition,
): ItemPosition | null {
  if (!translation) return null;
  const book = translation.books.find((candidate) => candidate.code === position.bookCode);
  if (book && book.chapters.includes(position.chapter)) return { ...position, translationId: translation.id };
  const first = translation.books.find((candidate) => candidate.chapters.length > 0);
  if (!first) return null;
  return { translationId: translation.id, bookCode: first.code, chapter: first.chapters.find((number) => number > 0) ?? first.chapters[0] };
}

export const samePosition = (a: ItemPosition | null, b: ItemPosition | null) =>
  !!a && !!b && a.translationId === b.translationId && a.bookCode === b.bookCode && a.chapter === b.chapter && a.verse === b.verse;

type LinkTranslations = ReadonlyArray<{ id: number; books: ReadonlyArray<{ code: string; chapters: readonly number[] }> }>;

/** Gives a Bible tab a new position. With linkPassages on, the active Bible tab of every other
 * pane follows in its own translation; video lists without a chosen lesson follow their source. */
export function moveBibleTab(
  layout: WorkspaceLayout,
  tabId: string,
  position: ItemPosition,
  translations: LinkTranslations,
): WorkspaceLayout {
  const tab = findTab(layout, tabId);
  if (!tab || tab.item.kind !== "bible" || samePosition(tab.item.position, position)) return layout;
  let next = updateTab(layout, tabId, (old) => ({ ...old, item: { ...(old.item as Extract<WorkspaceItem, { kind: "bible" }>), position } }));
  if (layout.linkPassages) next = followPassage(next, paneOfTab(layout, tabId)?.id ?? null, position, translations);
  next = studyFollows(layout, next);
  for (const pane of panesOf(next.root)) {
    for (const candidate of pane.tabs) {
      const item = candidate.item;
      if (item.kind !== "videos" || item.videoId !== null || item.sourceTab !== tabId) continue;
      if (item.bookCode === position.bookCode && item.chapter === position.chapter) continue;
      next = updateTab(next, candidate.id, (old) => ({ ...old, item: { ...item, bookCode: position.bookCode, chapter: position.chapter } }));
    }
  }
  return next;
}

const sameChapter = (a: ItemPosition, b: ItemPosition) => a.translationId === b.translationId && a.bookCode === b.bookCode && a.chapter === b.chapter;

/** Study tabs follow the passage they were opened on: a study tab at the chapter a Bible tab left
 * (same translation, book and chapter) moves with it, so that a tool opened beside a reader keeps
 * studying what the reader shows; it takes the verse the reader moved to, when one is given. */
function studyFollows(before: WorkspaceLayout, after: WorkspaceLayout): WorkspaceLayout {
  const moves: Array<{ from: ItemPosition; to: ItemPosition }> = [];
  for (const pane of panesOf(before.root)) {
    for (const tab of pane.tabs) {
      if (tab.item.kind !== "bible" || !tab.item.position) continue;
      const moved = findTab(after, tab.id);
      const to = moved?.item.kind === "bible" ? moved.item.position : null;
      if (to && !sameChapter(tab.item.position, to)) moves.push({ from: tab.item.position, to });
    }
  }
  if (moves.length === 0) return after;
  // A chapter some reader still shows keeps its study tabs where they are.
  const shown = panesOf(after.root).flatMap((pane) => pane.tabs.flatMap((tab) => (tab.item.kind === "bible" && tab.item.position ? [tab.item.position] : [])));
  let next = after;
  for (const pane of panesOf(after.root)) {
    for (const tab of pane.tabs) {
      const item = tab.item;
      if (item.kind !== "study" || !item.position || item.unavailable) continue;
      if (shown.some((position) => sameChapter(position, item.position!))) continue;
      const move = moves.find((candidate) => sameChapter(candidate.from, item.position!));
      if (!move) continue;
      const { verse, ...chapter } = move.to;
      const position = verse === undefined ? chapter : { ...chapter, verse };
      next = updateTab(next, tab.id, (old) => ({ ...old, item: { ...item, position } }));
    }
  }
  return next;
}

/** Moves the active Bible tab of every pane but the source one to a passage, in its own translation. */
function followPassage(layout: WorkspaceLayout, sourcePane: string | null, position: ItemPosition, translations: LinkTranslations): WorkspaceLayout {
  let next = layout;
  for (const pane of panesOf(layout.root)) {
    if (pane.id === sourcePane || !pane.active) continue;
    const other = pane.tabs.find((candidate) => candidate.id === pane.active);
    if (!other || other.item.kind !== "bible" || !other.item.position) continue;
    const otherId = other.item.position.translationId;
    const target = linkedPosition(translations.find((candidate) => candidate.id === otherId), position);
    if (target && !samePosition(other.item.position, target)) {
      next = updateTab(next, other.id, (old) => ({ ...old, item: { kind: "bible", position: target } }));
    }
  }
  return next;
}

/** Turns linked passages on or off. Turning them on aligns the panes at once: the other panes'
 * active Bible tabs move to the passage of the focused pane's active Bible tab (else the first
 * pane's that has one). */
export function setLinked(layout: WorkspaceLayout, on: boolean, translations: LinkTranslations): WorkspaceLayout {
  if (layout.linkPassages === on) return layout;
  const next = { ...layout, linkPassages: on };
  if (!on) return next;
  const panes = [findPane(layout, layout.focusedPane), ...panesOf(layout.root)];
  for (const pane of panes) {
    const tab = pane?.tabs.find((candidate) => candidate.id === pane.active);
    if (pane && tab?.item.kind === "bible" && tab.item.position) return followPassage(next, pane.id, tab.item.position, translations);
  }
  return next;
}

export function setFlags(layout: WorkspaceLayout, flags: { linkPassages?: boolean; syncScrolling?: boolean }): WorkspaceLayout {
  return { ...layout, ...flags };
}

export const CITATION_ROOM_MESSAGE = "Close a tab to make room for this citation.";

export interface CitationRequest {
  item: WorkspaceItem;
  title: string;
  /** The tab the citation was followed from. */
  sourceTabId: string;
  /** The pane the last citation went to, while it exists. */
  citationPane: string | null;
  /** The size of the source pane, for a placement beside it. */
  size: PaneSize;
  translations?: LinkTranslations;
}

export interface CitationResult {
  layout: WorkspaceLayout;
  /** The pane later citations prefer. */
  citationPane: string | null;
  /** An existing resource tab that is to receive the cited location. */
  resourceTab?: string;
}

/** Shows the target of a citation, preferring another pane than the one it was followed from:
 * an open note is focused; else a matching tab (the same resource, the same note, a Bible of the
 * same translation) is reused, first in the citation pane, then in the other panes; else a new
 * tab goes to the citation pane, another pane, or beside the source pane. */
export function revealCitation(layout: WorkspaceLayout, request: CitationRequest): CitationResult {
  const { item } = request;
  const panes = panesOf(layout.root);
  const sourcePane = paneOfTab(layout, request.sourceTabId)?.id ?? layout.focusedPane;
  const preferred = request.citationPane && findPane(layout, request.citationPane) ? request.citationPane : null;
  if (item.kind === "note") {
    const open = panes.flatMap((pane) => pane.tabs).find((tab) => tab.item.kind === "note" && sameItem(tab.item, item));
    if (open) {
      const pane = paneOfTab(layout, open.id)!.id;
      return { layout: activate(layout, open.id), citationPane: pane === sourcePane ? preferred : pane };
    }
  }
  const matches = (tab: WorkspaceTab) => {
    const candidate = tab.item;
    if (candidate.kind === "resource" && item.kind === "resource") return candidate.resourceId !== null && candidate.resourceId === item.resourceId;
    if (candidate.kind === "note" && item.kind === "note") return item.noteId !== null && candidate.noteId === item.noteId;
    if (candidate.kind === "bible" && item.kind === "bible") return !!candidate.position && !!item.position && candidate.position.translationId === item.position.translationId;
    return false;
  };
  const order = [
    ...panes.filter((pane) => pane.id === preferred),
    ...panes.filter((pane) => pane.id !== preferred && pane.id !== sourcePane),
    ...(item.kind === "resource" ? panes.filter((pane) => pane.id === sourcePane && pane.id !== preferred) : []),
  ];
  for (const pane of order) {
    // The pane's own active tab is the best match, then its others in order.
    const found = [...pane.tabs.filter((tab) => tab.id === pane.active), ...pane.tabs].find(matches);
    if (!found) continue;
    if (found.item.kind === "resource") return { layout: activate(layout, found.id), citationPane: pane.id, resourceTab: found.id };
    let next = layout;
    if (found.item.kind === "bible" && item.kind === "bible" && item.position) {
      next = moveBibleTab(next, found.id, item.position, request.translations ?? []);
      next = updateTab(next, found.id, (tab) => (tab.scroll === 0 ? tab : { ...tab, scroll: 0 }));
    }
    return { layout: activate(next, found.id), citationPane: pane.id };
  }
  const tab: WorkspaceTab = { id: newId(), title: request.title.slice(0, 300), scroll: 0, item };
  const other = panes.find((pane) => pane.id !== sourcePane);
  const target = preferred ? { paneId: preferred } : other ? { paneId: other.id } : besidePlacement(layout, sourcePane, request.size, item.kind);
  const next = moveTab(layout, { tab, ...target });
  return { layout: next, citationPane: next === layout ? preferred : next.focusedPane };
}

type BibleTab = WorkspaceTab & { item: Extract<WorkspaceItem, { kind: "bible" }> };
const isBibleTab = (tab: WorkspaceTab | undefined): tab is BibleTab => tab?.item.kind === "bible" && !tab.item.unavailable;

/** The tabs in the order a passage request looks at them: the focused pane's active tab, the other
 * panes' active tabs, then every tab in pane order. */
function requestOrder(layout: WorkspaceLayout): WorkspaceTab[] {
  const panes = panesOf(layout.root);
  const focused = findPane(layout, layout.focusedPane);
  const actives = [focused, ...panes].map((pane) => pane?.tabs.find((tab) => tab.id === pane.active));
  return [...actives, ...panes.flatMap((pane) => pane.tabs)].filter((tab): tab is WorkspaceTab => !!tab);
}

/** Opens a Bible tab at a passage in the focused pane (the same layout when there is no room). */
function openBible(layout: WorkspaceLayout, position: ItemPosition): WorkspaceLayout {
  return moveTab(layout, { tab: { id: newId(), title: "Bible", scroll: 0, item: { kind: "bible", position } }, paneId: layout.focusedPane });
}

/** A passage asked for from outside the workspace (a search hit, the command menu): the focused
 * pane's active Bible tab moves there, else the first Bible tab; without one a Bible tab opens in
 * the focused pane. The tab is shown from the top of the passage. */
export function focusBible(layout: WorkspaceLayout, position: ItemPosition, translations: LinkTranslations): WorkspaceLayout {
  const focused = findPane(layout, layout.focusedPane);
  const active = focused?.tabs.find((tab) => tab.id === focused.active);
  const target = isBibleTab(active) ? active : panesOf(layout.root).flatMap((pane) => pane.tabs).find(isBibleTab);
  if (!target) return openBible(layout, position);
  const moved = moveBibleTab(layout, target.id, position, translations);
  const fromTop = moved === layout ? moved : updateTab(moved, target.id, (tab) => (tab.scroll === 0 ? tab : { ...tab, scroll: 0 }));
  return activate(fromTop, target.id);
}

/** The chapter the audio player plays: a Bible tab already showing that chapter of that
 * translation is shown (the focused pane's first, then another pane's visible one); else a
 * Bible tab opens at it in the focused pane. */
export function revealAudioBible(layout: WorkspaceLayout, position: ItemPosition): WorkspaceLayout {
  const showing = requestOrder(layout).find(
    (tab) => isBibleTab(tab) && !!tab.item.position && tab.item.position.translationId === position.translationId && tab.item.position.bookCode === position.bookCode && tab.item.position.chapter === position.chapter,
  );
  return showing ? activate(layout, showing.id) : openBible(layout, position);
}
