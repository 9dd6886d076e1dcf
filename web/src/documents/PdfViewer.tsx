// The PDF viewer: pages drawn by pdf.js only when near the view (or one page at a time), each
// with its text layer for selection and the marks of "Find in PDF"; a page indicator, the pages
// panel (thumbnails and bookmarks), zoom by buttons, Ctrl/Command wheel and pinch, text
// extraction (with recognition of scanned pages, which can be cancelled), highlights of
// selected text kept per PDF, and quoting the selected text into a note with its PDF citation.

import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Menu } from "@base-ui/react/menu";
import { TextLayer } from "pdfjs-dist/legacy/build/pdf.mjs";
import "pdfjs-dist/web/pdf_viewer.css";
import type { PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { fill, useTranslation } from "../preferences/i18n";
import { base64ToBytes } from "./base64";
import { drawPageCanvas, loadPdf } from "./pdf";
import { findAreaOf, isFindKey, keyInFindArea, refocusField } from "./findScope";
import { findInPdf, MAX_QUERY, pageNumberOf, type FindStatus } from "./pdfFind";
import { arrowStep, clampZoom, pinchZoom, swipeStep, wheelZoom, ZOOM_STEP } from "./pdfGestures";
import { markMatches } from "./pdfMarks";
import { flattenOutline, type Bookmark } from "./pdfOutline";
import { PdfPagesPanel } from "./PdfPagesPanel";
import { PdfHighlightRects, PdfPageHighlights, PdfSelectionBar, usePdfHighlights } from "./PdfHighlightTools";
import { highlightAt, highlightsKey, selectionPages, type PdfHighlight, type PdfHighlightPage } from "./pdfHighlights";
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

// The page's text items read from pdf.js's stream with a reader: getTextContent iterates the
// stream with for await, which this web view's streams do not offer.
async function pageText(page: PDFPageProxy): Promise<string> {
  const reader = page.streamTextContent().getReader();
  const parts: string[] = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    for (const item of (value as { items: Array<{ str?: string; hasEOL?: boolean }> }).items) {
      if (typeof item.str === "string") parts.push(item.str + (item.hasEOL ? "\n" : " "));
    }
  }
  return parts.join("").trim();
}

interface PageProps {
  pdf: PDFDocumentProxy;
  number: number;
  width: number;
  ratio: number;
  recognized?: Recognition;
  /** The find query whose matches are marked in the text layer. */
  mark: string;
  /** A new value asks for the first mark to be shown (once this page has it). */
  reveal: number;
  onReveal: (element: HTMLElement) => void;
  /** The highlights to draw (none while they are hidden). */
  highlights: PdfHighlight[];
}

function PdfPage({ pdf, number, width, ratio, recognized, mark, reveal, onReveal, highlights }: PageProps) {
  const holder = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [layer, setLayer] = useState<HTMLElement | null>(null);
  const revealed = useRef(0);
  const revealTo = useRef(onReveal);
  revealTo.current = onReveal;
  // The page box (which has its placeholder height) is watched, not the drawing, which is empty
  // until drawn.
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const observer = new IntersectionObserver((entries) => setNear(entries.some((entry) => entry.isIntersecting)), { rootMargin: "200% 0px" });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  useEffect(() => {
    const element = holder.current;
    if (!near || !element) return;
    let cancelled = false;
    let task: { cancel(): void } | null = null;
    let textLayer: TextLayer | null = null;
    void (async () => {
      try {
        const page = await pdf.getPage(number);
        if (cancelled) return;
        const base = page.getViewport({ scale: 1 });
        const viewport = page.getViewport({ scale: width / base.width });
        const { canvas, task: render } = drawPageCanvas(page, viewport, 2);
        task = render;
        await render.promise;
        if (cancelled) return;
        const layer = document.createElement("div");
        layer.className = "textLayer absolute inset-0";
        // pdf.js sizes the layer and its text by these, which its own viewer sets on the page.
        layer.style.setProperty("--scale-factor", String(viewport.scale));
        layer.style.setProperty("--total-scale-factor", String(viewport.scale));
        layer.style.setProperty("--scale-round-x", "1px");
        layer.style.setProperty("--scale-round-y", "1px");
        element.replaceChildren(canvas, layer);
        if (!recognized) {
          textLayer = new TextLayer({ textContentSource: page.streamTextContent({ includeMarkedContent: true }), container: layer, viewport });
          await textLayer.render();
          if (!cancelled) setLayer(layer);
        }
      } catch (reason) {
        if (!cancelled && (reason as Error)?.name !== "RenderingCancelledException") setError(String((reason as Error)?.message ?? reason));
      }
    })();
    return () => {
      cancelled = true;
      task?.cancel();
      textLayer?.cancel();
      setLayer(null);
    };
  }, [near, pdf, number, width, recognized]);
  useEffect(() => {
    if (!layer) return;
    const first = markMatches(layer, mark);
    if (first.length && reveal && revealed.current !== reveal) {
      revealed.current = reveal;
      revealTo.current(first[0]);
    }
  }, [layer, mark, reveal]);
  return (
    <div ref={box} className="relative mx-auto my-3 bg-white shadow" style={{ width, minHeight: Math.max(36, Math.round(width * ratio)) }} data-pdf-page={number}>
      <div ref={holder} className="relative" />
      {highlights.length > 0 && <PdfHighlightRects list={highlights} page={number} />}
      {recognized && (
        <div className="absolute inset-0 select-text text-transparent" data-recognized-layer>
          {recognized.lines.map((line, l) =>
            line.map((word, w) => (
              <span
                key={`${l}-${w}`}
                className="absolute whitespace-pre leading-none"
                style={{ left: `${word.rect.left * 100}%`, top: `${word.rect.top * 100}%`, fontSize: word.rect.height * width * ratio, fontFamily: "sans-serif" }}
              >
                {word.text + (w < line.length - 1 ? " " : "")}
              </span>
            )),
          )}
        </div>
      )}
      {error && (
        <div role="alert" className="absolute inset-x-2 top-2 rounded bg-destructive/10 p-2 text-sm">
          {error}
          <button type="button" className="ml-2 underline" onClick={() => setError(null)}>
            Dismiss
          </button>
        </div>
      )}
    </div>
  );
}

export function PdfViewer({ data, title, onQuote, active = true, target = null, onPlace }: Props) {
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
  const [selection, setSelection] = useState<{ text: string; pages: number[]; top: number; geometry: PdfHighlightPage[] } | null>(null);
  const [picked, setPicked] = useState<PdfHighlight | null>(null);
  const [pageHighlightsOpen, setPageHighlightsOpen] = useState(false);
  const [, setScrollTick] = useState(0);
  const frame = useRef<HTMLDivElement>(null);
  const pressedAt = useRef<{ x: number; y: number } | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const abort = useRef<AbortController | null>(null);
  const [pageField, setPageField] = useState<string | null>(null);
  const [pageError, setPageError] = useState("");
  const [finding, setFinding] = useState(false);
  const [query, setQuery] = useState("");
  const [found, setFound] = useState<FindStatus | null>(null);
  const [findError, setFindError] = useState("");
  const texts = useRef(new Map<number, Promise<string>>());
  const viewerRoot = useRef<HTMLDivElement>(null);
  const findField = useRef<HTMLInputElement>(null);
  const reportingFrom = useRef(0);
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
    let task: PDFDocumentLoadingTask | null = loadPdf(bytes.slice());
    let cancelled = false;
    task.promise.then(
      async (loaded) => {
        if (cancelled) return;
        const first = await loaded.getPage(1);
        const box = first.getViewport({ scale: 1 });
        const outline = await loaded.getOutline().then(flattenOutline, () => []);
        if (cancelled) return;
        setRatio(box.height / box.width || 1.3);
        setBookmarks(outline);
        setPdf(loaded);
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

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setViewerWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [pdf]);

  // The selection inside the pages, as the quotation, its place and its rectangles, once it has
  // been still for a moment (longer after a touch) and no button or Shift-arrow still extends it.
  useEffect(() => {
    if (!active) return setSelection(null);
    let timer = 0;
    let holding = false;
    let touched = false;
    const update = () => {
      const current = document.getSelection();
      const root = scroller.current;
      if (!current || current.isCollapsed || !root || !current.anchorNode || !root.contains(current.anchorNode)) return setSelection(null);
      const text = current.toString().trim();
      if (!text) return setSelection(null);
      const pages = new Set<number>();
      let top = 1;
      const range = current.getRangeAt(0);
      for (const element of Array.from(root.querySelectorAll<HTMLElement>("[data-pdf-page]"))) {
        if (!range.intersectsNode(element)) continue;
        const number = Number(element.dataset.pdfPage);
        pages.add(number);
        if (number === Math.min(...pages)) {
          const box = element.getBoundingClientRect();
          const rects = Array.from(range.getClientRects()).filter((rect) => rect.bottom > box.top && rect.top < box.bottom);
          if (rects.length) top = Math.max(0, Math.min(1, (Math.min(...rects.map((rect) => rect.top)) - box.top) / box.height));
        }
      }
      const geometry = selectionPages(range, Array.from(root.querySelectorAll<HTMLElement>("[data-pdf-page]")));
      if (pages.size) {
        setSelection({ text, pages: [...pages].sort((a, b) => a - b), top, geometry });
        setPicked(null);
      }
    };
    const schedule = () => {
      clearTimeout(timer);
      if (!holding) timer = window.setTimeout(update, touched ? 180 : 65);
    };
    const onDown = (event: PointerEvent) => {
      touched = event.pointerType === "touch";
      if (event.pointerType === "mouse") holding = true;
    };
    const onUp = () => {
      holding = false;
      schedule();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.shiftKey && event.key.startsWith("Arrow")) holding = true;
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (holding && (event.key === "Shift" || event.key.startsWith("Arrow"))) onUp();
    };
    document.addEventListener("selectionchange", schedule);
    document.addEventListener("pointerdown", onDown, true);
    document.addEventListener("pointerup", onUp, true);
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("keyup", onKeyUp, true);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("selectionchange", schedule);
      document.removeEventListener("pointerdown", onDown, true);
      document.removeEventListener("pointerup", onUp, true);
      document.removeEventListener("keydown", onKeyDown, true);
      document.removeEventListener("keyup", onKeyUp, true);
    };
  }, [active]);

  const width = Math.round(Math.min(1024, viewerWidth - 24) * zoom);

  const onScroll = () => {
    if (selection || picked) setScrollTick((tick) => tick + 1);
    const root = scroller.current;
    if (root && root.scrollHeight > 0) scrollFraction.current = root.scrollTop / root.scrollHeight;
    if (!root || single || performance.now() < reportingFrom.current) return;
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
  const goToPage = (number: number) => {
    const root = scroller.current;
    if (single) {
      setPage(number);
      if (root) root.scrollTop = 0;
      return;
    }
    const element = root?.querySelector<HTMLElement>(`[data-pdf-page="${number}"]`);
    if (!root || !element) return;
    reportingFrom.current = performance.now() + 180;
    root.scrollTop += element.getBoundingClientRect().top - root.getBoundingClientRect().top;
    setPage(number);
  };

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
      reportingFrom.current = performance.now() + 180;
      root.scrollTop += box.top + Math.min(1, Math.max(0, target.top)) * box.height - root.getBoundingClientRect().top - margin;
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

  // Ctrl/Command with the wheel and a two-finger pinch zoom; a wheel turn or a press ends the
  // pause in page reporting after a jump; in single-page mode a one-finger swipe turns the page.
  useEffect(() => {
    const root = scroller.current;
    if (!root) return;
    let pinch: { distance: number; zoom: number } | null = null;
    let swipe: { x: number; y: number } | null = null;
    const distance = (touches: TouchList) => Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);
    const onWheel = (event: WheelEvent) => {
      reportingFrom.current = 0;
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      setZoom(wheelZoom(zoomRef.current, event.deltaY, event.deltaMode));
    };
    const onPointerDown = () => {
      reportingFrom.current = 0;
    };
    const onTouchStart = (event: TouchEvent) => {
      if (event.touches.length === 2) {
        pinch = { distance: distance(event.touches), zoom: zoomRef.current };
        swipe = null;
      } else if (event.touches.length === 1) {
        swipe = { x: event.touches[0].clientX, y: event.touches[0].clientY };
      }
    };
    const onTouchMove = (event: TouchEvent) => {
      if (!pinch || event.touches.length !== 2) return;
      event.preventDefault();
      setZoom(pinchZoom(pinch.zoom, pinch.distance, distance(event.touches)));
    };
    const onTouchEnd = (event: TouchEvent) => {
      if (event.touches.length < 2) pinch = null;
      if (!swipe || event.touches.length > 0 || !single) return;
      const touch = event.changedTouches[0];
      const step = touch ? swipeStep(touch.clientX - swipe.x, touch.clientY - swipe.y) : 0;
      swipe = null;
      if (step) setPage((current) => Math.min(Math.max(1, current + step), pdf?.numPages ?? 1));
    };
    root.addEventListener("wheel", onWheel, { passive: false });
    root.addEventListener("pointerdown", onPointerDown);
    root.addEventListener("touchstart", onTouchStart, { passive: true });
    root.addEventListener("touchmove", onTouchMove, { passive: false });
    root.addEventListener("touchend", onTouchEnd);
    return () => {
      root.removeEventListener("wheel", onWheel);
      root.removeEventListener("pointerdown", onPointerDown);
      root.removeEventListener("touchstart", onTouchStart);
      root.removeEventListener("touchmove", onTouchMove);
      root.removeEventListener("touchend", onTouchEnd);
    };
  }, [pdf, single]);

  /** Puts a find mark a third of the way down the view. */
  const revealMark = (element: HTMLElement) => {
    const root = scroller.current;
    if (!root) return;
    reportingFrom.current = performance.now() + 180;
    root.scrollTop += element.getBoundingClientRect().top - root.getBoundingClientRect().top - root.clientHeight / 3;
  };

  const submitPage = () => {
    if (!pdf || pageField === null) return;
    const number = pageNumberOf(pageField, pdf.numPages);
    if (number === null) return setPageError(t("Enter a page number within this PDF."));
    setPageError("");
    setPageField(null);
    goToPage(number);
  };

  const textOf = (number: number): Promise<string> => {
    let text = texts.current.get(number);
    if (!text) {
      text = pdf!.getPage(number).then(pageText);
      texts.current.set(number, text);
      text.catch(() => texts.current.delete(number));
    }
    return text;
  };

  // The search runs while the find panel is open, again for each query.
  useEffect(() => {
    if (!finding || !pdf) return;
    const controller = new AbortController();
    setFindError("");
    const timer = setTimeout(() => {
      setMark(query);
      findInPdf(pdf.numPages, textOf, query, (status) => !controller.signal.aborted && setFound(status), controller.signal).then(
        (status) => status === null && !controller.signal.aborted && setFound(null),
        (reason) => !controller.signal.aborted && setFindError(String((reason as Error)?.message ?? reason)),
      );
    }, 150);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
    // textOf reads the current document only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [finding, pdf, query]);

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
      <div className="flex flex-wrap items-center gap-2 border-b border-border px-3 py-2 text-sm" role="toolbar" aria-label={t("PDF tools")}>
        <form
          className="flex items-center gap-1"
          onSubmit={(event) => {
            event.preventDefault();
            submitPage();
          }}
        >
          <input
            aria-label={t("Go to page")}
            inputMode="numeric"
            className="rounded border border-border bg-background px-1 text-right tabular-nums"
            style={{ width: `${String(pdf.numPages).length + 1.5}ch` }}
            maxLength={String(pdf.numPages).length}
            value={pageField ?? String(page)}
            onFocus={(event) => event.target.select()}
            onChange={(event) => {
              setPageError("");
              setPageField(event.target.value);
            }}
            onBlur={() => {
              if (!pageError) setPageField(null);
            }}
            data-pdf-page-field
          />
          <span>{`/ ${pdf.numPages}`}</span>
        </form>
        {pageError && <span role="alert" className="text-destructive">{pageError}</span>}
        <button type="button" className="rounded border border-border px-2" onClick={() => setPagesOpen((open) => !open)} aria-expanded={pagesOpen}>
          {t("Pages")}
        </button>
        <Menu.Root>
          <Menu.Trigger className="rounded border border-border px-2">{t("View")}</Menu.Trigger>
          <Menu.Portal>
            <Menu.Positioner sideOffset={4} className="z-50">
              <Menu.Popup className="min-w-44 rounded-lg border border-border bg-popover p-1 text-sm text-popover-foreground shadow-xl outline-none">
                <Menu.RadioGroup value={preferences.pdfNavigation} onValueChange={(value) => preferences.update({ pdfNavigation: value === "single" ? "single" : "continuous" })}>
                  {(["continuous", "single"] as const).map((mode) => (
                    <Menu.RadioItem key={mode} value={mode} closeOnClick className="flex cursor-default items-center gap-2 rounded px-2 py-1 outline-none data-[highlighted]:bg-accent">
                      <span className="w-3">
                        <Menu.RadioItemIndicator>✓</Menu.RadioItemIndicator>
                      </span>
                      {mode === "single" ? t("Single page") : t("Continuous scroll")}
                    </Menu.RadioItem>
                  ))}
                </Menu.RadioGroup>
              </Menu.Popup>
            </Menu.Positioner>
          </Menu.Portal>
        </Menu.Root>
        <button type="button" className="rounded border border-border px-2" onClick={() => setFinding(true)}>
          {t("Find in PDF")}
        </button>
        <button type="button" className="rounded border border-border px-2" onClick={() => setZoom((z) => clampZoom(z / ZOOM_STEP))}>
          {t("Zoom out")}
        </button>
        <button type="button" className="rounded border border-border px-2" onClick={() => setZoom(1)}>
          {`${Math.round(zoom * 100)} %`}
        </button>
        <button type="button" className="rounded border border-border px-2" onClick={() => setZoom((z) => clampZoom(z * ZOOM_STEP))}>
          {t("Zoom in")}
        </button>
        <button type="button" className="rounded border border-border px-2" onClick={() => void extractText(page)}>
          {t("Extract text")}
        </button>
        <button type="button" className="rounded border border-border px-2" aria-expanded={pageHighlightsOpen} onClick={() => setPageHighlightsOpen((open) => !open)}>
          {t("Page highlights")}
        </button>
        <button type="button" className="rounded border border-border px-2" onClick={() => preferences.update({ showPdfHighlights: !showHighlights })}>
          {showHighlights ? t("Hide highlights") : t("Show highlights")}
        </button>
      </div>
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
        <div role="dialog" aria-label={t("Find in PDF")} className="max-h-72 overflow-auto border-b border-border bg-muted/40 px-3 py-2 text-sm" data-pdf-find>
          <div className="mb-1 flex items-center gap-2">
            <span className="font-medium">{t("Find in PDF")}</span>
            <span className="text-muted-foreground">{t("Search the PDF’s text layer. For scanned pages, use Extract text.")}</span>
            <button type="button" className="ml-auto underline" onClick={closeFind}>
              {t("Close")}
            </button>
          </div>
          <input
            ref={findField}
            type="search"
            autoFocus
            aria-label={t("Search PDF text")}
            placeholder={t("Search PDF text")}
            maxLength={MAX_QUERY}
            className="w-full rounded border border-border bg-background px-2 py-1"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={(event) => event.key === "Escape" && closeFind()}
          />
          {findError ? (
            <p role="alert">{findError}</p>
          ) : found && (
            <>
              <p role="status" className="mt-1 text-muted-foreground">
                {!found.done
                  ? fill(t("Pages searched {scanned} / {total}"), { scanned: found.scanned, total: found.total })
                  : found.hits.length === 0
                    ? t("No matching pages.")
                    : `${fill(t("Matching pages {n}"), { n: found.hits.length })}${found.stoppedEarly ? "+" : ""}`}
              </p>
              <ul className="mt-1 flex flex-col gap-1">
                {found.hits.map((hit) => (
                  <li key={hit.page}>
                    <button
                      type="button"
                      className="w-full rounded px-2 py-1 text-left hover:bg-accent"
                      onClick={() => {
                        setFinding(false);
                        setReveal((last) => ({ page: hit.page, serial: (last?.serial ?? 0) + 1 }));
                        goToPage(hit.page);
                      }}
                      data-pdf-hit={hit.page}
                    >
                      <span className="font-medium">{fill(t("Page {n}"), { n: hit.page })}</span> <span className="text-muted-foreground">{hit.snippet}</span>
                    </button>
                  </li>
                ))}
              </ul>
            </>
          )}
        </div>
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
        onPointerDown={(event) => (pressedAt.current = { x: event.clientX, y: event.clientY })}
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
