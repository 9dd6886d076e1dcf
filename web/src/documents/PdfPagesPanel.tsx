// The PDF viewer's "Pages" panel: thumbnails three to a row (only the rows in view are drawn),
// opened at the current page's row, and, when the PDF has an outline, its bookmarks with a
// filter. Choosing a page or a bookmark goes there and closes the panel.

import { useEffect, useMemo, useRef, useState } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { fill, useTranslation } from "../preferences/i18n";
import { drawPageCanvas } from "./pdf";
import { destinationPage, filterBookmarks, MAX_INDENT, type Bookmark } from "./pdfOutline";

const PER_ROW = 3;
const ROW_HEIGHT = 142;

interface Props {
  pdf: PDFDocumentProxy;
  page: number;
  bookmarks: readonly Bookmark[];
  onGo: (page: number) => void;
  onClose: () => void;
}

function Thumbnail({ pdf, number }: { pdf: PDFDocumentProxy; number: number }) {
  const holder = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    let cancelled = false;
    let task: { cancel(): void } | null = null;
    void (async () => {
      try {
        const page = await pdf.getPage(number);
        if (cancelled || !holder.current) return;
        const base = page.getViewport({ scale: 1 });
        const viewport = page.getViewport({ scale: Math.min(92 / base.width, 106 / base.height) });
        const { canvas, task: render } = drawPageCanvas(page, viewport, 1.5);
        task = render;
        await render.promise;
        if (!cancelled) holder.current?.replaceChildren(canvas);
      } catch {
        // A thumbnail that cannot be drawn stays blank; the page itself shows the error.
      }
    })();
    return () => {
      cancelled = true;
      task?.cancel();
    };
  }, [pdf, number]);
  return <span ref={holder} className="flex h-[106px] w-[92px] items-center justify-center bg-white shadow-sm" />;
}

function Thumbnails({ pdf, page, onGo }: Pick<Props, "pdf" | "page" | "onGo">) {
  const { t } = useTranslation();
  const scroller = useRef<HTMLDivElement>(null);
  const rows = Math.ceil(pdf.numPages / PER_ROW);
  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 2,
    initialOffset: Math.floor((page - 1) / PER_ROW) * ROW_HEIGHT,
    initialRect: { width: 320, height: ROW_HEIGHT * 3 },
  });
  return (
    <div ref={scroller} className="overflow-auto" style={{ height: `min(${ROW_HEIGHT * 3}px, 45vh)` }} data-pdf-thumbnails>
      <div className="relative" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div key={row.key} className="absolute inset-x-0 top-0 flex justify-center gap-3 pt-1" style={{ height: ROW_HEIGHT, transform: `translateY(${row.start}px)` }}>
            {Array.from({ length: Math.min(PER_ROW, pdf.numPages - row.index * PER_ROW) }, (_, k) => {
              const number = row.index * PER_ROW + k + 1;
              return (
                <button
                  key={number}
                  type="button"
                  className={`flex flex-col items-center gap-1 rounded p-1 text-xs hover:bg-accent ${number === page ? "ring-2 ring-primary" : ""}`}
                  aria-current={number === page ? "page" : undefined}
                  onClick={() => onGo(number)}
                  data-pdf-thumbnail={number}
                >
                  <Thumbnail pdf={pdf} number={number} />
                  {fill(t("Page {n}"), { n: number })}
                </button>
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}

function Bookmarks({ pdf, bookmarks, onGo }: Pick<Props, "pdf" | "bookmarks" | "onGo">) {
  const { t } = useTranslation();
  const [filter, setFilter] = useState("");
  const [error, setError] = useState("");
  const shown = useMemo(() => filterBookmarks(bookmarks, filter), [bookmarks, filter]);
  const open = async (bookmark: Bookmark) => {
    setError("");
    const page = await destinationPage(pdf, bookmark.dest);
    if (page === null) setError(t("This bookmark has no readable destination."));
    else onGo(page);
  };
  return (
    <div className="flex flex-col gap-1" data-pdf-bookmarks>
      <input
        type="search"
        aria-label={t("Filter PDF contents")}
        placeholder={t("Filter PDF contents")}
        className="rounded border border-border bg-background px-2 py-1"
        value={filter}
        onChange={(event) => setFilter(event.target.value)}
      />
      {error && <p role="alert" className="text-destructive">{error}</p>}
      {shown.length === 0 ? (
        <p className="text-muted-foreground">{t("No matching bookmarks.")}</p>
      ) : (
        <ul className="max-h-96 overflow-auto">
          {shown.map((bookmark, index) => {
            const title = bookmark.title || t("Untitled bookmark");
            const indent = { paddingLeft: `${0.5 + Math.min(bookmark.depth, MAX_INDENT) * 0.75}rem` };
            return (
              <li key={index}>
                {bookmark.dest === null ? (
                  <span className="block py-1 text-muted-foreground" style={indent}>
                    {title}
                  </span>
                ) : (
                  <button type="button" className="block w-full rounded py-1 pr-2 text-left hover:bg-accent" style={indent} onClick={() => void open(bookmark)} data-pdf-bookmark>
                    {title}
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

export function PdfPagesPanel({ pdf, page, bookmarks, onGo, onClose }: Props) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<"thumbnails" | "bookmarks">("thumbnails");
  const tabClass = (active: boolean) => `rounded px-2 ${active ? "bg-accent font-medium" : ""}`;
  return (
    <div
      role="dialog"
      aria-label={t("Pages")}
      className="border-b border-border bg-muted/40 px-3 py-2 text-sm"
      onKeyDown={(event) => event.key === "Escape" && onClose()}
      data-pdf-pages-panel
    >
      <div className="mb-2 flex items-center gap-2">
        <span className="font-medium">{t("Pages")}</span>
        <div role="tablist" className="flex gap-1">
          <button type="button" role="tab" aria-selected={tab === "thumbnails"} className={tabClass(tab === "thumbnails")} onClick={() => setTab("thumbnails")}>
            {t("Thumbnails")}
          </button>
          {bookmarks.length > 0 && (
            <button type="button" role="tab" aria-selected={tab === "bookmarks"} className={tabClass(tab === "bookmarks")} onClick={() => setTab("bookmarks")}>
              {t("Bookmarks")}
            </button>
          )}
        </div>
        <button type="button" className="ml-auto underline" onClick={onClose}>
          {t("Close")}
        </button>
      </div>
      {tab === "bookmarks" && bookmarks.length > 0 ? <Bookmarks pdf={pdf} bookmarks={bookmarks} onGo={onGo} /> : <Thumbnails pdf={pdf} page={page} onGo={onGo} />}
    </div>
  );
}
