// A PDF quotation as note content: the quoted lines, the citation that leads back to the PDF's
// page, and an empty paragraph to write on.

import type { DocNode } from "../notes/noteDocument";
import type { PdfQuotation } from "./PdfViewer";

export function pdfQuotationBlocks(quotation: PdfQuotation): DocNode[] {
  const lines = quotation.text.split("\n").map((line) => line.trim()).filter(Boolean);
  const { title, firstPage, lastPage, top, sha256 } = quotation;
  return [
    { type: "blockquote", content: lines.map((line) => ({ type: "paragraph", content: [{ type: "text", text: line }] })) },
    { type: "paragraph", content: [{ type: "pdfCitation", attrs: { title, firstPage, lastPage, top, sha256 } }] },
    { type: "paragraph" },
  ];
}
