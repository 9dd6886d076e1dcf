// pdf.js as this program uses it: no eval, its worker, character maps, standard fonts and image
// decoders all served from the interface's own "pdfjs/" folder, never from the network.
//
// The library itself is a quarter of the interface's script, so it is loaded the first time a
// PDF is opened rather than with the page: every start would otherwise parse and run it before
// the first chapter could be shown.

import type { PageViewport, PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy, PDFWorker, RenderTask } from "pdfjs-dist";

type PdfLibrary = typeof import("pdfjs-dist/legacy/build/pdf.mjs");

function assetBase(): string {
  return new URL("pdfjs/", document.baseURI).href;
}

let library: Promise<PdfLibrary> | null = null;
/** pdf.js, loaded on first use (at once for every later caller). */
export function pdfLibrary(): Promise<PdfLibrary> {
  library ??= import("pdfjs-dist/legacy/build/pdf.mjs").then(
    (pdfjs) => {
      pdfjs.GlobalWorkerOptions.workerSrc = new URL("pdf.worker.min.mjs", assetBase()).href;
      return pdfjs;
    },
    (failure: unknown) => {
      // A failed load is tried again with the next document.
      library = null;
      throw failure;
    },
  );
  return library;
}

// One pdf.js worker serves every document. Starting a worker (reading and compiling its script)
// costs far more than opening a small PDF, so it is started once and kept; a document destroyed
// leaves it running for the next.
let worker: PDFWorker | null = null;
function sharedWorker(pdfjs: PdfLibrary): PDFWorker {
  if (!worker || worker.destroyed) worker = new pdfjs.PDFWorker();
  return worker;
}

/** Loads pdf.js and starts its worker ahead of the first document, so that opening a PDF later
 * costs only its own reading and drawing. */
export function preparePdf(): Promise<void> {
  return pdfLibrary().then((pdfjs) => sharedWorker(pdfjs).promise);
}

// A person who has read a study resource before (the panel keeps the last one's id) is likely to
// open a PDF again: pdf.js and its worker are then made ready a while after the window opens, so
// that the first PDF opens without loading them. Someone who never opened a resource pays nothing.
const READ_RESOURCE_KEY = "eluvora-reading-resource";
const PREPARE_AFTER_MS = 2000;

/** Makes pdf.js ready a while from now when a study resource was read before; answers the
 * function that calls it off. */
export function preparePdfForReader(): () => void {
  const timer = setTimeout(() => {
    let known = false;
    try {
      known = localStorage.getItem(READ_RESOURCE_KEY) !== null;
    } catch {
      // Storage that cannot be read says nothing either way.
    }
    if (known) preparePdf().then(warmUp).catch(() => {});
  }, PREPARE_AFTER_MS);
  return () => clearTimeout(timer);
}

// A page of one line in the standard sans-serif font. The first document pdf.js reads and draws
// costs several times what the next ones do (its parser, font and drawing code are compiled on
// first use, and the system's font is looked up), so a person expected to open a PDF has this one
// read, drawn small and its text taken, out of sight, before they do.
function warmUpPdf(): Uint8Array {
  const content = "BT /F1 12 Tf 10 10 Td (Warm) Tj ET";
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 60 30] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
  ];
  let text = "%PDF-1.4\n";
  const offsets = objects.map((body, k) => {
    const at = text.length;
    text += `${k + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const table = text.length;
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((at) => `${String(at).padStart(10, "0")} 00000 n \n`).join("")}`;
  text += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${table}\n%%EOF\n`;
  return new TextEncoder().encode(text);
}

async function warmUp(): Promise<void> {
  await withPdf(warmUpPdf(), async (pdf) => {
    const page = await pdf.getPage(1);
    await drawPageCanvas(page, page.getViewport({ scale: 1 }), 1).task.promise;
    const reader = page.streamTextContent().getReader();
    while (!(await reader.read()).done);
  });
}

/** A PDF being opened: its document once loaded, and a way to stop and release it. */
export interface PdfLoadingTask {
  readonly promise: Promise<PDFDocumentProxy>;
  destroy(): Promise<void>;
}

// A file read in ranges is asked for in pieces this large: a PDF whose cross-reference table
// is intact is opened from its head, its tail and its page tree, a few pieces of a large file; one
// whose table must be rebuilt is read whole, in pieces this size.
const RANGE_BYTES = 1 << 20;

/** Starts loading a PDF from its bytes (which pdf.js takes over), or from a file that pdf.js
 * reads in ranges as it needs them, so that the file never sits whole in the page. A task
 * destroyed before pdf.js is loaded never starts reading. */
export function loadPdf(source: Uint8Array | Blob): PdfLoadingTask {
  let task: PDFDocumentLoadingTask | null = null;
  let destroyed = false;
  const promise = pdfLibrary().then((pdfjs) => {
    if (destroyed) throw new Error("The document was closed before it opened.");
    const base = assetBase();
    const options = {
      worker: sharedWorker(pdfjs),
      isEvalSupported: false,
      useSystemFonts: true,
      cMapUrl: base + "cmaps/",
      cMapPacked: true,
      standardFontDataUrl: base + "standard_fonts/",
      wasmUrl: base + "wasm/",
      enableXfa: false,
    };
    if (source instanceof Uint8Array) {
      task = pdfjs.getDocument({ ...options, data: source });
      return task.promise;
    }
    // A file that cannot be read ends the loading with the browser's reason, which pdf.js would
    // otherwise wait for without end.
    let unreadable: (reason: unknown) => void = () => {};
    const failed = new Promise<never>((_, reject) => (unreadable = reject));
    const file = source;
    const transport = new pdfjs.PDFDataRangeTransport(file.size, null);
    transport.requestDataRange = (begin: number, end: number) => {
      file.slice(begin, end).arrayBuffer().then((buffer) => transport.onDataRange(begin, new Uint8Array(buffer)), unreadable);
    };
    task = pdfjs.getDocument({ ...options, range: transport, rangeChunkSize: RANGE_BYTES, disableAutoFetch: true, disableStream: true });
    return Promise.race([task.promise, failed]);
  });
  return {
    promise,
    destroy: async () => {
      destroyed = true;
      await task?.destroy();
    },
  };
}

/** Opens a PDF, hands it to `read` and always destroys it afterwards. */
export async function withPdf<T>(source: Uint8Array | Blob, read: (pdf: PDFDocumentProxy) => Promise<T>): Promise<T> {
  const task = loadPdf(source);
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
