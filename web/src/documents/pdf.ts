// pdf.js as this program uses it: no eval, its worker, character maps, standard fonts and image
// decoders all served from the interface's own "pdfjs/" folder, never from the network.

import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import type { PageViewport, PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy, RenderTask } from "pdfjs-dist";

function assetBase(): string {
  return new URL("pdfjs/", document.baseURI).href;
}

let workerSet = false;
function ensureWorker(): void {
  if (workerSet) return;
  pdfjs.GlobalWorkerOptions.workerSrc = new URL("pdf.worker.min.mjs", assetBase()).href;
  workerSet = true;
}

/** Starts loading a PDF from its bytes (which pdf.js takes over). */
export function loadPdf(bytes: Uint8Array): PDFDocumentLoadingTask {
  ensureWorker();
  const base = assetBase();
  return pdfjs.getDocument({
    data: bytes,
    isEvalSupported: false,
    useSystemFonts: true,
    cMapUrl: base + "cmaps/",
    cMapPacked: true,
    standardFontDataUrl: base + "standard_fonts/",
    wasmUrl: base + "wasm/",
    enableXfa: false,
  });
}

/** Opens a PDF, hands it to `read` and always destroys it afterwards. */
export async function withPdf<T>(bytes: Uint8Array, read: (pdf: PDFDocumentProxy) => Promise<T>): Promise<T> {
  const task = loadPdf(bytes);
  try {
    const pdf = await task.promise;
    return await read(pdf);
  } finally {
    await task.destroy();
  }
}

export type { PDFDocumentProxy };

// A canvas larger than this many pixels is drawn at a lower resolution, so that a huge page
// cannot exhaust the web view's memory.
const MAX_CANVAS_PIXELS = 12_000_000;

/** Starts drawing a page into a new canvas of the viewport's size, at the screen's resolution up
 * to `maxFactor`; the task can be cancelled. */
export function drawPageCanvas(page: PDFPageProxy, viewport: PageViewport, maxFactor: number): { canvas: HTMLCanvasElement; task: RenderTask } {
  const factor = Math.min(window.devicePixelRatio || 1, maxFactor, Math.sqrt(MAX_CANVAS_PIXELS / (viewport.width * viewport.height)));
  const canvas = document.createElement("canvas");
  canvas.width = Math.floor(viewport.width * factor);
  canvas.height = Math.floor(viewport.height * factor);
  canvas.style.width = `${viewport.width}px`;
  canvas.style.height = `${viewport.height}px`;
  const task = page.render({ canvas, viewport, transform: factor === 1 ? undefined : [factor, 0, 0, factor, 0, 0], background: "white" });
  return { canvas, task };
}
