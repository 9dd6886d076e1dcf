// The tab workspace's window keys while it shows: close the focused tab, reopen the last closed
// one, and scroll the Bible tab shown with the arrow keys when no control has the focus.

import { useEffect } from "react";
import { findPane } from "./layout";
import { panesOf, type WorkspaceLayout } from "./model";

export function useWorkspaceKeys({ active, latest, close, reopen, hosts }: {
  active: boolean;
  latest: { readonly current: WorkspaceLayout };
  close: (tabId: string) => void;
  reopen: () => void;
  hosts: ReadonlyMap<string, HTMLElement>;
}) {
  // Window keys while the workspace shows.
  useEffect(() => {
    if (!active) return;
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
  }, [active, close, reopen, hosts, latest]);
}
