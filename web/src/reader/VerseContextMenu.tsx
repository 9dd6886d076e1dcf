// The context menu of a verse (right click on verse text): copying, highlight colours, the verse
// actions the reader offers, find and reading settings. Actions other than copying and
// highlighting run after the menu has finished closing.

import { useRef } from "react";
import { Menu } from "@base-ui/react/menu";
import Check from "lucide-react/icons/check";
import ChevronRight from "lucide-react/icons/chevron-right";
import { toast } from "sonner";
import { errorText } from "../native/errors";
import { useTranslation } from "../preferences/i18n";
import { usePalette } from "../reading-settings/ColorPicker";
import { cssColor } from "../reading-settings/palette";
import type { HighlightState } from "../stores/highlightStore";
import { copyVerses, listensFrom, offeredStudyTools, sharedColor, type VerseActionCallbacks } from "./SelectionBar";
import type { SelectedVerse } from "./verseActions";
import { referenceLine } from "./verseActions";
import { verseLabelList } from "./verseLabels";

export interface VerseMenuTarget {
  x: number;
  y: number;
  verses: SelectedVerse[];
}

interface Props extends VerseActionCallbacks {
  target: VerseMenuTarget | null;
  highlights: HighlightState;
  colorOf: (label: string) => string | undefined;
  onClose: () => void;
  /** Saves a colour (null clears); answers false when the store refused. */
  onApplyColor: (verses: SelectedVerse[], color: string | null) => Promise<boolean>;
  /** Find and reading settings belong to a chapter view; menus elsewhere leave them out. */
  onFind?: () => void;
  onSettings?: () => void;
  /** Empties the verse selection after an action. */
  onDone: () => void;
}

const apple = typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform);

export function VerseContextMenu(props: Props) {
  const { t } = useTranslation();
  const entries = usePalette();
  const pending = useRef<(() => void) | null>(null);
  const target = props.target;
  const verses = target?.verses ?? [];
  const { current, any } = sharedColor(verses, props.colorOf);
  const blocked = props.highlights.loading || !!props.highlights.error || props.highlights.saving;
  const later = (action: () => void) => () => {
    pending.current = () => {
      action();
      props.onDone();
    };
  };
  const item = "flex h-8 cursor-default items-center gap-2 rounded-md px-2 text-sm outline-none select-none data-[highlighted]:bg-accent data-[disabled]:opacity-50";
  // A menu taller than the room beside its verse scrolls inside the window.
  const popup = "max-h-[var(--available-height)] min-w-56 overflow-y-auto rounded-xl border border-border bg-popover p-1 text-popover-foreground shadow-xl outline-none";
  const reference = verses.length ? `${verses[0].bookName} ${verses[0].chapter}:${verseLabelList(verses.map((verse) => verse.verse))}` : "";

  const copy = async (text: string) => {
    try {
      await navigator.clipboard.writeText(text);
      toast.success(t("Copied"), { description: reference, duration: 5_000 });
    } catch {
      toast.error(t("Could not copy text."), { duration: 10_000 });
    }
    props.onDone();
  };
  const highlight = async (color: string | null) => {
    try {
      if (!(await props.onApplyColor(verses, color))) toast.error(t("Could not save highlights."), { duration: 10_000 });
      else props.onDone();
    } catch (error) {
      toast.error(t("Could not save highlights."), { description: t(errorText(error)), duration: 10_000 });
    }
  };
  const anchor = target
    ? { getBoundingClientRect: () => DOMRect.fromRect({ x: target.x, y: target.y, width: 0, height: 0 }) }
    : null;

  return (
    <Menu.Root
      open={target !== null}
      onOpenChange={(open) => !open && props.onClose()}
      onOpenChangeComplete={(open) => {
        if (open || !pending.current) return;
        const action = pending.current;
        pending.current = null;
        action();
      }}
    >
      <Menu.Portal>
        <Menu.Positioner anchor={anchor} side="bottom" align="start" sideOffset={2} className="z-50">
          <Menu.Popup className={popup} data-verse-menu="">
            <Menu.Group>
              <Menu.GroupLabel className="px-2 py-1.5 text-xs font-semibold text-muted-foreground">
                {reference} <span className="font-normal">{verses[0]?.abbreviation}</span>
              </Menu.GroupLabel>
              <Menu.Item className={item} onClick={() => void copyVerses(verses, t).then((ok) => (ok ? props.onDone() : toast.error(t("Could not copy text."), { duration: 10_000 })))}>
                {t("Copy verses")}
              </Menu.Item>
              <Menu.Item className={item} onClick={() => void copy(referenceLine(verses))}>
                {t("Copy reference")}
              </Menu.Item>
            </Menu.Group>
            {props.onStudyVerse && (
              <>
                <Menu.Separator className="my-1 h-px bg-border" />
                {offeredStudyTools(props.studyToolsOffered).map(({ tool, label }) => (
                  <Menu.Item key={tool} className={item} onClick={later(() => props.onStudyVerse!(verses[0], tool))}>
                    {t(label)}
                  </Menu.Item>
                ))}
              </>
            )}
            <Menu.Separator className="my-1 h-px bg-border" />
            <Menu.SubmenuRoot>
              <Menu.SubmenuTrigger className={item} disabled={blocked}>
                <span className="flex-1">{t("Highlight")}</span>
                <ChevronRight className="h-4 w-4" aria-hidden />
              </Menu.SubmenuTrigger>
              <Menu.Portal>
                <Menu.Positioner className="z-50" sideOffset={4}>
                  <Menu.Popup className={popup} data-verse-menu="">
                    <Menu.Group>
                      <Menu.GroupLabel className="px-2 py-1.5 text-xs font-semibold text-muted-foreground">{t("Highlight color")}</Menu.GroupLabel>
                      {entries.map((entry) => (
                        <Menu.Item key={entry.value} className={item} disabled={blocked} onClick={() => void highlight(entry.value)}>
                          <span className="h-4 w-4 rounded-full border border-border" style={{ background: cssColor(entry.value) ?? undefined }} aria-hidden />
                          <span className="flex-1">{t(entry.name)}</span>
                          {entry.value === current && <Check className="h-4 w-4" aria-hidden />}
                        </Menu.Item>
                      ))}
                      {any && (
                        <Menu.Item className={item} disabled={blocked} onClick={() => void highlight(null)}>
                          {t("Remove highlight")}
                        </Menu.Item>
                      )}
                    </Menu.Group>
                  </Menu.Popup>
                </Menu.Positioner>
              </Menu.Portal>
            </Menu.SubmenuRoot>
            {(props.onAddNote || props.onInsertVerses || props.onBookmark) && <Menu.Separator className="my-1 h-px bg-border" />}
            {props.onAddNote && (
              <Menu.Item className={item} disabled={props.highlights.saving} onClick={later(() => props.onAddNote!(verses))}>
                {t("Add note")}
              </Menu.Item>
            )}
            {props.onInsertVerses && (
              <Menu.Item className={item} disabled={props.highlights.saving} onClick={later(() => void props.onInsertVerses!(verses))}>
                {t(props.quoteIntoOpenNote ? "Insert into note" : "Quote in new note")}
              </Menu.Item>
            )}
            {props.onBookmark && (
              <Menu.Item className={item} onClick={later(() => props.onBookmark!(verses))}>
                {t("Bookmark passage")}
              </Menu.Item>
            )}
            {(props.onShareVerses || listensFrom(props, verses[0])) && <Menu.Separator className="my-1 h-px bg-border" />}
            {props.onShareVerses && (
              <Menu.Item className={item} onClick={later(() => props.onShareVerses!(verses))}>
                {t("Share verses")}
              </Menu.Item>
            )}
            {listensFrom(props, verses[0]) && (
              <Menu.Item className={item} onClick={later(() => props.onListenVerses!([verses[0]]))}>
                {t("Listen from verse")}
              </Menu.Item>
            )}
            {(props.onFind || props.onSettings) && <Menu.Separator className="my-1 h-px bg-border" />}
            {props.onFind && (
              <Menu.Item className={item} onClick={later(props.onFind)}>
                <span className="flex-1">{t("Find in chapter")}</span>
                <kbd className="text-xs text-muted-foreground">{apple ? "⌘F" : "Ctrl F"}</kbd>
              </Menu.Item>
            )}
            {props.onSettings && (
              <Menu.Item className={item} onClick={later(props.onSettings)}>
                {t("Reading settings")}
              </Menu.Item>
            )}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}

/** The verses a right click acts on: the text selection's verses when it covers the clicked one,
 * else the whole selection when the clicked verse is selected, else the clicked verse alone. */
export function contextMenuLabels(clicked: string, selection: ReadonlySet<string>, textSelectionLabels: readonly string[]): string[] {
  if (textSelectionLabels.includes(clicked)) return [...textSelectionLabels];
  if (selection.has(clicked)) return [...selection];
  return [clicked];
}

