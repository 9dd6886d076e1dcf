// The reader's sticky top toolbar: back and forward (in study mode), the translation, book and
// chapter selectors, the reading settings, and the find bar while it is open.

import { forwardRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import ArrowLeft from "lucide-react/icons/arrow-left";
import ArrowRight from "lucide-react/icons/arrow-right";
import type { Translation } from "../native/types";
import { useTranslation } from "../preferences/i18n";
import { HeaderSelectors } from "../pickers/HeaderSelectors";
import { ReaderSelectors } from "../pickers/ReaderSelectors";
import { ReadingSettingsPopover } from "../reading-settings/ReadingSettingsPopover";
import { ChapterFindBar } from "./FindBar";
import type { useFindInChapter } from "./useFindInChapter";
import type { ReaderPosition } from "../pickers/visitHistory";
import type { ChapterVerses } from "../pickers/useTypedPassage";

export interface ReaderToolbarProps {
  studyMode: boolean;
  disabled: boolean;
  canBack: boolean;
  canForward: boolean;
  onStep: (delta: -1 | 1) => void;
  translations: readonly Translation[];
  translation: Translation | null;
  position: ReaderPosition | null;
  /** A passage chosen; `through` is the last verse of a typed range inside its chapter. */
  onPassage: (position: ReaderPosition, through?: string | null) => void;
  chapterVerses: ChapterVerses;
  settingsOpen: boolean;
  onSettingsOpenChange: (open: boolean) => void;
  onAllSettings: () => void;
  find: Pick<ReturnType<typeof useFindInChapter>, "store">;
  /** Chapter actions shown before the reading settings ("Listen"). */
  actions?: ReactNode;
  /** The page header draws the selectors: given, the controls go into this element (none while
   * it is null) and the toolbar keeps only the find bar. */
  header?: HTMLElement | null;
  onCatalog?: () => void;
}

export const ReaderToolbar = forwardRef<HTMLDivElement, ReaderToolbarProps>(function ReaderToolbar(props, ref) {
  const { t } = useTranslation();
  const { find } = props;
  const iconButton = "grid h-8 w-8 place-items-center rounded-lg text-muted-foreground hover:bg-accent hover:text-foreground disabled:opacity-40";
  const settings = <ReadingSettingsPopover open={props.settingsOpen} onOpenChange={props.onSettingsOpenChange} onAllSettings={props.onAllSettings} />;
  const inHeader = props.header !== undefined;
  return (
    <div ref={ref} className="sticky top-0 z-20 bg-background" data-reader-toolbar="">
      {inHeader &&
        props.header &&
        createPortal(
          <>
            <HeaderSelectors translations={props.translations} position={props.position} loading={props.disabled} onPassage={props.onPassage} onCatalog={props.onCatalog} chapterVerses={props.chapterVerses} />
            <span className="flex-1" />
            {props.actions}
            {settings}
          </>,
          props.header,
        )}
      {!inHeader && (
      // One line: the selectors give up width (the book's name is cut short) before anything wraps,
      // so a pane's text starts at the same height however narrow the pane is. The end padding keeps
      // the last control clear of the scrollbar, which takes presses near the pane's edge.
      <div className="flex min-w-0 flex-nowrap items-center gap-2 py-2 ps-3 pe-6">
        {props.studyMode && (
          <div className="flex shrink-0 items-center" role="group" aria-label={t("Reader navigation")}>
            <button type="button" className={iconButton} aria-label={t("Go back")} title={t("Go back")} disabled={props.disabled || !props.canBack} onClick={() => props.onStep(-1)}>
              <ArrowLeft className="h-4 w-4" />
            </button>
            <button type="button" className={iconButton} aria-label={t("Go forward")} title={t("Go forward")} disabled={props.disabled || !props.canForward} onClick={() => props.onStep(1)}>
              <ArrowRight className="h-4 w-4" />
            </button>
          </div>
        )}
        {props.translation && props.position ? (
          <ReaderSelectors translations={props.translations} translation={props.translation} position={props.position} disabled={props.disabled} onPassage={props.onPassage} />
        ) : (
          <span className="text-sm text-muted-foreground">{t("Your offline library")}</span>
        )}
        <span className="flex-1" />
        {props.actions}
        {settings}
      </div>
      )}
      <ChapterFindBar store={find.store} />
    </div>
  );
});
