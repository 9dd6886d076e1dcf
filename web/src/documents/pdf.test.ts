// pdf.js is loaded on first use: a document closed while the library is still loading is never
// read, and an open document is destroyed through the task handed out before the library came.
import { beforeEach, describe, expect, it, vi } from "vitest";

const library = vi.hoisted(() => ({
  getDocument: vi.fn(),
  GlobalWorkerOptions: { workerSrc: "" },
  PDFDataRangeTransport: class {
    ranges: Array<[number, Uint8Array]> = [];
    constructor(
      public length: number,
      public initialData: unknown,
    ) {}
    onDataRange(begin: number, chunk: Uint8Array) {
      this.ranges.push([begin, chunk]);
    }
    // Replaced by the loader with its reading of the file.
    requestDataRange() {}
  },
  PDFWorker: class {
    static made = 0;
    constructor() {
      library.PDFWorker.made++;
    }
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

describe("a PDF opened from its file", () => {
  type Transport = { length: number; ranges: Array<[number, Uint8Array]>; requestDataRange(begin: number, end: number): void };
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("hands pdf.js the file's ranges as it asks for them, never the whole file", async () => {
    library.getDocument.mockReturnValue(fakeTask(2));
    const file = new Blob([new TextEncoder().encode("%PDF-1.4 and the rest of the file")]);
    expect(await withPdf(file, async (pdf) => pdf.numPages)).toBe(2);
    const [options] = library.getDocument.mock.calls[0];
    expect(options.data).toBeUndefined();
    expect(options).toMatchObject({ disableAutoFetch: true, disableStream: true, isEvalSupported: false });
    const transport = options.range as Transport;
    expect(transport.length).toBe(file.size);
    transport.requestDataRange(9, 12);
    transport.requestDataRange(0, 5);
    await settled();
    expect(transport.ranges.map(([begin, chunk]) => [begin, new TextDecoder().decode(chunk)])).toEqual([
      [9, "and"],
      [0, "%PDF-"],
    ]);
  });

  it("fails to open when the file can no longer be read", async () => {
    library.getDocument.mockReturnValue({ promise: new Promise(() => {}), destroy: vi.fn(async () => {}) });
    const file = new Blob(["%PDF-1.4"]);
    const task = loadPdf(file);
    await settled();
    const transport = library.getDocument.mock.calls[0][0].range as Transport;
    vi.spyOn(Blob.prototype, "slice").mockReturnValue({ arrayBuffer: () => Promise.reject(new Error("The file was moved.")) } as unknown as Blob);
    transport.requestDataRange(0, 8);
    await expect(task.promise).rejects.toThrow("The file was moved.");
    vi.restoreAllMocks();
  });
});

describe("pdf.js made ready for a reader of study resources", () => {
  // Each case takes a fresh module, whose one worker is not yet made.
  async function freshPrepare(stored: string | null) {
    vi.resetModules();
    const { preparePdfForReader } = await import("./pdf");
    library.PDFWorker.made = 0;
    localStorage.clear();
    if (stored !== null) localStorage.setItem("eluvora-reading-resource", stored);
    return preparePdfForReader;
  }

  it.each([
    ["has read a resource before", "7", 1],
    ["never opened one", null, 0],
  ])("starts the worker two seconds after start-up when the person %s", async (_, stored, workers) => {
    vi.useFakeTimers();
    try {
      (await freshPrepare(stored))();
      await vi.advanceTimersByTimeAsync(1999);
      expect(library.PDFWorker.made).toBe(0);
      await vi.advanceTimersByTimeAsync(1);
      expect(library.PDFWorker.made).toBe(workers);
    } finally {
      vi.useRealTimers();
      localStorage.clear();
    }
  });

  it("reads and draws a one-page PDF of its own out of sight, and destroys it", async () => {
    const drawn = vi.fn(() => ({ promise: Promise.resolve(), cancel() {} }));
    const page = {
      getViewport: () => ({ width: 60, height: 30 }),
      render: drawn,
      streamTextContent: () => {
        const parts = [{ done: false, value: { items: [{ str: "Warm" }] } }, { done: true, value: undefined }];
        return { getReader: () => ({ read: async () => parts.shift()! }) };
      },
    };
    const destroy = vi.fn(async () => {});
    library.getDocument.mockReturnValue({ promise: Promise.resolve({ numPages: 1, getPage: async () => page }), destroy });
    vi.useFakeTimers();
    try {
      (await freshPrepare("7"))();
      await vi.advanceTimersByTimeAsync(2000);
    } finally {
      vi.useRealTimers();
      localStorage.clear();
    }
    await vi.waitFor(() => expect(destroy).toHaveBeenCalledTimes(1));
    expect(drawn).toHaveBeenCalledTimes(1);
    // Its cross-reference table points at its objects, so pdf.js reads it as it stands rather
    // than rebuilding the table, which the first real document would then wait behind.
    const text = new TextDecoder().decode(library.getDocument.mock.calls[0][0].data as Uint8Array);
    const table = Number(/startxref\n(\d+)\n%%EOF/.exec(text)![1]);
    expect(text.startsWith("xref\n", table)).toBe(true);
    const offsets = [...text.slice(table).matchAll(/^(\d{10}) 00000 n $/gm)].map((match) => Number(match[1]));
    expect(offsets).toHaveLength(5);
    offsets.forEach((at, k) => expect(text.startsWith(`${k + 1} 0 obj\n`, at)).toBe(true));
    expect(text).toMatch(/\/BaseFont \/Helvetica/);
  });

  it("loads nothing when called off before its time", async () => {
    vi.useFakeTimers();
    try {
      const cancel = (await freshPrepare("7"))();
      cancel();
      await vi.advanceTimersByTimeAsync(5000);
      expect(library.PDFWorker.made).toBe(0);
    } finally {
      vi.useRealTimers();
      localStorage.clear();
    }
  });
});
