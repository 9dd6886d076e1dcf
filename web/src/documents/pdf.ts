// pdf.js as this program uses it: no eval, its worker, character maps, standard fonts and image
// decoders all served from the interface's own "pdfjs/" folder, never from the network.

import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import type { PDFDocumentLoadingTask, PDFDocumentProxy } from "pdfjs-dist";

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
