// A PDF citation pressed anywhere in the main window (in a note) opens its PDF at the cited page.

import { useEffect } from "react";
import { isAndroid, isNative } from "../native/bridge";
import { citedLocation, citationOf } from "../documents/pdfCitation";
import type { ResourceLocation } from "../documents/resourceSelection";
import { notify } from "../shared/notifications";
import type { Page } from "../shared/pages";
import { whenWorkspaceShows, workspaceControl } from "../workspaces/workspaceControl";

export function usePdfCitationClicks(
  shownPage: { readonly current: Page | null },
  showPage: { readonly current: (target: Page) => void },
  setResourceLocation: (location: ResourceLocation) => void,
  setResourcesOpen: (open: boolean) => void,
) {
  // A PDF citation in a note opens its PDF at the cited page in the study resources.
  useEffect(() => {
    if (!isNative()) return;
    let revision = 0;
    const onClick = (event: MouseEvent) => {
      const element = event.target instanceof Element ? event.target.closest("[data-pdf-citation]") : null;
      const citation = element && citationOf(element);
      if (!citation) return;
      event.preventDefault();
      citedLocation(citation, ++revision).then(
        (location) => {
          // The split view shows it: in a resource tab of the tab workspace, in the resources
          // view of the two-pane split. The phone opens the resources dialog instead.
          const workspace = shownPage.current === "Split view" ? workspaceControl() : null;
          if (workspace?.revealResource) return workspace.revealResource(location);
          if (!isAndroid()) {
            whenWorkspaceShows((control) => control.revealResource?.(location));
            return showPage.current("Split view");
          }
          setResourceLocation(location);
          setResourcesOpen(true);
        },
        (error: unknown) => notify.error(error instanceof Error ? error.message : String(error)),
      );
    };
    document.addEventListener("click", onClick);
    return () => document.removeEventListener("click", onClick);
  }, [shownPage, showPage, setResourceLocation, setResourcesOpen]);
}
