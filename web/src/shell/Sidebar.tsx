// The floating, collapsible sidebar of the desktop layout.

import Command from "lucide-react/icons/command";
import Download from "lucide-react/icons/download";
import HardDrive from "lucide-react/icons/hard-drive";
import LibraryBig from "lucide-react/icons/library-big";
import PanelLeft from "lucide-react/icons/panel-left";
import Search from "lucide-react/icons/search";
import Settings from "lucide-react/icons/settings";
import { useTranslation } from "../preferences/i18n";
import { documentsGroup, isActiveItem, mainGroup, pageIcons, paletteShortcut } from "./navigation";
import { builtPages, isBuilt, routeOf, type Page } from "../shared/pages";

interface Props {
  collapsed: boolean;
  current: Page | null;
  onNavigate: (page: Page) => void;
  onSearch: () => void;
  onSettings: () => void;
  /** Opens the study resources; the button shows only when given. */
  onResources?: () => void;
  /** Opens the Downloads drawer. */
  onDownloads: () => void;
  /** Opens the Storage drawer; the button shows only when given (inside the host). */
  onStorage?: () => void;
  onCommands: () => void;
  onToggle: () => void;
}

function Item({ page, collapsed, current, onNavigate }: { page: Page; collapsed: boolean; current: Page | null; onNavigate: (page: Page) => void }) {
  const { t } = useTranslation();
  const Icon = pageIcons[page];
  const active = isActiveItem(page, current);
  return (
    <li>
      <a
        href={`#${routeOf[page]}`}
        onClick={(event) => {
          event.preventDefault();
          onNavigate(page);
        }}
        aria-current={active ? "page" : undefined}
        title={collapsed ? t(page) : undefined}
        className={`flex h-8 items-center gap-3 rounded-lg px-2.5 text-sm transition-colors [@media(max-height:700px)]:h-7 ${
          active ? "bg-sidebar-accent font-medium text-sidebar-accent-foreground" : "text-sidebar-foreground/80 hover:bg-sidebar-accent/70"
        }`}
      >
        <Icon className="h-4 w-4 shrink-0" aria-hidden />
        {!collapsed && <span className="truncate">{t(page)}</span>}
      </a>
    </li>
  );
}

export function Sidebar({ collapsed, current, onNavigate, onSearch, onSettings, onResources, onDownloads, onStorage, onCommands, onToggle }: Props) {
  const { t } = useTranslation();
  // Rows are tighter and closer in a short window (800×600), so that every item stays above the fold.
  const footerButton = "flex h-9 w-full items-center gap-3 rounded-lg px-2.5 text-sm text-sidebar-foreground/80 hover:bg-sidebar-accent/70 [@media(max-height:700px)]:h-7";
  // The sidebar's shadow has no blur: a blurred shadow down the window's whole height is painted
  // again with every full-window repaint, and on a machine drawing in software that alone costs
  // tens of milliseconds each time a dialog or the palette opens over it.
  return (
    <nav
      aria-label={t("Main navigation")}
      className={`m-2 flex min-h-0 shrink-0 flex-col rounded-2xl border border-sidebar-border bg-sidebar p-2 shadow-[0_1px_0_0_rgb(0_0_0/0.06)] transition-[width] [@media(max-height:700px)]:py-1.5 ${
        collapsed ? "w-14" : "w-60"
      }`}
    >
      <div className="mb-2 flex items-center gap-1 [@media(max-height:700px)]:mb-1">
        <a
          href="#/home"
          aria-label={t("Eluvora home")}
          onClick={(event) => {
            event.preventDefault();
            onNavigate(isBuilt("Home") ? "Home" : "Bible");
          }}
          className="flex min-w-0 flex-1 items-center gap-2 rounded-lg px-1 py-1"
        >
          <img src="/app-icon.svg" alt="" className="h-7 w-7 shrink-0" />
          {!collapsed && <span className="font-display text-base font-semibold tracking-tight">Eluvora</span>}
        </a>
        {!collapsed && (
          <button type="button" onClick={onSearch} data-sidebar-action="search" className="grid h-8 w-8 place-items-center rounded-lg hover:bg-sidebar-accent" aria-label={t("Search")} title={t("Search")}>
            <Search className="h-4 w-4" />
          </button>
        )}
        {current === "Split view" && !collapsed && (
          <button type="button" onClick={onToggle} className="grid h-8 w-8 place-items-center rounded-lg hover:bg-sidebar-accent" aria-label={t("Toggle sidebar")}>
            <PanelLeft className="h-4 w-4" />
          </button>
        )}
      </div>
      <div className="-mx-1 flex min-h-0 flex-1 flex-col overflow-y-auto px-1 [scrollbar-width:thin]">
      <ul className="flex flex-col gap-0.5 [@media(max-height:700px)]:gap-0">
        {builtPages(mainGroup).map((page) => (
          <Item key={page} page={page} collapsed={collapsed} current={current} onNavigate={onNavigate} />
        ))}
      </ul>
      {!collapsed && <p className="mt-4 mb-1 px-2.5 text-xs [@media(max-height:700px)]:mt-1.5 font-medium uppercase tracking-wide text-muted-foreground">{t("Documents")}</p>}
      <ul className={`flex flex-col gap-0.5 [@media(max-height:700px)]:gap-0 ${collapsed ? "mt-4 [@media(max-height:700px)]:mt-2" : ""}`}>
        {builtPages(documentsGroup).map((page) => (
          <Item key={page} page={page} collapsed={collapsed} current={current} onNavigate={onNavigate} />
        ))}
      </ul>
      </div>
      <div className="mt-2 flex shrink-0 flex-col gap-0.5 border-t border-sidebar-border pt-2 [@media(max-height:700px)]:mt-1.5 [@media(max-height:700px)]:gap-0 [@media(max-height:700px)]:pt-1.5">
        {onResources && (
          <button type="button" className={footerButton} onClick={onResources} data-sidebar-action="resources" title={collapsed ? t("Study resources") : undefined}>
            <LibraryBig className="h-4 w-4 shrink-0" aria-hidden />
            {!collapsed && t("Study resources")}
          </button>
        )}
        <button type="button" className={footerButton} onClick={onDownloads} data-sidebar-action="downloads" title={collapsed ? t("Downloads") : undefined}>
          <Download className="h-4 w-4 shrink-0" aria-hidden />
          {!collapsed && t("Downloads")}
        </button>
        {onStorage && (
          <button type="button" className={footerButton} onClick={onStorage} data-sidebar-action="storage" title={collapsed ? t("Storage") : undefined}>
            <HardDrive className="h-4 w-4 shrink-0" aria-hidden />
            {!collapsed && t("Storage")}
          </button>
        )}
        <button type="button" className={footerButton} onClick={onSettings} data-sidebar-action="settings" title={collapsed ? t("Settings") : undefined}>
          <Settings className="h-4 w-4 shrink-0" aria-hidden />
          {!collapsed && t("Settings")}
        </button>
        <button type="button" className={footerButton} onClick={onCommands} data-sidebar-action="commands" title={collapsed ? t("Commands") : undefined}>
          <Command className="h-4 w-4 shrink-0" aria-hidden />
          {!collapsed && (
            <>
              <span className="flex-1 text-left">{t("Commands")}</span>
              <kbd className="rounded border border-border px-1.5 text-[0.7rem] text-muted-foreground">{paletteShortcut()}</kbd>
            </>
          )}
        </button>
      </div>
    </nav>
  );
}
