// The "Highlights" page: every highlighted verse across translations, newest first, with a
// search, colour and Bible filters. Opening a highlight hands its verse to the reader. Only the
// rows in view are rendered, and one edit popover serves every row.

import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Popover } from "@base-ui/react/popover";
import { useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";
import Highlighter from "lucide-react/icons/highlighter";
import RotateCw from "lucide-react/icons/rotate-cw";
import { isNative } from "../native/bridge";
import type { HighlightEntry } from "../native/types";
import { fill, formatCount, useTranslation } from "../preferences/i18n";
import { usePagePalette } from "../preferences/ThemeProvider";
import { highlightLook } from "../reading-settings/legibility";
import { cssColor, filterHighlights, highlightTextLengths, palette, resolve } from "../reading-settings/palette";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { useStore } from "../stores/store";
import { EditHighlightPopover } from "./EditHighlightPopover";
import { pageFrame, SavedHeader, SavedState, SearchField } from "../shared/SavedPage";

/** The colour filter's choices: the palette, then any other readable colour in the list, once each. */
export function colorChoices(list: readonly HighlightEntry[]): Array<{ value: string; name: string }> {
  const choices = palette().map((entry) => ({ value: entry.value, name: entry.name }));
  const seen = new Set(choices.map((choice) => choice.value));
  const tokens = new Set<string>();
  for (const entry of list) tokens.add(entry.color);
  for (const token of tokens) {
    const found = resolve(token);
    if (found && !seen.has(found.value)) {
      seen.add(found.value);
      choices.push({ value: found.value, name: found.name });
    }
  }
  return choices;
}

export interface BibleChoice {
  id: number;
  label: string;
}

/** The Bible filter's choices: one per translation in the list, and the chosen one even when its
 * last highlight is gone, sorted by label. */
export function bibleChoices(list: readonly HighlightEntry[], chosen: BibleChoice | null = null): BibleChoice[] {
  const byId = new Map<number, string>();
  for (const entry of list) if (!byId.has(entry.translationId)) byId.set(entry.translationId, `${entry.abbreviation} · ${entry.language}`);
  if (chosen && !byId.has(chosen.id)) byId.set(chosen.id, chosen.label);
  return [...byId].map(([id, label]) => ({ id, label })).sort((a, b) => a.label.localeCompare(b.label));
}

const reference = (entry: HighlightEntry) => `${entry.bookName} ${entry.chapter}:${entry.verse}`;

export function HighlightsScreen() {
  const { t, language } = useTranslation();
  const stores = useShellStores();
  const shell = useShell();
  const state = useStore(stores.highlights);
  // The start does not read the list; the first visit here may come before the shell asks.
  useEffect(() => stores.highlights.ensureLoaded(), [stores]);
  const [query, setQuery] = useState("");
  const [color, setColor] = useState<string>("all");
  const [bible, setBible] = useState<BibleChoice | null>(null);
  const [editor] = useState(() => Popover.createHandle<HighlightEntry>());
  const colors = useMemo(() => colorChoices(state.highlights), [state.highlights]);
  const bibles = useMemo(() => bibleChoices(state.highlights, bible), [state.highlights, bible]);
  const shown = useMemo(() => filterHighlights(state.highlights, query, color, bible?.id ?? null), [state.highlights, query, color, bible]);
  const filtered = query.trim() !== "" || color !== "all" || bible !== null;
  const total = state.highlights.length;
  const clearFilters = () => {
    setQuery("");
    setColor("all");
    setBible(null);
  };
  const { openPassage } = shell;
  const open = useCallback(
    (entry: HighlightEntry) => openPassage({ translationId: entry.translationId, bookCode: entry.bookCode, chapter: entry.chapter, verse: entry.verse }),
    [openPassage],
  );
  const select = "h-9 rounded-lg border border-border bg-background px-2 text-sm";

  return (
    <section className={pageFrame} data-highlights-page="">
      <SavedHeader icon={Highlighter} title={t("Highlights")} description={t("Verses to come back to, saved on this device.")} />
      {state.loading && total === 0 ? (
        <p className="text-sm text-muted-foreground">{t("Loading highlights…")}</p>
      ) : state.error ? (
        <div role="alert" className="flex items-center gap-3 rounded-xl border border-border bg-muted px-4 py-3 text-sm">
          <span className="flex-1">
            {t("Could not load highlights:")} {t(state.error)}
          </span>
          <button type="button" className="flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-primary-foreground" onClick={() => void stores.highlights.reload()}>
            <RotateCw className="h-3.5 w-3.5" aria-hidden />
            {t("Retry")}
          </button>
        </div>
      ) : total === 0 ? (
        <SavedState
          title="Keep a verse close"
          text={isNative() ? "Click a verse while reading and choose a highlight color. Your saved verses will appear here." : "Open the desktop app to highlight verses in your Bibles."}
          action="Open the Bible"
          onAction={() => shell.navigate("Bible")}
        />
      ) : (
        <>
          <div role="search" aria-label={t("Filter highlights")} className="flex flex-wrap items-center gap-2">
            <SearchField label={t("Search highlights")} placeholder={t("Search verse text or reference…")} clearLabel={t("Clear highlight search")} value={query} onChange={setQuery} />
            <select aria-label={t("Filter by color")} className={select} value={color} onChange={(event) => setColor(event.target.value)}>
              <option value="all">{t("All colors")}</option>
              {colors.map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {t(choice.name)}
                </option>
              ))}
            </select>
            <select
              aria-label={t("Filter by Bible")}
              className={select}
              value={bible?.id ?? ""}
              onChange={(event) => setBible(bibles.find((choice) => String(choice.id) === event.target.value) ?? null)}
            >
              <option value="">{t("All Bibles")}</option>
              {bibles.map((choice) => (
                <option key={choice.id} value={choice.id}>
                  {choice.label}
                </option>
              ))}
            </select>
            {filtered && (
              <button type="button" className="h-9 rounded-lg px-3 text-sm hover:bg-accent" onClick={clearFilters}>
                {t("Clear filters")}
              </button>
            )}
          </div>
          <p className="flex justify-between text-xs text-muted-foreground" data-highlights-count="">
            <span>{filtered ? fill(t("{k} of {n} saved verses"), { k: formatCount(shown.length, language), n: formatCount(total, language) }) : fill(t(total === 1 ? "{n} saved verse" : "{n} saved verses"), { n: formatCount(total, language) })}</span>
            <span>{t("Most recent first")}</span>
          </p>
          {shown.length === 0 ? (
            <SavedState title="No highlights match" text="Try another search, color, or Bible." action="Show all highlights" onAction={clearFilters} />
          ) : (
            <HighlightRows entries={shown} editor={editor} onOpen={open} />
          )}
        </>
      )}
      <EditHighlightPopover handle={editor} store={stores.highlights} />
    </section>
  );
}

// Until the list has been laid out (or where nothing lays it out) the page is taken as 800 px tall.
const assumedRect = { width: 640, height: 800 };

// A row's height without its verse text, and one line of that text (text-sm): the estimate of a row
// not yet drawn, from its text's length and the list's width. Drawn rows are measured, and a row
// whose estimate was right moves nothing below it.
const ROW_FRAME = 70;
const TEXT_LINE = 20;
const CHARACTER_WIDTH = 7.2;
const ROW_PADDING = 34;

/** A row's height before it is measured, from its verse text's length. */
function estimatedRowHeight(length: number, listWidth: number): number {
  const perLine = Math.max(10, Math.floor((listWidth - ROW_PADDING) / CHARACTER_WIDTH));
  return ROW_FRAME + TEXT_LINE * Math.max(1, Math.ceil(length / perLine));
}

// Each list the rows show gets a number of its own, and its rows' keys carry it: a new list (a
// keystroke, a change in the store) then never takes a height measured for another list's row at
// the same place.
const listNumbers = new WeakMap<readonly HighlightEntry[], number>();
let lastListNumber = 0;
function listNumber(list: readonly HighlightEntry[]): number {
  let number = listNumbers.get(list);
  if (number === undefined) {
    lastListNumber += 1;
    number = lastListNumber;
    listNumbers.set(list, number);
  }
  return number;
}
const KEYS_PER_LIST = 2 ** 32;

/** The page's size as its resize observer reports it after a layout, never read by forcing one. */
function observePageRect(instance: Virtualizer<HTMLElement, HTMLLIElement>, report: (rect: { width: number; height: number }) => void) {
  const element = instance.scrollElement;
  if (!element || typeof ResizeObserver === "undefined") return undefined;
  const observer = new ResizeObserver(([entry]) => {
    const { width, height } = entry.contentRect;
    report(height > 0 ? { width, height } : assumedRect);
  });
  observer.observe(element);
  return () => observer.disconnect();
}

/** Only the rows in view of the page's scroll (and a few around them) are in the page, so that a
 * library of a hundred thousand highlights opens, filters and scrolls as quickly as a short one.
 * Nothing here forces a layout: where the list sits in the page, the page's size and each drawn
 * row's height are read from resize observers, which report after the layout of the frame and
 * before it is painted; the virtual list then places its rows directly, in the same frame, and
 * renders again only when other rows come into view. */
function HighlightRows({ entries, editor, onOpen }: { entries: readonly HighlightEntry[]; editor: Popover.Handle<HighlightEntry>; onOpen: (entry: HighlightEntry) => void }) {
  const list = useRef<HTMLUListElement>(null);
  const [place, setPlace] = useState({ margin: 0, width: assumedRect.width });
  useLayoutEffect(() => {
    const element = list.current;
    const parent = element?.closest<HTMLElement>("[data-page-screen]") ?? null;
    if (!element || !parent || typeof ResizeObserver === "undefined") return;
    // The list starts below the header and filters, which wrap with the page's width.
    const observer = new ResizeObserver(() => {
      const box = element.getBoundingClientRect();
      const margin = box.top - parent.getBoundingClientRect().top + parent.scrollTop;
      const width = box.width || assumedRect.width;
      setPlace((current) => (current.margin === margin && current.width === width ? current : { margin, width }));
    });
    observer.observe(parent);
    if (element.parentElement) observer.observe(element.parentElement);
    return () => observer.disconnect();
  }, []);
  const { margin, width } = place;
  // Both stable while the list and the width stay: a new function would make the virtual list lay
  // out every row again. Laying out a long list asks for every row's estimate: the text lengths
  // the search index keeps are read then, in one array, rather than from each entry's object.
  const lengths = highlightTextLengths(entries);
  const estimateSize = useCallback(
    (index: number) => estimatedRowHeight(lengths ? lengths[index] : entries[index].text.length, width),
    [entries, lengths, width],
  );
  const base = listNumber(entries) * KEYS_PER_LIST;
  const getItemKey = useCallback((index: number) => base + index, [base]);
  const virtualizer = useVirtualizer<HTMLElement, HTMLLIElement>({
    count: entries.length,
    getScrollElement: () => list.current?.closest<HTMLElement>("[data-page-screen]") ?? null,
    estimateSize,
    getItemKey,
    overscan: 6,
    scrollMargin: margin,
    initialRect: assumedRect,
    observeElementRect: observePageRect,
    directDomUpdates: true,
    // A row just put in counts at its estimate (or the height it had before) until its resize
    // observer reports its drawn height.
    measureElement: (element, entry, instance) => {
      const box = entry?.borderBoxSize?.[0];
      if (box) return box.blockSize;
      const index = instance.indexFromElement(element);
      return instance.itemSizeCache.get(getItemKey(index)) ?? estimateSize(index);
    },
  });
  const { containerRef } = virtualizer;
  const listRef = useCallback(
    (node: HTMLUListElement | null) => {
      list.current = node;
      containerRef(node);
    },
    [containerRef],
  );
  return (
    <ul ref={listRef} className="relative" data-highlights-list="">
      {virtualizer.getVirtualItems().map((item) => (
        <li key={item.key} data-index={item.index} ref={virtualizer.measureElement} className="absolute inset-x-0 top-0 pb-2">
          <HighlightRow entry={entries[item.index]} editor={editor} onOpen={onOpen} />
        </li>
      ))}
    </ul>
  );
}

const HighlightRow = memo(function HighlightRow({ entry, editor, onOpen }: { entry: HighlightEntry; editor: Popover.Handle<HighlightEntry>; onOpen: (entry: HighlightEntry) => void }) {
  const { t } = useTranslation();
  const name = resolve(entry.color)?.name;
  const swatch = cssColor(entry.color);
  const page = usePagePalette();
  const look = page ? highlightLook(entry.color, page) : null;
  const direction = entry.direction === "rtl" ? "rtl" : "ltr";
  return (
    <div className="rounded-xl border border-border px-4 py-3" data-highlight-entry="">
      <div className="flex items-center gap-2 text-sm">
        {swatch && name && <span className="h-3 w-3 rounded-full border border-border" style={{ background: swatch }} role="img" aria-label={fill(t("{name} highlight"), { name: t(name) })} />}
        <button type="button" className="font-medium hover:underline" dir={direction} lang={entry.language} onClick={() => onOpen(entry)}>
          {reference(entry)}
        </button>
        <span className="text-xs text-muted-foreground">{entry.abbreviation}</span>
        <span className="flex-1" />
        <Popover.Trigger
          handle={editor}
          payload={entry}
          className="h-8 rounded-lg px-2 text-xs hover:bg-accent"
          aria-label={fill(t("Highlight {reference}, {colour}"), { reference: reference(entry), colour: name ? t(name) : entry.color })}
          data-edit-highlight=""
        >
          {t("Edit highlight")}
        </Popover.Trigger>
        <button type="button" className="h-8 rounded-lg px-2 text-xs hover:bg-accent" onClick={() => onOpen(entry)}>
          {t("Read chapter")}
        </button>
      </div>
      <p className="mt-1 text-sm" dir={direction} lang={entry.language}>
        <mark className="rounded-sm text-foreground" style={{ background: look?.background ?? swatch ?? "transparent", color: look?.color }}>
          {entry.text}
        </mark>
      </p>
    </div>
  );
});
