// What other screens ask of the tab workspace while it shows: a passage to read (a search hit, the
// command menu, the audio player), a PDF citation followed from outside, and a verse's study tool
// asked for from the Bible page.

import { useEffect } from "react";
import type { ResourceLocation } from "../documents/resourceSelection";
import type { Translation } from "../native/types";
import type { ReaderPosition } from "../pickers/visitHistory";
import { subscribeStudyRequests, takeStudyRequest } from "../shared/studyRequest";
import { focusBible, openItem, revealAudioBible, TAB_LIMIT_MESSAGE, tabCount } from "./layout";
import { MAX_TABS, readItemPosition, type ItemPosition, type WorkspaceItem, type WorkspaceLayout } from "./model";
import type { LayoutChange } from "./useTabHosts";
import { offerWorkspaceControl } from "./workspaceControl";

export function useWorkspaceRequests({ active, latest, change, translations, paneSize, onMessage, revealOutside }: {
  active: boolean;
  latest: { readonly current: WorkspaceLayout };
  change: LayoutChange;
  translations: readonly Translation[];
  paneSize: (paneId: string) => { width: number; height: number };
  onMessage: (text: string) => void;
  revealOutside: { readonly current: (location: ResourceLocation) => void };
}) {
  // Passages asked for from outside (a search hit, the command menu, the audio player) land in a
  // Bible tab while the workspace shows; a workspace with no room says so and keeps its tabs.
  useEffect(() => {
    if (!active) return;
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
      // A PDF citation followed from outside the workspace (a note on the Notes page or in the
      // shell's editor) opens as a citation of the focused pane: a resource tab at its page.
      revealResource: (location) => revealOutside.current(location),
    });
  }, [active, change, translations, onMessage, latest, revealOutside]);

  // A verse's study tool asked for from the Bible page: the focused Bible tab moves to the verse's
  // chapter (or one opens at it) and the tool opens in a study tab beside it.
  useEffect(() => {
    if (!active) return;
    const take = () => {
      const request = takeStudyRequest();
      const position = request && readItemPosition(request.position);
      if (!request || !position) return;
      const before = latest.current;
      const next = change((current) => {
        const read = focusBible(current, position, translations);
        const item: WorkspaceItem = { kind: "study", position, tool: request.tool };
        return openItem(read, { item, title: "Passage study", beside: true, paneId: read.focusedPane, size: paneSize(read.focusedPane) });
      });
      if (next !== before && tabCount(next) > tabCount(before)) onMessage("");
      else if (tabCount(before) >= MAX_TABS) onMessage(TAB_LIMIT_MESSAGE);
    };
    // A request that brought the workspace into view waits two frames: until then the panes
    // show the sizes of the hidden page (and the splits whether they stood side by side), and a
    // placement made from those could squeeze a third pane into a stacked layout.
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(take);
    });
    const unsubscribe = subscribeStudyRequests(take);
    return () => {
      cancelAnimationFrame(frame);
      unsubscribe();
    };
  }, [active, change, translations, paneSize, onMessage, latest]);
}
