// One pane of the workspace: its strip of tabs, its "Add to workspace" and action menus, and the
// body its tabs' content hosts are moved into, which also takes drops.

import { useState, type DragEvent } from "react";
import { Menu } from "@base-ui/react/menu";
import Ellipsis from "lucide-react/icons/ellipsis";
import FileText from "lucide-react/icons/file-text";
import Plus from "lucide-react/icons/plus";
import Telescope from "lucide-react/icons/telescope";
import { fill, useTranslation } from "../preferences/i18n";
import type { Translation } from "../native/types";
import { activate, canAddPane, moveTab, setFlags, setLinked, type Edge } from "./layout";
import type { PaneNode, WorkspaceLayout, WorkspaceTab } from "./model";
import { TabStrip } from "./TabStrip";
import type { LayoutChange } from "./useTabHosts";
import { dropEdge } from "./workspaceDrop";
import type { PickerList } from "./WorkspacePicker";

export interface WorkspacePaneProps {
  pane: PaneNode;
  layout: WorkspaceLayout;
  panes: readonly PaneNode[];
  translations: readonly Translation[];
  /** Some pane holds a tab. */
  hasTabs: boolean;
  /** How many panes show a Bible tab. */
  bibleActives: number;
  label: (tab: WorkspaceTab) => string;
  change: LayoutChange;
  close: (tabId: string) => void;
  onCloseAll: () => void;
  onReopen: () => void;
  onOpenBeside: (tab: WorkspaceTab) => void;
  onOpenPicker: (anchor: HTMLElement, list: PickerList) => void;
  onFocus: () => void;
  bodyRef: (element: HTMLDivElement | null) => void;
  /** The drop preview's text over this pane, or null. */
  preview: string | null;
  onBodyDragOver: (event: DragEvent, paneId: string) => void;
  onDragLeave: () => void;
  drop: (event: DragEvent, paneId: string, edge: Edge | null, before?: string) => void;
}

export function WorkspacePane({ pane, layout, panes, translations, hasTabs, bibleActives, label, change, close, onCloseAll, onReopen, onOpenBeside, onOpenPicker, onFocus, bodyRef, preview, onBodyDragOver, onDragLeave, drop }: WorkspacePaneProps) {
  const { t } = useTranslation();
  const focused = pane.id === layout.focusedPane;
  const activeTab = pane.tabs.find((tab) => tab.id === pane.active) ?? null;
  const paneIndex = panes.findIndex((candidate) => candidate.id === pane.id);
  const tabActions = { pane, layout, panes, hasTabs, change, close, onCloseAll, onReopen };
  // "Tab actions": the tab's own menu, opened on it with the secondary button or the menu key.
  const [tabMenu, setTabMenu] = useState<{ tabId: string; x: number; y: number } | null>(null);
  const menuTab = tabMenu ? (pane.tabs.find((tab) => tab.id === tabMenu.tabId) ?? null) : null;
  return (
    <section
      className={`flex min-h-0 min-w-0 flex-1 flex-col overflow-hidden rounded-xl border ${focused ? "border-primary/50" : "border-border"} bg-background`}
      data-pane={pane.id}
      data-pane-index={paneIndex + 1}
      aria-label={fill(t("Pane {n}"), { n: paneIndex + 1 })}
      onPointerDownCapture={onFocus}
      onFocusCapture={onFocus}
    >
      <div className="flex items-center gap-1 border-b border-border px-1">
        <TabStrip
          tabs={pane.tabs}
          active={pane.active}
          label={label}
          onActivate={(tabId) => change((current) => activate(current, tabId))}
          onClose={close}
          onDropTab={(event, before) => drop(event, pane.id, null, before)}
          onTabMenu={(tabId, x, y) => setTabMenu({ tabId, x, y })}
        />
        <Menu.Root open={!!menuTab} onOpenChange={(open) => !open && setTabMenu(null)}>
          <Menu.Portal>
            <Menu.Positioner
              anchor={tabMenu ? { getBoundingClientRect: () => DOMRect.fromRect({ x: tabMenu.x, y: tabMenu.y, width: 0, height: 0 }) } : null}
              side="bottom"
              align="start"
              sideOffset={2}
              className="z-50"
            >
              <Menu.Popup className={menuPopup} aria-label={t("Tab actions")} data-tab-menu="">
                <TabActionItems tab={menuTab} {...tabActions} />
              </Menu.Popup>
            </Menu.Positioner>
          </Menu.Portal>
        </Menu.Root>
        <button
          type="button"
          className="grid h-7 w-7 shrink-0 place-items-center rounded-md text-muted-foreground hover:bg-accent"
          aria-label={t("Add to workspace")}
          title={t("Add to workspace")}
          onClick={(event) => onOpenPicker(event.currentTarget, "Bibles")}
        >
          <Plus className="h-4 w-4" />
        </button>
        <Menu.Root>
          <Menu.Trigger className="grid h-7 w-7 shrink-0 place-items-center rounded-md text-muted-foreground hover:bg-accent" aria-label={t("Pane and tab actions")} title={t("Pane and tab actions")}>
            <Ellipsis className="h-4 w-4" />
          </Menu.Trigger>
          <Menu.Portal>
            <Menu.Positioner align="end" sideOffset={4} className="z-50">
              <Menu.Popup className={menuPopup}>
                <TabActionItems tab={activeTab} {...tabActions} />
                <Menu.Item className={menuItem} disabled={!activeTab || activeTab.item.kind === "note" || activeTab.item.kind === "notes" || !canAddPane(layout)} onClick={() => activeTab && onOpenBeside(activeTab)}>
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
        ref={bodyRef}
        className="relative min-h-0 flex-1"
        data-pane-body=""
        onDragOver={(event) => onBodyDragOver(event, pane.id)}
        onDragLeave={onDragLeave}
        onDrop={(event) => drop(event, pane.id, dropEdge(event.currentTarget.getBoundingClientRect(), event.clientX, event.clientY))}
      >
        {pane.tabs.length === 0 && (
          <div className="grid h-full place-items-center p-6 text-center">
            <div className="flex flex-col items-center gap-3">
              <p className="font-display text-lg font-semibold">{t("Start your workspace")}</p>
              <button type="button" className="h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground" onClick={(event) => onOpenPicker(event.currentTarget, "Bibles")}>
                {t("Choose a Bible")}
              </button>
              <div className="flex gap-2">
                <button type="button" className="flex h-8 items-center gap-1.5 rounded-lg border border-border px-3 text-sm hover:bg-accent" onClick={(event) => onOpenPicker(event.currentTarget, "Resources")}>
                  <FileText className="h-3.5 w-3.5" aria-hidden />
                  {t("Resources")}
                </button>
                <button type="button" className="flex h-8 items-center gap-1.5 rounded-lg border border-border px-3 text-sm hover:bg-accent" onClick={(event) => onOpenPicker(event.currentTarget, "Study tools")}>
                  <Telescope className="h-3.5 w-3.5" aria-hidden />
                  {t("Study tools")}
                </button>
              </div>
            </div>
          </div>
        )}
        {preview !== null && (
          <div className="pointer-events-none absolute inset-2 z-30 grid place-items-center rounded-lg border-2 border-dashed border-primary/60 bg-primary/5 text-sm font-medium">{t(preview)}</div>
        )}
      </div>
    </section>
  );
}

const menuPopup = "min-w-56 rounded-xl border border-border bg-popover p-1 text-sm text-popover-foreground shadow-xl outline-none";
const menuItem = "flex w-full cursor-default items-center rounded-lg px-3 py-1.5 text-left outline-none data-[disabled]:opacity-40 data-[highlighted]:bg-accent";

/** What the pane menu and a tab's own menu offer for one tab: closing, reopening and moving it. */
function TabActionItems({
  tab,
  pane,
  layout,
  panes,
  hasTabs,
  change,
  close,
  onCloseAll,
  onReopen,
}: {
  tab: WorkspaceTab | null;
  pane: PaneNode;
  layout: WorkspaceLayout;
  panes: readonly PaneNode[];
  hasTabs: boolean;
  change: LayoutChange;
  close: (tabId: string) => void;
  onCloseAll: () => void;
  onReopen: () => void;
}) {
  const { t } = useTranslation();
  // A split of its own needs another tab left behind, and room for one more pane.
  const splitPossible = !!tab && pane.tabs.length > 1 && canAddPane(layout, tab.id);
  const others = panes.filter((candidate) => candidate.id !== pane.id);
  const moveTo = (paneId: string, edge?: Edge) => tab && change((current) => moveTab(current, { tab: tab.id, paneId, ...(edge ? { edge } : {}) }));
  return (
    <>
      <Menu.Item className={menuItem} disabled={!tab} onClick={() => tab && close(tab.id)}>
        {t("Close tab")}
      </Menu.Item>
      <Menu.Item className={menuItem} disabled={!hasTabs} onClick={onCloseAll}>
        {t("Close all tabs")}
      </Menu.Item>
      <Menu.Item className={menuItem} disabled={layout.closed.length === 0} onClick={onReopen}>
        {t("Reopen closed tab")}
      </Menu.Item>
      <Menu.Separator className="my-1 h-px bg-border" />
      <Menu.Item className={menuItem} disabled={!splitPossible} onClick={() => moveTo(pane.id, "right")}>
        {t("Move tab to right split")}
      </Menu.Item>
      <Menu.Item className={menuItem} disabled={!splitPossible} onClick={() => moveTo(pane.id, "bottom")}>
        {t("Move tab to split below")}
      </Menu.Item>
      {others.map((other) => (
        <Menu.Item key={other.id} className={menuItem} disabled={!tab} onClick={() => moveTo(other.id)}>
          {fill(t("Move tab to pane {n}"), { n: panes.indexOf(other) + 1 })}
        </Menu.Item>
      ))}
    </>
  );
}
