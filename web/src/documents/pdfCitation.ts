// Opening a PDF citation of a note: the cited PDF is found among the study resources by its
// title and the SHA-256 of its bytes, and opened at the cited page and place.

import { invoke } from "../native/bridge";
import type { ResourceLocation } from "./resourceSelection";

export const CITED_PDF_MISSING = "This PDF is unavailable. Add the original file to your study library to reopen this citation.";

export interface PdfCitationAttrs {
  title: string;
  firstPage: number;
  lastPage: number;
  top: number;
  sha256: string;
}

/** The attributes of a rendered citation element, or null when they are not a citation's. */
export function citationOf(element: Element): PdfCitationAttrs | null {
  try {
    const value = JSON.parse(element.getAttribute("data-pdf-citation") ?? "") as Partial<PdfCitationAttrs>;
    if (typeof value.title !== "string" || typeof value.sha256 !== "string" || !Number.isInteger(value.firstPage) || (value.firstPage as number) < 1) return null;
    return { title: value.title, sha256: value.sha256, firstPage: value.firstPage as number, lastPage: Number(value.lastPage) || (value.firstPage as number), top: Number(value.top) || 0 };
  } catch {
    return null;
  }
}

/** The place of the cited PDF; throws the sentence of a PDF that is not in the library. */
export async function citedLocation(citation: PdfCitationAttrs, revision: number): Promise<ResourceLocation> {
  const id = await invoke<number | null>("find_cited_pdf", { title: citation.title, sha256: citation.sha256 });
  if (id === null || id === undefined) throw new Error(CITED_PDF_MISSING);
  return { id, section: citation.firstPage - 1, pdfTop: citation.top, revision };
}
