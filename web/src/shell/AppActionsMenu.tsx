// The context menu "App actions" (right-click in the content; not in the mobile layout and not
// inside editable fields). The chosen action runs after the menu has closed.

import { useRef, useState, type ReactNode } from "react";
import { ContextMenu } from "@base-ui/react/context-menu";
import Check from "lucide-react/icons/check";
import ChevronRight from "lucide-react/icons/chevron-right";
import { useTranslation } from "../preferences/i18n";
import { paletteShortcut } from "./navigation";
import { builtPages, type Page } from "../shared/pages";
import { notify } from "../shared/notifications";

interface Props {
  children: ReactNode;
  enabled: boolean;
  current: Page | null;
  canCreateNote: boolean;
  sidebarShown: boolean;
  onSearch: (query: string) => void;
  onNewNote: () => void;
  onNavigate: (page: Page) => void;
  onToggleSidebar: () => void;
  onCommands: () => void;
  onReadingSettings: () => void;
  onSettings: () => void;
}

function insideEditable(target: EventTarget | null): boolean {
  const element = target instanceof Element ? target : null;
  return !!element?.closest("input, textarea, select, [contenteditable=''], [contenteditable='true']");
}

const goTo: Page[] = ["Home", "Bible", "Notes", "Bookmarks", "Highlights", "History", "Catalog"];

export function AppActionsMenu(props: Props) {
  const { t } = useTranslation();
  const [selection, setSelection] = useState("");
  const pending = useRef<(() => void) | null>(null);
  const later = (action: () => void) => () => {
    pending.current = action;
  };
  const item = "flex h-8 cursor-default items-center gap-2 rounded-md px-2 text-sm outline-none data-[highlighted]:bg-accent data-[disabled]:opacity-50";
  const popup = "min-w-56 rounded-xl border border-border bg-popover p-1 text-popover-foreground shadow-xl outline-none";
  const split = props.current === "Split view";
  const readingPage = props.current === "Bible" || split;

  return (
    <ContextMenu.Root
      disabled={!props.enabled}
      onOpenChange={(open) => {
        if (open) setSelection(window.getSelection()?.toString().trim() ?? "");
      }}
      onOpenChangeComplete={(open) => {
        if (open || !pending.current) return;
        const action = pending.current;
        pending.current = null;
        action();
      }}
    >
      <ContextMenu.Trigger
        className="flex min-h-0 flex-1 flex-col"
        onContextMenuCapture={(event) => {
          if (insideEditable(event.target)) event.stopPropagation();
        }}
      >
        {props.children}
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Positioner className="z-50">
          <ContextMenu.Popup className={popup} aria-label={t("App actions")}>
            {selection && (
              <ContextMenu.Item
                className={item}
                onClick={later(() => {
                  navigator.clipboard.writeText(selection).then(
                    () => notify.success("Copied"),
                    () => notify.error("Could not copy text."),
                  );
                })}
              >
                {t("Copy selected text")}
              </ContextMenu.Item>
            )}
            <ContextMenu.Item className={item} onClick={later(() => props.onSearch(selection))}>
              {t(selection ? "Search selected text" : "Search library")}
            </ContextMenu.Item>
            {props.canCreateNote && (
              <ContextMenu.Item className={item} onClick={later(props.onNewNote)}>
                {t("New note")}
              </ContextMenu.Item>
            )}
            <ContextMenu.Item className={item} onClick={later(() => props.onNavigate(split ? "Bible" : "Split view"))}>
              {t(split ? "Close split view" : "Open split view")}
            </ContextMenu.Item>
            <ContextMenu.SubmenuRoot>
              <ContextMenu.SubmenuTrigger className={item}>
                <span className="flex-1">{t("Go to")}</span>
                <ChevronRight className="h-4 w-4" aria-hidden />
              </ContextMenu.SubmenuTrigger>
              <ContextMenu.Portal>
                <ContextMenu.Positioner className="z-50">
                  <ContextMenu.Popup className={popup}>
                    {builtPages(goTo).map((page) => (
                      <ContextMenu.Item
                        key={page}
                        className={item}
                        disabled={page === props.current || (page === "Bible" && split)}
                        onClick={later(() => props.onNavigate(page))}
                      >
                        {t(page)}
                      </ContextMenu.Item>
                    ))}
                  </ContextMenu.Popup>
                </ContextMenu.Positioner>
              </ContextMenu.Portal>
            </ContextMenu.SubmenuRoot>
            <ContextMenu.CheckboxItem className={item} checked={props.sidebarShown} onCheckedChange={later(props.onToggleSidebar)}>
              <span className="flex w-4 justify-center">
                <ContextMenu.CheckboxItemIndicator>
                  <Check className="h-4 w-4" />
                </ContextMenu.CheckboxItemIndicator>
              </span>
              {t("Show sidebar")}
            </ContextMenu.CheckboxItem>
            <ContextMenu.Item className={item} onClick={later(props.onCommands)}>
              <span className="flex-1">{t("Commands")}</span>
              <kbd className="text-xs text-muted-foreground">{paletteShortcut()}</kbd>
            </ContextMenu.Item>
            {readingPage && (
              <ContextMenu.Item className={item} onClick={later(props.onReadingSettings)}>
                {t("Reading settings")}
              </ContextMenu.Item>
            )}
            <ContextMenu.Item className={item} onClick={later(props.onSettings)}>
              {t("Settings")}
            </ContextMenu.Item>
          </ContextMenu.Popup>
        </ContextMenu.Positioner>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}
