// The PDF viewer: pages drawn by pdf.js only when near the view (or one page at a time), each
// with its text layer for selection and the marks of "Find in PDF"; a page indicator, the pages
// panel (thumbnails and bookmarks), zoom by buttons, Ctrl/Command wheel and pinch, text
// extraction (with recognition of scanned pages, which can be cancelled), highlights of
// selected text kept per PDF, and quoting the selected text into a note with its PDF citation.
// The toolbar (PdfToolbar), each page (PdfPage), the find panel (PdfFindPanel), the selection
// (usePdfSelection) and the zoom and swipe gestures (usePdfGestures) have their own files.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { useTranslation } from "../preferences/i18n";
import { base64ToBytes } from "./base64";
import { loadPdf, type PdfLoadingTask } from "./pdf";
import { findAreaOf, isFindKey, keyInFindArea, refocusField } from "./findScope";
import { findInPdf, MAX_QUERY, type FindStatus } from "./pdfFind";
import { arrowStep } from "./pdfGestures";
import { flattenOutline, type Bookmark } from "./pdfOutline";
import { PdfPagesPanel } from "./PdfPagesPanel";
import { PdfFindPanel } from "./PdfFindPanel";
import { PageTexts } from "./pdfTexts";
import { PdfPage, pageText } from "./PdfPage";
import { PdfToolbar } from "./PdfToolbar";
import { usePdfGestures } from "./usePdfGestures";
import { usePdfSelection } from "./usePdfSelection";
import { usePdfViewerStyles } from "./viewerStyles";
import { PdfPageHighlights, PdfSelectionBar, usePdfHighlights } from "./PdfHighlightTools";
import { highlightAt, highlightsKey, type PdfHighlight } from "./pdfHighlights";
import { looksScanned, RecognitionAborted, recognizeCanvas, type Recognition } from "./recognition";

export interface PdfQuotation {
  title: string;
  firstPage: number;
  lastPage: number;
  top: number;
  text: string;
  sha256: string;
}

interface Props {
  data: string;
  title: string;
  /** Whether the viewer is the one the user is reading (its keyboard shortcuts apply). */
  active?: boolean;
  /** A place to show, e.g. a citation's: `top` is a fraction of the page; each revision is
   * applied once, when its page has been drawn. */
  target?: { page: number; top: number; revision: number; find?: string } | null;
  onQuote?: (quotation: PdfQuotation) => void;
  /** Told of the place the user scrolls to, in the terms a target takes: the page, and the
   * fraction of it at the line a target is put on. */
  onPlace?: (page: number, top: number) => void;
}

async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", bytes as BufferSource);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

export function PdfViewer({ data, title, onQuote, active = true, target = null, onPlace }: Props) {
  usePdfViewerStyles();
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const single = preferences.pdfNavigation === "single";
  const bytes = useMemo(() => base64ToBytes(data), [data]);
  const [pdf, setPdf] = useState<PDFDocumentProxy | null>(null);
  const [ratio, setRatio] = useState(1.3);
  const [error, setError] = useState<string | null>(null);
  const [zoom, setZoom] = useState(1);
  const [page, setPage] = useState(1);
  const [viewerWidth, setViewerWidth] = useState(800);
  const [extract, setExtract] = useState<{ page: number; busy: string | null; text: string | null; error: string | null } | null>(null);
  const [recognized, setRecognized] = useState<Record<number, Recognition>>({});
  const [picked, setPicked] = useState<PdfHighlight | null>(null);
  const [pageHighlightsOpen, setPageHighlightsOpen] = useState(false);
  const [, setScrollTick] = useState(0);
  const frame = useRef<HTMLDivElement>(null);
  const pressedAt = useRef<{ x: number; y: number } | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const abort = useRef<AbortController | null>(null);
  const selection = usePdfSelection(active, scroller, () => setPicked(null));
  const [finding, setFinding] = useState(false);
  const [query, setQuery] = useState("");
  const [found, setFound] = useState<FindStatus | null>(null);
  const [findError, setFindError] = useState("");
  const viewerRoot = useRef<HTMLDivElement>(null);
  const findField = useRef<HTMLInputElement>(null);
  const reportingFrom = useRef(0);
  // Where the viewer itself last scrolled to: the scroll events of its own moves (a page chosen,
  // a find mark shown, a citation) never change the page reported; a person's scroll does.
  const ownScroll = useRef<number | null>(null);
  const [pendingGo, setPendingGo] = useState<{ page: number; serial: number } | null>(null);
  const appliedTarget = useRef<number | null>(null);
  // A target with find text (a search hit) opens the find panel on it, once per revision.
  const foundTarget = useRef<number | null>(null);
  useEffect(() => {
    if (!target?.find || foundTarget.current === target.revision) return;
    foundTarget.current = target.revision;
    setQuery(target.find.slice(0, MAX_QUERY));
    setFinding(true);
  }, [target]);
  const digest = useRef<Promise<string> | null>(null);
  const [bookmarks, setBookmarks] = useState<Bookmark[]>([]);
  const [pagesOpen, setPagesOpen] = useState(false);
  const [mark, setMark] = useState("");
  const [reveal, setReveal] = useState<{ page: number; serial: number } | null>(null);
  const zoomRef = useRef(zoom);
  zoomRef.current = zoom;
  const pageRef = useRef(page);
  pageRef.current = page;
  const scrollFraction = useRef(0);
  const highlightKey = pdf ? highlightsKey(pdf.fingerprints ?? [], title) : null;
  const { list: highlights, save: saveHighlights } = usePdfHighlights(highlightKey);
  const showHighlights = preferences.showPdfHighlights;

  useEffect(() => {
    let task: PdfLoadingTask | null = loadPdf(bytes.slice());
    let cancelled = false;
    task.promise.then(
      async (loaded) => {
        if (cancelled) return;
        const first = await loaded.getPage(1);
        const box = first.getViewport({ scale: 1 });
        if (cancelled) return;
        setRatio(box.height / box.width || 1.3);
        setPdf(loaded);
        // The pages show at once; the bookmarks follow when the outline has been read.
        const outline = await loaded.getOutline().then(flattenOutline, () => []);
        if (!cancelled) setBookmarks(outline);
      },
      (reason) => {
        if (!cancelled) setError(String(reason?.message ?? reason));
        void task?.destroy();
        task = null;
      },
    );
    return () => {
      cancelled = true;
      abort.current?.abort();
      void task?.destroy();
    };
  }, [bytes]);

  // The width is read before the pages first show, so that no page starts drawing at a width
  // the viewer does not have; the observer follows later changes.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    if (element.clientWidth > 0) setViewerWidth(element.clientWidth);
    const observer = new ResizeObserver(() => setViewerWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [pdf]);

  const width = Math.round(Math.min(1024, viewerWidth - 24) * zoom);
  // The page the document opens at draws without waiting a frame for its place to be seen.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const openedAt = useMemo(() => pageRef.current, [pdf]);

  const onScroll = () => {
    if (selection || picked) setScrollTick((tick) => tick + 1);
    const root = scroller.current;
    if (root && root.scrollHeight > 0) scrollFraction.current = root.scrollTop / root.scrollHeight;
    if (!root || single || performance.now() < reportingFrom.current) return;
    if (ownScroll.current !== null && Math.abs(root.scrollTop - ownScroll.current) < 1) return;
    ownScroll.current = null;
    const probe = root.getBoundingClientRect().top + 16;
    const pages = Array.from(root.querySelectorAll<HTMLElement>("[data-pdf-page]"));
    const atEnd = root.scrollTop + root.clientHeight >= root.scrollHeight - 2;
    const found = atEnd ? pages[pages.length - 1] : pages.find((element) => element.getBoundingClientRect().bottom > probe);
    if (found) setPage(Number(found.dataset.pdfPage));
    if (onPlace) {
      const line = root.getBoundingClientRect().top + Math.min(64, root.clientHeight / 5);
      const at = pages.find((element) => element.getBoundingClientRect().bottom > line) ?? pages[pages.length - 1];
      const box = at?.getBoundingClientRect();
      if (at && box && box.height > 0) onPlace(Number(at.dataset.pdfPage), Math.min(1, Math.max(0, (line - box.top) / box.height)));
    }
  };

  /** Scrolls the page to the top of the view; the page reported is that one, not the pages the
   * scroll passes on its way. */
  const scrollOwn = useCallback((root: HTMLElement, top: number) => {
    reportingFrom.current = performance.now() + 180;
    root.scrollTop = top;
    ownScroll.current = root.scrollTop;
  }, []);
  const goToPage = (number: number) => {
    const root = scroller.current;
    if (single) {
      setPage(number);
      if (root) scrollOwn(root, 0);
      return;
    }
    const element = root?.querySelector<HTMLElement>(`[data-pdf-page="${number}"]`);
    if (!root || !element) return;
    scrollOwn(root, root.scrollTop + element.getBoundingClientRect().top - root.getBoundingClientRect().top);
    setPage(number);
  };
  // A find hit moves once the find panel has gone, so that the scroll is measured in the view
  // as it then stands.
  useLayoutEffect(() => {
    if (pendingGo) goToPage(pendingGo.page);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pendingGo]);

  // A target waits for its page to be drawn (its canvas sets the page's real height), then puts
  // the point at `top` of the page a little below the top of the view.
  useEffect(() => {
    const root = scroller.current;
    if (!pdf || !root || !target || appliedTarget.current === target.revision) return;
    const number = Math.min(Math.max(1, Math.round(target.page)), pdf.numPages);
    let frame = 0;
    const place = () => {
      const element = root.querySelector<HTMLElement>(`[data-pdf-page="${number}"]`);
      if (!element) {
        // In single-page mode the page is in the view only once it is the current one.
        if (single) {
          setPage(number);
          frame = requestAnimationFrame(place);
        }
        return;
      }
      if (!element.querySelector("canvas")) {
        goToPage(number);
        frame = requestAnimationFrame(place);
        return;
      }
      appliedTarget.current = target.revision;
      const box = element.getBoundingClientRect();
      const margin = Math.min(64, root.clientHeight / 5);
      scrollOwn(root, root.scrollTop + box.top + Math.min(1, Math.max(0, target.top)) * box.height - root.getBoundingClientRect().top - margin);
      setPage(number);
    };
    place();
    return () => cancelAnimationFrame(frame);
    // goToPage and single are read as they are when the target comes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pdf, target]);

  // Back in continuous scrolling, the view goes to the page read in single-page mode.
  const wasSingle = useRef(single);
  useEffect(() => {
    if (wasSingle.current === single) return;
    wasSingle.current = single;
    if (single) return;
    const frame = requestAnimationFrame(() => goToPage(pageRef.current));
    return () => cancelAnimationFrame(frame);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [single]);

  // A zoom keeps the same place of the document in the view.
  useLayoutEffect(() => {
    const root = scroller.current;
    if (root && !single) root.scrollTop = scrollFraction.current * root.scrollHeight;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [zoom]);

  usePdfGestures(pdf, single, { scroller, zoomRef, reportingFrom, setZoom, setPage });

  /** Puts a find mark a third of the way down the view. The same function for every render, so
   * that the pages (which skip renders whose props are unchanged) are not drawn anew for it. */
  const revealMark = useCallback((element: HTMLElement) => {
    const root = scroller.current;
    if (!root) return;
    scrollOwn(root, root.scrollTop + element.getBoundingClientRect().top - root.getBoundingClientRect().top - root.clientHeight / 3);
  }, [scrollOwn]);

  // The pages' text, read once per document and kept, and read ahead in pdf.js's worker from the
  // moment the find panel opens, so that a query searches text already in hand.
  const texts = useMemo(() => (pdf ? new PageTexts(pdf.numPages, (number) => pdf.getPage(number).then(pageText)) : null), [pdf]);
  useEffect(() => {
    if (!finding || !texts) return;
    texts.readAhead();
    return () => texts.stopReading();
  }, [finding, texts]);

  // The search runs while the find panel is open, again for each query; a new query stops the
  // last one's search, whose pages read so far stay kept.
  useEffect(() => {
    if (!finding || !pdf || !texts) return;
    const controller = new AbortController();
    setFindError("");
    setMark(query);
    findInPdf(pdf.numPages, texts.text, query, (status) => !controller.signal.aborted && setFound(status), controller.signal).then(
      (status) => status === null && !controller.signal.aborted && setFound(null),
      (reason) => !controller.signal.aborted && setFindError(String((reason as Error)?.message ?? reason)),
    );
    return () => controller.abort();
  }, [finding, pdf, texts, query]);

  useEffect(() => {
    if (!active) return;
    // Ctrl+F belongs to this viewer only while the focus is in its area; an open find panel
    // takes the focus back to its field.
    const onKey = (event: KeyboardEvent) => {
      if (!pdf || !isFindKey(event) || !keyInFindArea(findAreaOf(viewerRoot.current), event.target)) return;
      event.preventDefault();
      if (!refocusField(findField.current)) setFinding(true);
    };
    // The dialog around the viewer keeps arrow keys from bubbling up to the window, so page
    // turning listens while they come down.
    const onArrow = (event: KeyboardEvent) => {
      const step = single && pdf ? arrowStep(event) : 0;
      if (!step) return;
      event.preventDefault();
      setPage((current) => Math.min(Math.max(1, current + step), pdf!.numPages));
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("keydown", onArrow, true);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("keydown", onArrow, true);
    };
  }, [active, pdf, single]);

  const closeFind = () => {
    setFinding(false);
    setMark("");
  };

  const extractText = async (number: number) => {
    if (!pdf) return;
    abort.current?.abort();
    const controller = new AbortController();
    abort.current = controller;
    setExtract({ page: number, busy: t("Extracting text…"), text: null, error: null });
    try {
      const pdfPage = await pdf.getPage(number);
      const text = await pageText(pdfPage);
      if (!looksScanned(text)) return setExtract({ page: number, busy: null, text, error: null });
      setExtract({ page: number, busy: t("Recognizing scanned text…"), text: null, error: null });
      const box = pdfPage.getViewport({ scale: 1 });
      const scale = Math.min(300 / 72, Math.sqrt(8_000_000 / (box.width * box.height)), 4096 / Math.max(box.width, box.height));
      const viewport = pdfPage.getViewport({ scale });
      const canvas = document.createElement("canvas");
      canvas.width = Math.ceil(viewport.width);
      canvas.height = Math.ceil(viewport.height);
      const render = pdfPage.render({ canvas, viewport, background: "white" });
      controller.signal.addEventListener("abort", () => render.cancel(), { once: true });
      await render.promise;
      const busy = t("Recognizing scanned text…");
      const result = await recognizeCanvas(canvas, Math.round(scale * 72), controller.signal, (step, progress) => {
        if (!controller.signal.aborted) setExtract({ page: number, busy: `${busy} ${step} ${Math.round(progress * 100)} %`, text: null, error: null });
      });
      setRecognized((all) => ({ ...all, [number]: result }));
      setExtract({ page: number, busy: null, text: result.text, error: null });
    } catch (reason) {
      if (reason instanceof RecognitionAborted || controller.signal.aborted) return;
      setExtract({ page: number, busy: null, text: null, error: String((reason as Error)?.message ?? reason) });
    }
  };

  const quote = async () => {
    if (!selection || !onQuote) return;
    digest.current ??= sha256Hex(bytes);
    const sha256 = await digest.current;
    onQuote({ title, firstPage: selection.pages[0], lastPage: selection.pages[selection.pages.length - 1], top: selection.top, text: selection.text, sha256 });
  };

  // A click that did not move (and made no selection) picks the newest highlight under it.
  const pickHighlight = (event: React.MouseEvent) => {
    const start = pressedAt.current;
    if (!showHighlights || !start || Math.hypot(event.clientX - start.x, event.clientY - start.y) > 5) return;
    if (document.getSelection()?.isCollapsed === false) return;
    const element = (event.target as HTMLElement).closest<HTMLElement>("[data-pdf-page]");
    if (!element) return setPicked(null);
    const box = element.getBoundingClientRect();
    setPicked(highlightAt(highlights, Number(element.dataset.pdfPage), (event.clientX - box.left) / box.width, (event.clientY - box.top) / box.height));
  };

  // The action bar's place: 8 px below the last rectangles of the selection (or of the picked
  // highlight), above them when there is no room below, and hidden while they are out of view.
  const barPlace = (() => {
    const anchor = selection?.geometry ?? (picked && showHighlights ? picked.pages : null);
    const outer = frame.current;
    const root = scroller.current;
    if (!anchor?.length || !outer || !root) return null;
    const last = anchor[anchor.length - 1];
    const element = root.querySelector<HTMLElement>(`[data-pdf-page="${last.page}"]`);
    if (!element) return null;
    const box = element.getBoundingClientRect();
    const view = root.getBoundingClientRect();
    const frameTop = outer.getBoundingClientRect().top;
    const top = box.top + Math.min(...last.rects.map((rect) => rect.top)) * box.height;
    const bottom = box.top + Math.max(...last.rects.map((rect) => rect.top + rect.height)) * box.height;
    if (bottom < view.top || top > view.bottom) return null;
    const below = bottom + 8;
    return { top: (below + 44 <= view.bottom ? below : Math.max(view.top, top - 8 - 44)) - frameTop };
  })();

  if (error) return <p role="alert" className="p-4 text-sm">{error}</p>;
  if (!pdf) return <p className="p-4 text-sm text-muted-foreground">{t("Opening PDF…")}</p>;
  return (
    <div ref={viewerRoot} className="flex min-h-0 flex-1 flex-col" data-pdf-viewer={title}>
      <PdfToolbar
        numPages={pdf.numPages}
        page={page}
        onGoToPage={goToPage}
        pagesOpen={pagesOpen}
        onTogglePages={() => setPagesOpen((open) => !open)}
        onFind={() => setFinding(true)}
        zoom={zoom}
        setZoom={setZoom}
        onExtract={() => void extractText(page)}
        pageHighlightsOpen={pageHighlightsOpen}
        onTogglePageHighlights={() => setPageHighlightsOpen((open) => !open)}
      />
      {pageHighlightsOpen && <PdfPageHighlights list={highlights} save={saveHighlights} page={page} onClose={() => setPageHighlightsOpen(false)} />}
      {pagesOpen && (
        <PdfPagesPanel
          pdf={pdf}
          page={page}
          bookmarks={bookmarks}
          onClose={() => setPagesOpen(false)}
          onGo={(number) => {
            setPagesOpen(false);
            goToPage(number);
          }}
        />
      )}
      {finding && (
        <PdfFindPanel
          field={findField}
          query={query}
          onQuery={setQuery}
          found={found}
          error={findError}
          onClose={closeFind}
          onHit={(hit) => {
            setFinding(false);
            setPage(hit);
            setReveal((last) => ({ page: hit, serial: (last?.serial ?? 0) + 1 }));
            setPendingGo((last) => ({ page: hit, serial: (last?.serial ?? 0) + 1 }));
          }}
        />
      )}
      {extract && (
        <div className="max-h-48 overflow-auto border-b border-border bg-muted/40 px-3 py-2 text-sm" role="status" aria-label={`Extract text · ${extract.page}`}>
          <div className="mb-1 flex items-center gap-2 font-medium">
            {`${t("Extract text")} · ${extract.page}`}
            {extract.busy && (
              <button type="button" className="underline" onClick={() => { abort.current?.abort(); setExtract(null); }}>
                {t("Cancel")}
              </button>
            )}
            <button type="button" className="ml-auto underline" onClick={() => { abort.current?.abort(); setExtract(null); }}>
              {t("Close")}
            </button>
          </div>
          {extract.busy && <p>{extract.busy}</p>}
          {extract.error && (
            <p>
              {extract.error}{" "}
              <button type="button" className="underline" onClick={() => void extractText(extract.page)}>
                {t("Retry")}
              </button>
            </p>
          )}
          {extract.text !== null && (extract.text ? (
            <>
              {recognized[extract.page] && <p className="text-muted-foreground">{t("Recognized from the page image. You can now select text on the PDF page.")}</p>}
              <p className="whitespace-pre-wrap select-text" data-extracted-text>{extract.text}</p>
            </>
          ) : (
            <p>{t("This page has no extractable text.")}</p>
          ))}
        </div>
      )}
      <div ref={frame} className="relative flex min-h-0 flex-1 flex-col">
      <div
        ref={scroller}
        className="min-h-0 flex-1 overflow-auto bg-muted/30 py-3"
        onScroll={onScroll}
        onPointerDown={(event) => {
          pressedAt.current = { x: event.clientX, y: event.clientY };
          ownScroll.current = null;
        }}
        onWheel={() => (ownScroll.current = null)}
        onClick={pickHighlight}
        data-pdf-pages
      >
        {(single ? [page] : Array.from({ length: pdf.numPages }, (_, k) => k + 1)).map((number) => (
          <PdfPage
            key={number}
            pdf={pdf}
            number={number}
            width={width}
            ratio={ratio}
            recognized={recognized[number]}
            mark={mark}
            reveal={reveal?.page === number ? reveal.serial : 0}
            onReveal={revealMark}
            highlights={showHighlights ? highlights : noHighlights}
            eager={number === openedAt}
          />
        ))}
      </div>
      {active && barPlace && (
        <PdfSelectionBar
          list={highlights}
          save={saveHighlights}
          selection={selection && { text: selection.text, pages: selection.geometry }}
          picked={selection ? null : picked}
          onPicked={setPicked}
          shown={showHighlights}
          onShow={() => preferences.update({ showPdfHighlights: true })}
          onQuote={onQuote ? () => void quote() : undefined}
          style={{ left: 8, right: 8, top: barPlace.top, justifyContent: "center" }}
        />
      )}
      </div>
    </div>
  );
}

const noHighlights: PdfHighlight[] = [];
