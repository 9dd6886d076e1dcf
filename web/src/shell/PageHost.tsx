// The shell's page host: the current page's screen, with every page shown before kept mounted.

import { memo, useState } from "react";
import { EmptyPage } from "./EmptyPage";
import { type Page } from "../shared/pages";
import { screens, StudyBackupControls } from "./routes";

// The pages that carry the study backup controls: in the page header on Notes and Sermons, as a
// bar above the page elsewhere.
const studyBackup: Partial<Record<Page, "header" | "bar">> = { Notes: "header", Sermons: "header", Plans: "bar", Bookmarks: "bar", Daily: "bar" };

function BackupControls({ page, active }: { page: Page; active: boolean }) {
  const form = studyBackup[page];
  if (form === "header") return <StudyBackupControls form="header" active={active} />;
  if (form !== "bar") return null;
  return (
    <div className="mx-auto w-full max-w-4xl px-6 pt-6">
      <StudyBackupControls form="bar" />
    </div>
  );
}

// One kept page. A change of the shell around it (a dialog or the palette opening, another page
// shown) renders it again only when its `active` changes: a screen follows its own stores and
// contexts, so rendering every kept page with each shell update would only repeat their work.
const PageScreen = memo(function PageScreen({ page, active }: { page: Page; active: boolean }) {
  const Screen = screens[page];
  return (
    <div className={`flex min-h-0 flex-1 flex-col overflow-auto ${active ? "" : "invisible absolute inset-0"}`} data-page-screen={page} aria-hidden={!active || undefined} inert={!active}>
      {Screen && <BackupControls page={page} active={active} />}
      {Screen ? <Screen active={active} /> : <EmptyPage page={page} />}
    </div>
  );
});

// Pages stay mounted once shown, hidden while another is current, so that each keeps its
// history, scroll and fields; a screen learns whether it is the current one from `active`.
export const PageHost = memo(function PageHost({ page }: { page: Page | null }) {
  const [mounted, setMounted] = useState<readonly Page[]>(() => (page ? [page] : []));
  // A page shown for the first time joins the kept pages in this same render (React renders the
  // host again at once, before its children), not in an effect after the commit, which would
  // render the host and its pages a second time.
  if (page && !mounted.includes(page)) setMounted([...mounted, page]);
  // A hidden page keeps its layout (invisible, not display: none) so that its scroll positions
  // are still there when it is shown again.
  return (
    <div className="relative flex min-h-0 flex-1 flex-col" data-page={page ?? ""}>
      {(page && !mounted.includes(page) ? [...mounted, page] : mounted).map((shownPage) => (
        <PageScreen key={shownPage} page={shownPage} active={shownPage === page} />
      ))}
    </div>
  );
});
