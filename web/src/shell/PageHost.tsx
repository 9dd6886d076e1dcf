// The shell's page host: the current page's screen, with every page shown before kept mounted.

import { useEffect, useState } from "react";
import { EmptyPage } from "./EmptyPage";
import { type Page } from "../shared/pages";
import { screens } from "./routes";

// Pages stay mounted once shown, hidden while another is current, so that each keeps its
// history, scroll and fields; a screen learns whether it is the current one from `active`.
export function PageHost({ page }: { page: Page | null }) {
  const [mounted, setMounted] = useState<readonly Page[]>([]);
  useEffect(() => {
    if (page && !mounted.includes(page)) setMounted((value) => [...value, page]);
  }, [page, mounted]);
  // A hidden page keeps its layout (invisible, not display: none) so that its scroll positions
  // are still there when it is shown again.
  return (
    <div className="relative flex min-h-0 flex-1 flex-col" data-page={page ?? ""}>
      {(page && !mounted.includes(page) ? [...mounted, page] : mounted).map((shownPage) => {
        const Screen = screens[shownPage];
        const active = shownPage === page;
        return (
          <div key={shownPage} className={`flex min-h-0 flex-1 flex-col overflow-auto ${active ? "" : "invisible absolute inset-0"}`} data-page-screen={shownPage} aria-hidden={!active || undefined} inert={!active}>
            {Screen ? <Screen active={active} /> : <EmptyPage page={shownPage} />}
          </div>
        );
      })}
    </div>
  );
}
