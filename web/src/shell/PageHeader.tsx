// The page header: sidebar trigger, the page title (or the page's own controls) and the actions
// that belong to the current page.

import ArrowLeft from "lucide-react/icons/arrow-left";
import Columns2 from "lucide-react/icons/columns-2";
import Maximize from "lucide-react/icons/maximize";
import Minimize from "lucide-react/icons/minimize";
import PanelLeft from "lucide-react/icons/panel-left";
import X from "lucide-react/icons/x";
import { isAndroid } from "../native/bridge";
import { useTranslation } from "../preferences/i18n";
import { isBuilt, pageTitle, type Page } from "../shared/pages";

interface Props {
  page: Page | null;
  showSidebarTrigger: boolean;
  fullScreen: boolean;
  onToggleSidebar: () => void;
  onBack: () => void;
  onOpenSplit: () => void;
  onCloseSplit: () => void;
  onToggleFullScreen: () => void;
  /** Receives the element the Bible page draws its passage selectors and reading settings into. */
  readerSlot?: (element: HTMLDivElement | null) => void;
  /** Receives the element a page draws its own header actions into. */
  actionsSlot?: (element: HTMLDivElement | null) => void;
}

export function PageHeader({ page, showSidebarTrigger, fullScreen, onToggleSidebar, onBack, onOpenSplit, onCloseSplit, onToggleFullScreen, readerSlot, actionsSlot }: Props) {
  const { t } = useTranslation();
  const icon = "grid h-8 w-8 place-items-center rounded-lg text-muted-foreground hover:bg-accent hover:text-foreground";
  const fullScreenPage = page === "Bible" || page === "Split view";
  return (
    <div className="flex h-12 shrink-0 items-center gap-2 px-3">
      {showSidebarTrigger && (
        <button type="button" className={icon} onClick={onToggleSidebar} aria-label={t("Toggle sidebar")} title={t("Toggle sidebar")}>
          <PanelLeft className="h-4 w-4" />
        </button>
      )}
      {isAndroid() && (
        <button type="button" className={icon} onClick={onBack} aria-label={t("Back")}>
          <ArrowLeft className="h-4 w-4" />
        </button>
      )}
      {page === "Bible" && readerSlot ? (
        <div ref={readerSlot} className="flex min-w-0 flex-1 items-center gap-2" data-reader-header="" />
      ) : (
        <h1 className="min-w-0 flex-1 truncate font-display text-lg font-semibold tracking-tight">{page ? t(pageTitle(page)) : ""}</h1>
      )}
      {page !== "Bible" && actionsSlot && <div ref={actionsSlot} className="flex shrink-0 items-center gap-2" data-page-actions="" />}
      {page !== "Split view" && isBuilt("Split view") && (
        <button type="button" className={icon} onClick={onOpenSplit} aria-label={t("Open split view")} title={t("Open split view")}>
          <Columns2 className="h-4 w-4" />
        </button>
      )}
      {fullScreenPage && (
        <button
          type="button"
          className={icon}
          onClick={onToggleFullScreen}
          aria-label={t(fullScreen ? "Exit full screen" : "Enter full screen")}
          title={t(fullScreen ? "Exit full screen" : "Enter full screen")}
        >
          {fullScreen ? <Minimize className="h-4 w-4" /> : <Maximize className="h-4 w-4" />}
        </button>
      )}
      {page === "Split view" && (
        <button type="button" className={icon} onClick={onCloseSplit} aria-label={t("Close split view")} title={t("Close split view")}>
          <X className="h-4 w-4" />
        </button>
      )}
    </div>
  );
}
