// Turns one chosen file into the record the native import takes: {name, text, document?}. Text
// and Markdown go as their text; a PDF as one empty "Page n" section per page with the file
// kept beside the record (the import uploads it, or sends it in base64 to a host without
// uploads); an EPUB as its readable chapters. Refusals are sentences shown to the user.
// A PDF's pages are counted by pdf.js reading the file in ranges: a large file is never read
// whole into the page for its count.

import { EpubError, readEpub, type ResourceSection } from "./epub";
import { withPdf } from "./pdf";

export interface ResourceDocument {
  format: "pdf" | "epub";
  sections: ResourceSection[];
  data: string | null;
}

export interface ResourceRecord {
  name: string;
  text: string;
  document?: ResourceDocument;
  /** A PDF's file, while its document's data is null. */
  bytes?: Blob;
}

export type { ResourceSection };

export const SIZE_REFUSAL = "Choose text files up to 5 MB, EPUB files up to 25 MB, or PDF files up to 100 MB.";
export const KIND_REFUSAL = "Choose text, Markdown, PDF or EPUB files.";
export const PAGES_REFUSAL = "Choose a PDF with up to 10,000 pages.";
export const TOO_MUCH_TEXT = "This book contains too much text to index.";

const LIMITS: Record<string, number> = { txt: 5_000_000, md: 5_000_000, markdown: 5_000_000, epub: 25_000_000, pdf: 100_000_000 };
const MAX_PAGES = 10_000;
const MAX_TEXT_BYTES = 5_000_000;

export class ConversionError extends Error {}

export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot < 0 ? name : name.slice(dot + 1)).toLowerCase();
}

async function fileBytes(file: Blob): Promise<Uint8Array> {
  return new Uint8Array(await file.arrayBuffer());
}

/** The PDF's page count, through a loader that tests may replace. */
export type PageCounter = (file: Blob) => Promise<number>;
const countPdfPages: PageCounter = (file) => withPdf(file, async (pdf) => pdf.numPages);

export async function convert(file: File, countPages: PageCounter = countPdfPages): Promise<ResourceRecord> {
  const extension = extensionOf(file.name);
  const limit = LIMITS[extension];
  if (limit === undefined) throw new ConversionError(KIND_REFUSAL);
  if (file.size > limit) throw new ConversionError(SIZE_REFUSAL);

  if (extension === "pdf") {
    const pages = await countPages(file);
    if (pages > MAX_PAGES) throw new ConversionError(PAGES_REFUSAL);
    const sections = Array.from({ length: pages }, (_, k) => ({ title: `Page ${k + 1}`, text: "" }));
    return { name: file.name, text: "\n\n".repeat(Math.max(0, pages - 1)), document: { format: "pdf", sections, data: null }, bytes: file };
  }
  if (extension === "epub") {
    let sections: ResourceSection[];
    try {
      sections = readEpub(await fileBytes(file));
    } catch (error) {
      throw error instanceof EpubError ? error : new ConversionError(String(error));
    }
    const text = sections.map((section) => section.text).join("\n\n");
    if (new TextEncoder().encode(text).length > MAX_TEXT_BYTES) throw new ConversionError(TOO_MUCH_TEXT);
    return { name: file.name, text, document: { format: "epub", sections, data: null } };
  }
  return { name: file.name, text: new TextDecoder().decode(await fileBytes(file)) };
}
