// One page of the PDF viewer: its canvas, drawn by pdf.js only while near the view, its text layer
// for selection with the marks of "Find in PDF", and the highlights drawn over it.

import { memo, useEffect, useRef, useState } from "react";
import { useTranslation } from "../preferences/i18n";
import type { TextLayer } from "pdfjs-dist/legacy/build/pdf.mjs";
import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import { drawPageCanvas, pdfLibrary } from "./pdf";
import { markMatches } from "./pdfMarks";
import { pageDrawQueue } from "./pageDraws";
import { PdfHighlightRects } from "./PdfHighlightTools";
import type { PdfHighlight } from "./pdfHighlights";
import type { Recognition } from "./recognition";

// The page's text items read from pdf.js's stream with a reader: getTextContent iterates the
// stream with for await, which this web view's streams do not offer.
export async function pageText(page: PDFPageProxy): Promise<string> {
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
  /** Drawn at once, without waiting to be seen near the view (the page a document opens at). */
  eager?: boolean;
}

// A page renders again only when its own props change: the viewer around it renders at every
// status of a search, and a long PDF has thousands of pages.
export const PdfPage = memo(function PdfPage({ pdf, number, width, ratio, recognized, mark, reveal, onReveal, highlights, eager = false }: PageProps) {
  const { t } = useTranslation();
  const holder = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(eager);
  const [error, setError] = useState<string | null>(null);
  const [layer, setLayer] = useState<HTMLElement | null>(null);
  const revealed = useRef(0);
  const revealTo = useRef(onReveal);
  revealTo.current = onReveal;
  // The page box (which has its placeholder height) is watched, not the drawing, which is empty
  // until drawn.
  const box = useRef<HTMLDivElement>(null);
  const inView = useRef(false);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const observer = new IntersectionObserver((entries) => setNear(entries.some((entry) => entry.isIntersecting)), { rootMargin: "200% 0px" });
    const view = new IntersectionObserver((entries) => (inView.current = entries.some((entry) => entry.isIntersecting)));
    observer.observe(element);
    view.observe(element);
    return () => {
      observer.disconnect();
      view.disconnect();
    };
  }, []);
  // What the page was last drawn for: one that leaves the view's neighbourhood (or a pane too
  // short to show any of it) and comes back keeps its drawing, and is not drawn again.
  const drawnFor = useRef<{ pdf: PDFDocumentProxy; number: number; width: number; recognized: Recognition | undefined; layer: HTMLElement | null } | null>(null);
  useEffect(() => {
    const element = holder.current;
    if (!near || !element) return;
    const drawn = drawnFor.current;
    if (drawn && drawn.pdf === pdf && drawn.number === number && drawn.width === width && drawn.recognized === recognized) {
      if (drawn.layer) setLayer(drawn.layer);
      return () => setLayer(null);
    }
    let cancelled = false;
    let task: { cancel(): void } | null = null;
    let textLayer: TextLayer | null = null;
    // The page waits its turn behind the pages in view, then draws its canvas and reads its text
    // layer side by side: the text comes from pdf.js's worker while the canvas is painted.
    const draw = async () => {
      try {
        const page = await pdf.getPage(number);
        if (cancelled) return;
        const base = page.getViewport({ scale: 1 });
        const viewport = page.getViewport({ scale: width / base.width });
        const { canvas, task: render } = drawPageCanvas(page, viewport, 2);
        task = render;
        const layer = document.createElement("div");
        layer.className = "textLayer absolute inset-0";
        // pdf.js sizes the layer and its text by these, which its own viewer sets on the page.
        layer.style.setProperty("--scale-factor", String(viewport.scale));
        layer.style.setProperty("--total-scale-factor", String(viewport.scale));
        layer.style.setProperty("--scale-round-x", "1px");
        layer.style.setProperty("--scale-round-y", "1px");
        let text: Promise<void> | null = null;
        if (!recognized) {
          const pdfjs = await pdfLibrary();
          if (cancelled) return render.cancel();
          textLayer = new pdfjs.TextLayer({ textContentSource: page.streamTextContent({ includeMarkedContent: true }), container: layer, viewport });
          text = textLayer.render();
          // A text layer that fails is reported below, once the canvas is in.
          text.catch(() => {});
        }
        await render.promise;
        // The drawing goes in with its text: put in before its text had come, the new layer would
        // stand empty where the last drawing's text was (a page drawn again at a new width), and a
        // selection there would find nothing to select.
        const failed = text ? await text.then(() => null, (reason: unknown) => ({ reason })) : null;
        if (cancelled) return;
        element.replaceChildren(canvas, layer);
        drawnFor.current = { pdf, number, width, recognized, layer: text && !failed ? layer : null };
        if (failed) throw failed.reason;
        if (text) setLayer(layer);
      } catch (reason) {
        if (!cancelled && (reason as Error)?.name !== "RenderingCancelledException") setError(String((reason as Error)?.message ?? reason));
      }
    };
    const release = pageDrawQueue(pdf).add({ inView: () => inView.current, draw });
    return () => {
      cancelled = true;
      release();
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
            {t("Dismiss")}
          </button>
        </div>
      )}
    </div>
  );
});
