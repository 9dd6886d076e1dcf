// The PDF viewer's highlights: the stored list of one PDF (reloaded when any window changes
// it), the rectangles drawn over a page, the action bar for a selection or a clicked highlight
// (colours, "Highlight", "Remove highlight", "Copy", "Quote in note") and the current page's
// list.

import { useCallback, useEffect, useState, type CSSProperties } from "react";
import { notify } from "../shared/notifications";
import { useTranslation } from "../preferences/i18n";
import { cssColor, palette, resolve, subscribePalette } from "../reading-settings/palette";
import {
  applyHighlight,
  cutSelection,
  DEFAULT_HIGHLIGHT,
  HIGHLIGHTS_EVENT,
  loadHighlights,
  saveHighlights,
  selectionOverlaps,
  type PdfHighlight,
  type PdfSelection,
} from "./pdfHighlights";

const SAVE_FAILED = "The PDF highlights could not be saved.";

/** The stored highlights under `key` and a writer that stores the whole list. */
export function usePdfHighlights(key: string | null) {
  const [list, setList] = useState<PdfHighlight[]>(() => (key ? loadHighlights(key) : []));
  useEffect(() => {
    if (!key) return setList([]);
    setList(loadHighlights(key));
    const reload = () => setList(loadHighlights(key));
    const onStorage = (event: StorageEvent) => (event.key === key || event.key === null) && reload();
    const onLocal = (event: Event) => (event as CustomEvent<string>).detail === key && reload();
    window.addEventListener("storage", onStorage);
    window.addEventListener(HIGHLIGHTS_EVENT, onLocal);
    return () => {
      window.removeEventListener("storage", onStorage);
      window.removeEventListener(HIGHLIGHTS_EVENT, onLocal);
    };
  }, [key]);
  const save = useCallback(
    (next: PdfHighlight[]) => {
      if (!key || !saveHighlights(key, next)) {
        notify.error(SAVE_FAILED);
        return false;
      }
      setList(next);
      return true;
    },
    [key],
  );
  return { list, save };
}

function usePalette() {
  const [entries, setEntries] = useState(palette);
  useEffect(() => subscribePalette(() => setEntries(palette())), []);
  return entries;
}

/** The highlight rectangles of one page, under its text layer's selection. */
export function PdfHighlightRects({ list, page }: { list: PdfHighlight[]; page: number }) {
  return (
    <div className="pointer-events-none absolute inset-0" aria-hidden data-pdf-highlights={page}>
      {list.flatMap((highlight) =>
        highlight.pages
          .filter((part) => part.page === page)
          .flatMap((part) =>
            part.rects.map((rect, k) => (
              <div
                key={`${highlight.id}-${k}`}
                className="absolute mix-blend-multiply"
                data-pdf-highlight={highlight.id}
                style={{
                  left: `${rect.left * 100}%`,
                  top: `${rect.top * 100}%`,
                  width: `${rect.width * 100}%`,
                  height: `${rect.height * 100}%`,
                  background: cssColor(highlight.color) ?? undefined,
                }}
              />
            )),
          ),
      )}
    </div>
  );
}

interface BarProps {
  list: PdfHighlight[];
  save: (next: PdfHighlight[]) => boolean;
  /** The selection in the pages, or null. */
  selection: PdfSelection | null;
  /** The highlight picked by a click, when there is no selection. */
  picked: PdfHighlight | null;
  onPicked: (highlight: PdfHighlight | null) => void;
  /** Whether highlights are shown; highlighting shows them. */
  shown: boolean;
  onShow: () => void;
  onQuote?: () => void;
  style?: CSSProperties;
}

export function PdfSelectionBar({ list, save, selection, picked, onPicked, shown, onShow, onQuote, style }: BarProps) {
  const { t } = useTranslation();
  const colors = usePalette();
  const [last, setLast] = useState(DEFAULT_HIGHLIGHT);
  if (!selection && !picked) return null;

  const highlight = (color: string) => {
    if (!selection) return;
    if (save(applyHighlight(list, selection, color, crypto.randomUUID()))) {
      setLast(color);
      if (!shown) onShow();
    }
  };
  const recolor = (color: string) => {
    if (!picked) return;
    const next = list.map((entry) => (entry.id === picked.id ? { ...entry, color } : entry));
    if (save(next)) onPicked(next.find((entry) => entry.id === picked.id) ?? null);
  };
  const remove = () => {
    if (selection) save(cutSelection(list, selection));
    else if (picked && save(list.filter((entry) => entry.id !== picked.id))) onPicked(null);
  };
  const copy = () => {
    if (!selection) return;
    navigator.clipboard.writeText(selection.text).catch((error) => notify.error(String((error as Error)?.message ?? error)));
  };
  const current = selection ? null : picked?.color;
  const removable = selection ? selectionOverlaps(list, selection) : true;

  return (
    <div
      role="toolbar"
      aria-label={t("PDF text selection")}
      className="absolute z-20 flex flex-wrap items-center gap-1 rounded-lg border border-border bg-popover p-1 text-sm text-popover-foreground shadow-lg"
      style={style}
      // The bar's buttons must not take the selection away before they act on it.
      onMouseDown={(event) => event.preventDefault()}
      data-pdf-selection-bar
    >
      {colors.map((entry) => (
        <button
          key={entry.value}
          type="button"
          aria-label={t(entry.name)}
          aria-pressed={current === entry.value}
          className="grid size-6 place-items-center rounded-full border border-border text-xs"
          style={{ background: cssColor(entry.value) ?? undefined }}
          onClick={() => (selection ? highlight(entry.value) : recolor(entry.value))}
        >
          {current === entry.value ? "✓" : ""}
        </button>
      ))}
      {selection && (
        <button type="button" className="rounded px-2 hover:bg-accent" onClick={() => highlight(last)}>
          {t("Highlight")}
        </button>
      )}
      {removable && (
        <button type="button" className="rounded px-2 hover:bg-accent" onClick={remove}>
          {t("Remove highlight")}
        </button>
      )}
      {selection && (
        <button type="button" className="rounded px-2 hover:bg-accent" onClick={copy}>
          {t("Copy")}
        </button>
      )}
      {selection && onQuote && (
        <button type="button" className="rounded bg-primary px-2 text-primary-foreground" onClick={onQuote}>
          {t("Quote in note")}
        </button>
      )}
    </div>
  );
}

/** "Page highlights · {page}": the page's highlights, each recoloured or removed here. */
export function PdfPageHighlights({ list, save, page, onClose }: { list: PdfHighlight[]; save: (next: PdfHighlight[]) => boolean; page: number; onClose: () => void }) {
  const { t } = useTranslation();
  const colors = usePalette();
  const [editing, setEditing] = useState<string | null>(null);
  const onPage = list.filter((entry) => entry.pages.some((part) => part.page === page));
  return (
    <div role="dialog" aria-label={`${t("Page highlights")} · ${page}`} className="max-h-60 overflow-auto border-b border-border bg-muted/40 px-3 py-2 text-sm" data-pdf-page-highlights>
      <div className="mb-1 flex items-center gap-2 font-medium">
        {`${t("Page highlights")} · ${page}`}
        <button type="button" className="ml-auto underline" onClick={onClose}>
          {t("Close")}
        </button>
      </div>
      {onPage.length === 0 ? (
        <p>{t("This page has no highlights.")}</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {onPage.map((entry) => (
            <li key={entry.id} className="flex flex-wrap items-center gap-2">
              <span className="inline-block size-3 rounded-full" style={{ background: cssColor(entry.color) ?? undefined }} />
              <span className="font-medium">{t(resolve(entry.color)?.name ?? "")}</span>
              <span className="min-w-0 flex-1 truncate">{entry.text}</span>
              <button type="button" className="underline" aria-expanded={editing === entry.id} onClick={() => setEditing(editing === entry.id ? null : entry.id)}>
                {t("Edit highlight")}
              </button>
              <button type="button" className="underline" onClick={() => save(list.filter((other) => other.id !== entry.id))}>
                {t("Remove highlight")}
              </button>
              {editing === entry.id && (
                <span role="group" aria-label={t("Highlight color")} className="flex w-full gap-1">
                  {colors.map((color) => (
                    <button
                      key={color.value}
                      type="button"
                      aria-label={t(color.name)}
                      aria-pressed={entry.color === color.value}
                      className="grid size-6 place-items-center rounded-full border border-border text-xs"
                      style={{ background: cssColor(color.value) ?? undefined }}
                      onClick={() => {
                        if (save(list.map((other) => (other.id === entry.id ? { ...other, color: color.value } : other)))) setEditing(null);
                      }}
                    >
                      {entry.color === color.value ? "✓" : ""}
                    </button>
                  ))}
                </span>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
