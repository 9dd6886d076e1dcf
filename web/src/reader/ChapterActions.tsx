// The reader's floating bottom controls: study mode, focus reading, find in chapter and the
// reading tools menu.

import { Menu } from "@base-ui/react/menu";
import Bookmark from "lucide-react/icons/bookmark";
import Ellipsis from "lucide-react/icons/ellipsis";
import GraduationCap from "lucide-react/icons/graduation-cap";
import Minimize2 from "lucide-react/icons/minimize-2";
import { useTranslation } from "../preferences/i18n";
import { Hint } from "../shared/Hint";

export interface ChapterActionsProps {
  studyMode: boolean;
  pane: boolean;
  chapterShown: boolean;
  focus: boolean;
  findToggle: React.RefObject<HTMLButtonElement | null>;
  /** The controls' box, which the reader lifts clear of the chapter's foot (Previous/Next and the attribution). */
  boxRef?: React.RefObject<HTMLDivElement | null>;
  canBack: boolean;
  canForward: boolean;
  /** "Go back" and "Go forward" are in the menu (reading mode, or the toolbar has no buttons for them). */
  historyInMenu: boolean;
  loading: boolean;
  onMode: () => void;
  onFind: () => void;
  onFocusChange?: (on: boolean) => void;
  onSettings: () => void;
  onStudyWorkspace?: () => void;
  onCatalog?: () => void;
  /** Opens the import dialog; the item is disabled without it (outside the desktop app). */
  onImport?: () => void;
  onStep: (delta: -1 | 1) => void;
  onBookmarkChapter?: () => void;
  /** "Strong’s": the word study of the chapter, where word study is offered. */
  onStrongs?: () => void;
}

/** The reader's bottom controls: study mode, focus reading and the reading tools menu. */
export function ChapterActions(props: ChapterActionsProps) {
  const { t } = useTranslation();
  const item = "flex h-8 cursor-default items-center gap-2 rounded-md px-2 text-sm outline-none data-[highlighted]:bg-accent data-[disabled]:opacity-50";
  const button = "flex h-9 min-w-9 items-center justify-center gap-1.5 rounded-full px-2 text-sm text-muted-foreground hover:bg-accent hover:text-foreground";
  return (
    <div role="group" aria-label={t("Chapter actions")} data-chapter-actions="" className="pointer-events-none absolute right-4 bottom-4 z-20 flex justify-end">
      <div ref={props.boxRef} className="pointer-events-auto flex items-center gap-1 rounded-full border border-border bg-popover p-1 shadow-lg">
        {!props.pane && (
          <Hint text={props.studyMode ? t("Switch to Reading mode") : t("Switch to Study mode")}>
            <button type="button" className={`${button} aria-pressed:bg-primary aria-pressed:text-primary-foreground aria-pressed:hover:bg-primary aria-pressed:hover:text-primary-foreground`} aria-pressed={props.studyMode} aria-label={t("Study mode")} onClick={props.onMode} data-study-mode="">
              <GraduationCap className="h-4 w-4" aria-hidden />
              <span className="whitespace-nowrap">{t("Study mode")}</span>
            </button>
          </Hint>
        )}
        {props.focus && props.onFocusChange && (
          <Hint text={t("Exit focus reading (Esc)")}>
            <button type="button" className={button} onClick={() => props.onFocusChange!(false)}>
              <Minimize2 className="h-4 w-4" aria-hidden />
              {t("Exit focus reading")}
            </button>
          </Hint>
        )}
        {props.onBookmarkChapter && (
          <Hint text={t("Bookmark chapter")}>
            <button type="button" className={button} aria-label={t("Bookmark chapter")} disabled={!props.chapterShown} onClick={props.onBookmarkChapter} data-bookmark-chapter="">
              <Bookmark className="h-4 w-4" aria-hidden />
            </button>
          </Hint>
        )}
        <button ref={props.findToggle} type="button" tabIndex={-1} className="sr-only" onClick={props.onFind} disabled={!props.chapterShown}>
          {t("Find in chapter")}
        </button>
        <Menu.Root>
          <Hint text={t("Reading tools")}>
            <Menu.Trigger className={button} aria-label={t("Reading tools")}>
              <Ellipsis className="h-4 w-4" aria-hidden />
            </Menu.Trigger>
          </Hint>
          <Menu.Portal>
            <Menu.Positioner side="top" align="end" sideOffset={6} className="z-50">
              <Menu.Popup className="min-w-52 rounded-xl border border-border bg-popover p-1 text-popover-foreground shadow-xl outline-none">
                {props.onStrongs && (
                  <Menu.Item className={item} disabled={!props.chapterShown} onClick={props.onStrongs}>
                    {t("Strong’s")}
                  </Menu.Item>
                )}
                <Menu.Item className={item} disabled={!props.chapterShown} onClick={props.onFind}>
                  {t("Find in chapter")}
                </Menu.Item>
                {props.onBookmarkChapter && (
                  <Menu.Item className={item} disabled={!props.chapterShown} onClick={props.onBookmarkChapter}>
                    {t("Bookmark chapter")}
                  </Menu.Item>
                )}
                {!props.pane && props.onFocusChange && (
                  <Menu.Item className={item} onClick={() => props.onFocusChange!(!props.focus)}>
                    {t(props.focus ? "Exit focus reading" : "Focus reading")}
                  </Menu.Item>
                )}
                <Menu.Item className={item} onClick={props.onSettings}>
                  {t("Reading settings")}
                </Menu.Item>
                {props.onStudyWorkspace && (
                  <Menu.Item className={item} onClick={props.onStudyWorkspace}>
                    {t("Open study workspace")}
                  </Menu.Item>
                )}
                <Menu.Separator className="my-1 h-px bg-border" />
                {props.historyInMenu && (
                  <>
                    <Menu.Item className={item} disabled={props.loading || !props.canBack} onClick={() => props.onStep(-1)}>
                      {t("Go back")}
                    </Menu.Item>
                    <Menu.Item className={item} disabled={props.loading || !props.canForward} onClick={() => props.onStep(1)}>
                      {t("Go forward")}
                    </Menu.Item>
                  </>
                )}
                {props.onCatalog && (
                  <Menu.Item className={item} onClick={props.onCatalog}>
                    {t("Browse Bibles")}
                  </Menu.Item>
                )}
                <Menu.Item className={item} disabled={!props.onImport || props.loading} onClick={props.onImport}>
                  {t("Import Bible")}
                </Menu.Item>
              </Menu.Popup>
            </Menu.Positioner>
          </Menu.Portal>
        </Menu.Root>
      </div>
    </div>
  );
}

