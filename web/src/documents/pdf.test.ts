// pdf.js is loaded on first use: a document closed while the library is still loading is never
// read, and an open document is destroyed through the task handed out before the library came.
import { beforeEach, describe, expect, it, vi } from "vitest";

const library = vi.hoisted(() => ({
  getDocument: vi.fn(),
  GlobalWorkerOptions: { workerSrc: "" },
  PDFWorker: class {
    destroyed = false;
    promise = Promise.resolve();
    destroy = vi.fn();
  },
}));
vi.mock("pdfjs-dist/legacy/build/pdf.mjs", () => library);

import { loadPdf, withPdf } from "./pdf";

function fakeTask(pages: number) {
  return { promise: Promise.resolve({ numPages: pages }), destroy: vi.fn(async () => {}) };
}

beforeEach(() => {
  library.getDocument.mockReset();
});

describe("loadPdf", () => {
  it("never reads the bytes of a document closed before pdf.js was loaded", async () => {
    const task = loadPdf(new Uint8Array([1, 2, 3]));
    await task.destroy();
    await expect(task.promise).rejects.toThrow("The document was closed before it opened.");
    expect(library.getDocument).not.toHaveBeenCalled();
  });

  it("opens with the program's own assets and no eval, and destroys what it opened", async () => {
    const opened = fakeTask(3);
    library.getDocument.mockReturnValue(opened);
    expect(await withPdf(new Uint8Array([1]), async (pdf) => pdf.numPages)).toBe(3);
    const [options] = library.getDocument.mock.calls[0];
    expect(options).toMatchObject({ isEvalSupported: false, cMapUrl: expect.stringMatching(/\/pdfjs\/cmaps\/$/) });
    expect(library.GlobalWorkerOptions.workerSrc).toMatch(/\/pdfjs\/pdf\.worker\.min\.mjs$/);
    expect(opened.destroy).toHaveBeenCalledTimes(1);
  });

  it("gives every document the one worker, which outlives the documents", async () => {
    library.getDocument.mockImplementation(() => fakeTask(1));
    await withPdf(new Uint8Array([1]), async () => null);
    await withPdf(new Uint8Array([2]), async () => null);
    const [first, second] = library.getDocument.mock.calls.map(([options]) => options.worker);
    expect(first).toBeInstanceOf(library.PDFWorker);
    expect(second).toBe(first);
    expect(first.destroy).not.toHaveBeenCalled();
  });
});
