// Drag and drop into the workspace: tabs dragged between strips and panes, and items dragged in from
// the picker, landing as a tab or, near a pane's edge, in a new split beside it.

import { useState, type DragEvent, type RefObject } from "react";
import { canAddPane, findTab, moveTab, SIDE_BY_SIDE_WIDTH, STACK_HEIGHT, TAB_LIMIT_MESSAGE, tabCount, type Edge } from "./layout";
import { MAX_TABS, newId, readItem, type WorkspaceItem, type WorkspaceLayout } from "./model";
import type { LayoutChange } from "./useTabHosts";

export const DRAG_TYPE = "application/x-eluvora-workspace";
const BLOCKED_MESSAGE = "Merge panes or move this tab into an existing pane to make room for another split.";
const UNREADABLE_MESSAGE = "That item could not be opened in this workspace.";

/** Where a drop lands inside a pane body, from the pointer's place. */
export function dropEdge(rect: { left: number; top: number; width: number; height: number }, x: number, y: number): Edge | null {
  const side = Math.min(80, rect.width * 0.18);
  if (x - rect.left <= side) return "left";
  if (rect.left + rect.width - x <= side) return "right";
  if (y - rect.top <= 80) return "top";
  if (rect.top + rect.height - y <= 80) return "bottom";
  return null;
}

export interface WorkspaceDropOptions {
  layout: WorkspaceLayout;
  latest: RefObject<WorkspaceLayout>;
  change: LayoutChange;
  paneSize: (paneId: string) => { width: number; height: number };
  onMessage: (text: string) => void;
  /** Called for an item dragged in, before it opens as a new tab. */
  onNewItem: (item: WorkspaceItem) => void;
}

export function useWorkspaceDrop({ layout, latest, change, paneSize, onMessage, onNewItem }: WorkspaceDropOptions) {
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
    return edge === "left" || edge === "right" ? size.width < SIDE_BY_SIDE_WIDTH : size.height < STACK_HEIGHT;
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
    if (!data) return onMessage(UNREADABLE_MESSAGE);
    const moving = "tabId" in data ? data.tabId : undefined;
    if (edgeBlocked(edge, paneId, moving)) return onMessage(BLOCKED_MESSAGE);
    const edgePart = edge ? { edge } : {};
    if ("tabId" in data) change((current) => moveTab(current, { tab: data.tabId, paneId, ...edgePart, before }));
    else {
      onNewItem(data.item);
      const next = change((current) => moveTab(current, { tab: { id: newId(), title: data.title, scroll: 0, item: data.item }, paneId, ...edgePart, before }));
      if (next === layout && tabCount(layout) >= MAX_TABS) onMessage(TAB_LIMIT_MESSAGE);
    }
  };
  return { preview, clearPreview: () => setPreview(null), onBodyDragOver, drop };
}
