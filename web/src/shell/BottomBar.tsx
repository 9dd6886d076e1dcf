// The mobile layout's bottom bar and its "More" drawer.

import { Dialog } from "@base-ui/react/dialog";
import BookOpen from "lucide-react/icons/book-open";
import Download from "lucide-react/icons/download";
import Ellipsis from "lucide-react/icons/ellipsis";
import HardDrive from "lucide-react/icons/hard-drive";
import NotebookPen from "lucide-react/icons/notebook-pen";
import Search from "lucide-react/icons/search";
import Settings from "lucide-react/icons/settings";
import { useTranslation } from "../preferences/i18n";
import { moreTiles, pageIcons } from "./navigation";
import { builtPages, type Page } from "../shared/pages";
import { useOpenerFocus } from "../shared/openerFocus";

export const BOTTOM_BAR_HEIGHT = 64;

interface Props {
  current: Page | null;
  searchOpen: boolean;
  moreOpen: boolean;
  onMoreOpenChange: (open: boolean) => void;
  onNavigate: (page: Page) => void;
  onSearch: () => void;
  onSettings: () => void;
  onDownloads?: () => void;
  onStorage?: () => void;
}

export function pressedItem(current: Page | null, searchOpen: boolean): "Read" | "Search" | "Notes" | "More" {
  if (searchOpen) return "Search";
  if (current === "Bible" || current === "Split view") return "Read";
  if (current === "Notes" || current === "Sermons") return "Notes";
  return "More";
}

export function BottomBar({ current, searchOpen, moreOpen, onMoreOpenChange, onNavigate, onSearch, onSettings, onDownloads, onStorage }: Props) {
  const { t } = useTranslation();
  const pressed = pressedItem(current, searchOpen);
  const items = [
    { name: "Read", icon: BookOpen, run: () => onNavigate("Bible") },
    { name: "Search", icon: Search, run: onSearch },
    { name: "Notes", icon: NotebookPen, run: () => onNavigate("Notes") },
    { name: "More", icon: Ellipsis, run: () => onMoreOpenChange(true) },
  ] as const;
  const finalFocus = useOpenerFocus(moreOpen);
  return (
    <>
      <nav aria-label={t("Main navigation")} data-bottom-bar="" className="flex shrink-0 border-t border-border bg-sidebar" style={{ height: BOTTOM_BAR_HEIGHT }}>
        {items.map(({ name, icon: Icon, run }) => (
          <button
            key={name}
            type="button"
            aria-pressed={pressed === name}
            onClick={run}
            className={`flex flex-1 flex-col items-center justify-center gap-1 text-xs ${pressed === name ? "text-primary" : "text-muted-foreground"}`}
          >
            <Icon className="h-5 w-5" aria-hidden />
            {t(name)}
          </button>
        ))}
      </nav>
      <Dialog.Root open={moreOpen} onOpenChange={onMoreOpenChange}>
        <Dialog.Portal>
          <Dialog.Backdrop className="fixed inset-0 bg-black/30" />
          <Dialog.Popup finalFocus={finalFocus} className="fixed inset-x-0 bottom-0 rounded-t-2xl border-t border-border bg-popover p-4 text-popover-foreground shadow-xl">
            <Dialog.Title className="font-display text-lg font-semibold">{t("More")}</Dialog.Title>
            <Dialog.Description className="mb-3 text-sm text-muted-foreground">{t("Your library and study tools")}</Dialog.Description>
            <div className="grid grid-cols-3 gap-2">
              {builtPages(moreTiles).map((page) => {
                const Icon = pageIcons[page];
                return (
                  <button
                    key={page}
                    type="button"
                    className="flex flex-col items-center gap-1 rounded-xl bg-muted p-3 text-xs"
                    onClick={() => {
                      onMoreOpenChange(false);
                      onNavigate(page);
                    }}
                  >
                    <Icon className="h-5 w-5" aria-hidden />
                    {t(page)}
                  </button>
                );
              })}
              <button
                type="button"
                className="flex flex-col items-center gap-1 rounded-xl bg-muted p-3 text-xs"
                onClick={() => {
                  onMoreOpenChange(false);
                  onSettings();
                }}
              >
                <Settings className="h-5 w-5" aria-hidden />
                {t("Settings")}
              </button>
              {onDownloads && (
                <button
                  type="button"
                  className="flex flex-col items-center gap-1 rounded-xl bg-muted p-3 text-xs"
                  onClick={() => {
                    onMoreOpenChange(false);
                    onDownloads();
                  }}
                >
                  <Download className="h-5 w-5" aria-hidden />
                  {t("Downloads")}
                </button>
              )}
              {onStorage && (
                <button
                  type="button"
                  className="flex flex-col items-center gap-1 rounded-xl bg-muted p-3 text-xs"
                  data-more-action="storage"
                  onClick={() => {
                    onMoreOpenChange(false);
                    onStorage();
                  }}
                >
                  <HardDrive className="h-5 w-5" aria-hidden />
                  {t("Storage")}
                </button>
              )}
            </div>
            <Dialog.Close className="mt-4 h-10 w-full rounded-xl bg-primary text-sm font-medium text-primary-foreground">{t("Done")}</Dialog.Close>
          </Dialog.Popup>
        </Dialog.Portal>
      </Dialog.Root>
    </>
  );
}
