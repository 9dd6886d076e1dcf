// Text recognition of one scanned PDF page with tesseract.js, in its own worker, with Amharic and
// English trained data; every file comes from the interface's "ocr/" folder and nothing is cached.

import { createWorker, OEM, PSM } from "tesseract.js";

export interface RecognizedWord {
  text: string;
  rect: { left: number; top: number; width: number; height: number };
}

export interface Recognition {
  text: string;
  lines: RecognizedWord[][];
}

export class RecognitionAborted extends Error {}

/** Recognizes the drawing on `canvas` (made at `dpi`); an abort terminates the worker at once. */
export async function recognizeCanvas(
  canvas: HTMLCanvasElement,
  dpi: number,
  signal: AbortSignal,
  onProgress?: (status: string, progress: number) => void,
): Promise<Recognition> {
  const base = new URL("ocr/", document.baseURI).href;
  const worker = await createWorker(["amh", "eng"], OEM.LSTM_ONLY, {
    workerPath: base + "worker.min.js",
    corePath: base + "tesseract-core-lstm.wasm.js",
    langPath: base.replace(/\/$/, ""),
    workerBlobURL: false,
    cacheMethod: "none",
    gzip: true,
    logger: (message: { status: string; progress: number }) => onProgress?.(message.status, message.progress),
  });
  const stop = () => void worker.terminate();
  signal.addEventListener("abort", stop, { once: true });
  try {
    if (signal.aborted) throw new RecognitionAborted("Recognition was cancelled.");
    await worker.setParameters({ tessedit_pageseg_mode: PSM.AUTO, user_defined_dpi: String(dpi) });
    const { data } = await worker.recognize(canvas, {}, { text: true, blocks: true });
    if (signal.aborted) throw new RecognitionAborted("Recognition was cancelled.");
    const lines: RecognizedWord[][] = [];
    for (const block of data.blocks ?? []) {
      for (const paragraph of block.paragraphs) {
        for (const line of paragraph.lines) {
          const words = line.words
            .filter((word) => word.text.trim() && word.bbox.x1 > word.bbox.x0 && word.bbox.y1 > word.bbox.y0)
            .map((word) => ({
              text: word.text,
              rect: {
                left: word.bbox.x0 / canvas.width,
                top: word.bbox.y0 / canvas.height,
                width: (word.bbox.x1 - word.bbox.x0) / canvas.width,
                height: (word.bbox.y1 - word.bbox.y0) / canvas.height,
              },
            }));
          if (words.length) lines.push(words);
        }
      }
    }
    return { text: (data.text ?? "").replace(/\r\n/g, "\n").trim(), lines };
  } finally {
    signal.removeEventListener("abort", stop);
    await worker.terminate().catch(() => {});
    canvas.width = 0;
    canvas.height = 0;
  }
}

/** A page needs recognition when its text layer has no letter or digit. */
export function looksScanned(text: string): boolean {
  return !/[\p{L}\p{N}]/u.test(text);
}
