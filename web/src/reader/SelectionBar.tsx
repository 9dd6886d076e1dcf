// The selection bar: while verses are selected, a panel above the bottom of the window with the
// passage, the highlight colours, copying and the verse actions the reader offers.

import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import Check from "lucide-react/icons/check";
import Copy from "lucide-react/icons/copy";
import RotateCw from "lucide-react/icons/rotate-cw";
import X from "lucide-react/icons/x";
import { toast } from "sonner";
import { errorText } from "../native/errors";
import { fill, useTranslation } from "../preferences/i18n";
import { ColorPicker } from "../reading-settings/ColorPicker";
import type { HighlightState } from "../stores/highlightStore";
import { referenceLine, versesCopyText, type SelectedVerse } from "./verseActions";
import { verseLabelList } from "./verseLabels";

/** The optional verse actions of the reader; an action without a callback is not offered. */
export interface VerseActionCallbacks {
  onShareVerses?: (verses: SelectedVerse[]) => void;
  onAddNote?: (verses: SelectedVerse[]) => void;
  onInsertVerses?: (verses: SelectedVerse[]) => Promise<void> | void;
  quoteIntoOpenNote?: boolean;
  onBookmark?: (verses: SelectedVerse[]) => void;
  onListenVerses?: (verses: SelectedVerse[]) => void;
  /** Whether "Listen from verse" is offered for this verse (its chapter has a recording to play). */
  listenOffered?: (verse: SelectedVerse) => boolean;
  onStudyVerse?: (verse: SelectedVerse, tool: StudyTool) => void;
  /** The study tools this build offers (all of them when absent). */
  studyToolsOffered?: readonly StudyTool[];
}

/** Whether "Listen from verse" is offered on this verse. */
export const listensFrom = (actions: VerseActionCallbacks, verse: SelectedVerse | undefined): boolean =>
  !!actions.onListenVerses && !!verse && (actions.listenOffered?.(verse) ?? true);

/** The study tools of the verse actions, in their menu order. */
export function offeredStudyTools(offered: readonly StudyTool[] | undefined): ReadonlyArray<{ tool: StudyTool; label: string }> {
  return offered ? studyTools.filter(({ tool }) => offered.includes(tool)) : studyTools;
}

export type StudyTool = "references" | "strongs" | "commentaries" | "compare";
export const studyTools: ReadonlyArray<{ tool: StudyTool; label: string }> = [
  { tool: "references", label: "Cross-references" },
  { tool: "strongs", label: "Strong’s" },
  { tool: "commentaries", label: "Commentaries" },
  { tool: "compare", label: "Compare versions" },
];

/** The colour every verse shares, else null; and whether any of them has one. */
export function sharedColor(verses: readonly SelectedVerse[], colorOf: (label: string) => string | undefined): { current: string | null; any: boolean } {
  const colors = verses.map((verse) => colorOf(verse.verse));
  const any = colors.some(Boolean);
  const first = colors[0];
  return { current: first && colors.every((color) => color === first) ? first : null, any };
}

export async function copyVerses(verses: readonly SelectedVerse[], t: (text: string) => string): Promise<boolean> {
  const reference = `${verses[0].bookName} ${verses[0].chapter}:${verseLabelList(verses.map((verse) => verse.verse))}`;
  try {
    await navigator.clipboard.writeText(versesCopyText(verses));
    toast.success(t("Copied"), { id: `copy:${reference}`, description: `${reference} · ${verses[0].abbreviation}`, duration: 5_000 });
    return true;
  } catch {
    return false;
  }
}

const BAR_GAP = 12;

interface Props extends VerseActionCallbacks {
  verses: SelectedVerse[];
  highlights: HighlightState;
  colorOf: (label: string) => string | undefined;
  anchor: RefObject<HTMLElement | null>;
  /** Given the bar's element, for the reader's floating controls that keep clear of it. */
  barRef?: RefObject<HTMLElement | null>;
  /** The reader's scrolling box: it leaves room below the text for the bar while it is open. */
  scroller?: RefObject<HTMLElement | null>;
  onApplyColor: (color: string | null) => Promise<void>;
  onRetryHighlights: () => void;
  onClear: () => void;
  /** Runs an action with the verses and empties the selection. */
  onAction: (run: () => void) => void;
}

export function SelectionBar(props: Props) {
  const { t } = useTranslation();
  const { verses, highlights } = props;
  const [copied, setCopied] = useState(false);
  const [failure, setFailure] = useState("");
  const [frame, setFrame] = useState<{ left: number; width: number; bottom: number } | null>(null);

  // Centred on the text view, at most 420 px wide and kept clear of the window edges; above what
  // lies below the reader's scrolling box (the media player, the bottom navigation).
  const { scroller } = props;
  useLayoutEffect(() => {
    const measure = () => {
      const element = props.anchor.current;
      if (!element) return;
      const rect = element.getBoundingClientRect();
      const width = Math.min(420, window.innerWidth - 32, rect.width + 32);
      const half = width / 2 + 16;
      const centre = Math.min(Math.max(rect.left + rect.width / 2, half), window.innerWidth - half);
      const below = scroller?.current ? Math.max(0, window.innerHeight - scroller.current.getBoundingClientRect().bottom) : 0;
      setFrame({ left: centre, width, bottom: Math.round(below) + 16 });
    };
    measure();
    const observer = new ResizeObserver(measure);
    if (props.anchor.current) observer.observe(props.anchor.current);
    window.addEventListener("resize", measure);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", measure);
    };
  }, [props.anchor, scroller]);

  useEffect(() => {
    setCopied(false);
    setFailure("");
  }, [verses]);

  // The bar floats over the bottom of the text: the scrolling box gets that much room below its
  // end, so the last verses can be scrolled clear of it, and a verse just selected under the bar
  // is brought up above it.
  const ownBar = useRef<HTMLElement>(null);
  const bar = props.barRef ?? ownBar;
  useLayoutEffect(() => {
    const box = scroller?.current;
    const element = bar.current;
    if (!box || !element) return;
    const room = () => {
      box.style.paddingBottom = `${Math.ceil(element.getBoundingClientRect().height) + 2 * BAR_GAP}px`;
    };
    room();
    const observer = new ResizeObserver(room);
    observer.observe(element);
    return () => {
      observer.disconnect();
      box.style.paddingBottom = "";
    };
  }, [scroller, bar]);
  useLayoutEffect(() => {
    const box = scroller?.current;
    const element = bar.current;
    const selected = props.anchor.current?.querySelectorAll("[data-selected]");
    if (!box || !element || !selected?.length) return;
    const last = selected[selected.length - 1].getBoundingClientRect();
    const top = element.getBoundingClientRect().top - BAR_GAP;
    if (last.bottom > top) box.scrollBy({ top: Math.min(last.bottom - top, Math.max(0, last.top - box.getBoundingClientRect().top - BAR_GAP)) });
  }, [verses, scroller, props.anchor, bar]);

  const { current, any } = sharedColor(verses, props.colorOf);
  const unavailable = highlights.loading || !!highlights.error || highlights.saving;
  const label = verses.length === 1 ? "{count} verse selected" : "{count} verses selected";
  const reference = `${verses[0].bookName} ${verses[0].chapter}:${verseLabelList(verses.map((verse) => verse.verse))}`;
  const apply = async (color: string | null) => {
    setFailure("");
    try {
      await props.onApplyColor(color);
    } catch (error) {
      setFailure(`${t("Could not save highlights.")} ${t(errorText(error))}`);
    }
  };
  const action = "flex h-8 items-center gap-1.5 rounded-lg px-2.5 text-sm hover:bg-accent disabled:opacity-50";
  const run = (callback: ((verses: SelectedVerse[]) => unknown) | undefined) => () => props.onAction(() => void callback?.(verses));

  return (
    <section
      ref={bar}
      role="region"
      aria-label={t("Verse selection")}
      data-selection-bar=""
      className="fixed z-30 flex -translate-x-1/2 flex-col gap-3 rounded-2xl border border-border bg-popover p-3 text-popover-foreground shadow-2xl"
      style={frame ? { left: frame.left, width: frame.width, bottom: frame.bottom } : { left: "50%", width: 420, bottom: 16 }}
      onPointerDown={(event) => event.stopPropagation()}
    >
      <header className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <p className="truncate font-semibold">
            {reference} <span className="text-xs font-normal text-muted-foreground">{verses[0].abbreviation}</span>
          </p>
          <p className="text-xs text-muted-foreground">{fill(t(label), { count: verses.length })}</p>
        </div>
        <button type="button" className="grid h-7 w-7 place-items-center rounded-lg hover:bg-accent" aria-label={t("Clear verse selection")} title={t("Clear verse selection")} onClick={props.onClear}>
          <X className="h-4 w-4" />
        </button>
      </header>
      {highlights.loading && <p className="text-xs text-muted-foreground">{t("Loading highlights…")}</p>}
      {highlights.error && !highlights.loading && (
        <p className="flex items-center gap-2 text-xs">
          <span className="flex-1">{t("Highlights could not be loaded.")}</span>
          <button type="button" className="flex items-center gap-1 rounded-md border border-border px-2 py-1" onClick={props.onRetryHighlights}>
            <RotateCw className="h-3 w-3" aria-hidden />
            {t("Retry")}
          </button>
        </p>
      )}
      <div className="flex items-start gap-2">
        <div className="flex-1">
          <ColorPicker current={current} disabled={unavailable} onApply={(token) => void apply(token)} />
        </div>
        {any && (
          <button type="button" className={`${action} border border-border`} disabled={unavailable} onClick={() => void apply(null)}>
            {t(verses.length === 1 ? "Remove highlight" : "Remove highlights")}
          </button>
        )}
      </div>
      {failure && (
        <p role="alert" className="rounded-lg bg-red-500/10 px-2 py-1 text-xs text-red-700 dark:text-red-300">
          {failure}
        </p>
      )}
      <div className="flex flex-wrap gap-1">
        <button
          type="button"
          className={action}
          onClick={async () => {
            if (await copyVerses(verses, t)) setCopied(true);
            else setFailure(t("Could not copy. You can still select the verse text and copy it normally."));
          }}
        >
          {copied ? <Check className="h-4 w-4" aria-hidden /> : <Copy className="h-4 w-4" aria-hidden />}
          {t(copied ? "Copied" : "Copy")}
        </button>
        {props.onShareVerses && <button type="button" className={action} data-selection-action="share" onClick={run(props.onShareVerses)}>{t("Share verses")}</button>}
        {props.onAddNote && <button type="button" className={action} disabled={highlights.saving} onClick={run(props.onAddNote)}>{t("Add note")}</button>}
        {props.onInsertVerses && (
          <button
            type="button"
            className={action}
            disabled={highlights.saving}
            onClick={async () => {
              try {
                await props.onInsertVerses!(verses);
                props.onClear();
              } catch (error) {
                setFailure(t(errorText(error)));
              }
            }}
          >
            {t(props.quoteIntoOpenNote ? "Insert into note" : "Quote in new note")}
          </button>
        )}
        {props.onBookmark && <button type="button" className={action} data-selection-action="bookmark" onClick={run(props.onBookmark)}>{t("Bookmark passage")}</button>}
        {listensFrom(props, verses[0]) && <button type="button" className={action} onClick={run(() => props.onListenVerses!([verses[0]]))}>{t("Listen from verse")}</button>}
      </div>
      {props.onStudyVerse && (
        <div className="flex flex-wrap gap-1 border-t border-border pt-2">
          {offeredStudyTools(props.studyToolsOffered).map(({ tool, label: toolLabel }) => (
            <button key={tool} type="button" className={action} onClick={() => props.onAction(() => props.onStudyVerse!(verses[0], tool))}>
              {t(toolLabel)}
            </button>
          ))}
        </div>
      )}
      <span className="sr-only" aria-live="polite">
        {referenceLine(verses)}
      </span>
    </section>
  );
}
