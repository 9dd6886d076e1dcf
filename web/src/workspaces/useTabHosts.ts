// The portal hosts of the workspace's tabs. Each tab's content lives in its own host element,
// rendered once through a portal and moved into whichever pane body holds the tab, so readers keep
// their state when tabs switch or move. The hosts also carry the scroll of the Bible tabs: scrolling
// kept in step across panes, and each tab's scroll progress written back into it.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { findTab, paneOfTab } from "./layout";
import { panesOf, type LayoutNode, type WorkspaceLayout, type WorkspaceTab } from "./model";
import { ScrollSync } from "./scrollSync";
import { verseProgress } from "../reader/versePlace";

export type LayoutChange = (next: WorkspaceLayout | ((layout: WorkspaceLayout) => WorkspaceLayout)) => WorkspaceLayout;

export function useTabHosts(layout: WorkspaceLayout, latest: RefObject<WorkspaceLayout>, active: boolean, change: LayoutChange) {
  const root = useRef<HTMLDivElement>(null);
  const bodies = useRef(new Map<string, HTMLDivElement>());
  const [hosts] = useState(() => new Map<string, HTMLDivElement>());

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
    [hosts, latest],
  );
  useEffect(() => () => sync.dispose(), [sync]);
  // Scroll progress is written into the tab a moment after scrolling stops.
  const progressTimers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const element = root.current;
    if (!element || !active) return;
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
          // Kept by verses: the tab comes back at its verse after a restart.
          const fraction = verseProgress(target);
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
  }, [active, sync, change, latest]);

  const paneSize = useCallback((paneId: string) => {
    const rect = bodies.current.get(paneId)?.getBoundingClientRect();
    return { width: rect?.width ?? 0, height: rect?.height ?? 0 };
  }, []);
  return { root, bodies, hosts, hostOf, sync, paneSize };
}

function replaceTab(node: LayoutNode, tabId: string, tab: WorkspaceTab): LayoutNode {
  if (node.kind === "pane") return node.tabs.some((candidate) => candidate.id === tabId) ? { ...node, tabs: node.tabs.map((candidate) => (candidate.id === tabId ? tab : candidate)) } : node;
  return { ...node, first: replaceTab(node.first, tabId, tab), second: replaceTab(node.second, tabId, tab) };
}
