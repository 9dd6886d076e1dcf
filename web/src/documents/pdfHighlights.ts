// PDF highlights: kept in local storage per PDF (keyed by its fingerprint, so they follow the
// document rather than the library row), each a colour over rectangles given as fractions of
// the page box. Highlighting a selection first cuts the selected area out of every older
// highlight, so highlights never overlap; removing cuts without adding.

import { builtInColors, buildToken, resolve } from "../reading-settings/palette";
import { readStorage, writeStorage } from "../preferences/storage";

export interface PdfRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface PdfHighlightPage {
  page: number;
  rects: PdfRect[];
}

export interface PdfHighlight {
  id: string;
  text: string;
  pages: PdfHighlightPage[];
  color: string;
}

/** A selection in the PDF's pages: its text and, per page, its rectangles. */
export interface PdfSelection {
  text: string;
  pages: PdfHighlightPage[];
}

export const HIGHLIGHTS_EVENT = "eluvora-pdf-highlights-change";
const MIN_PIECE = 0.0005;

export function highlightsKey(fingerprints: ReadonlyArray<string | null | undefined>, title: string): string {
  return `eluvora-pdf-highlights:${fingerprints[1] || fingerprints[0] || title}`;
}

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

function readRect(value: unknown): PdfRect | null {
  const rect = value as Partial<PdfRect> | null;
  if (!rect || typeof rect !== "object") return null;
  const parts = [rect.left, rect.top, rect.width, rect.height];
  if (!parts.every((part) => typeof part === "number" && Number.isFinite(part))) return null;
  return { left: rect.left!, top: rect.top!, width: rect.width!, height: rect.height! };
}

function readPages(value: unknown[]): PdfHighlightPage[] {
  const pages: PdfHighlightPage[] = [];
  for (const item of value) {
    const entry = item as { page?: unknown; rects?: unknown } | null;
    if (!entry || !Number.isSafeInteger(entry.page) || (entry.page as number) < 1 || !Array.isArray(entry.rects)) continue;
    const rects = entry.rects.map(readRect).filter((rect): rect is PdfRect => rect !== null);
    if (rects.length) pages.push({ page: entry.page as number, rects });
  }
  return pages;
}

/** A colour as stored: a valid token, or "#rrggbb"/"#rrggbbaa" made into a custom token. */
export function readColor(value: unknown): string | null {
  if (typeof value !== "string") return null;
  if (resolve(value)) return value;
  const hex = /^#([0-9a-fA-F]{6})([0-9a-fA-F]{2})?$/.exec(value);
  if (!hex) return null;
  const opacity = hex[2] === undefined ? 48 : Math.max(1, Math.round((parseInt(hex[2], 16) / 255) * 100));
  return buildToken("PDF highlight", hex[1], opacity);
}

/** The stored list as far as it can be read; entries that break the rules are dropped. */
export function parseHighlights(text: string | null): PdfHighlight[] {
  if (text === null) return [];
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(stored)) return [];
  const list: PdfHighlight[] = [];
  for (const item of stored) {
    const entry = item as Partial<PdfHighlight> | null;
    if (!entry || typeof entry.id !== "string" || typeof entry.text !== "string" || !Array.isArray(entry.pages)) continue;
    const color = readColor(entry.color);
    if (!color) continue;
    list.push({ id: entry.id, text: entry.text, pages: readPages(entry.pages), color });
  }
  return list;
}

export function loadHighlights(key: string): PdfHighlight[] {
  return parseHighlights(readStorage(key));
}

/** Stores the whole list and tells this window's viewers; false when storage refused it. */
export function saveHighlights(key: string, list: PdfHighlight[]): boolean {
  if (!writeStorage(key, JSON.stringify(list))) return false;
  window.dispatchEvent(new CustomEvent(HIGHLIGHTS_EVENT, { detail: key }));
  return true;
}

function overlaps(a: PdfRect, b: PdfRect): boolean {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

/** What is left of `rect` outside `cut`: up to four pieces (above, below, left, right), the
 * slivers of MIN_PIECE or less dropped. */
export function subtractRect(rect: PdfRect, cut: PdfRect): PdfRect[] {
  if (!overlaps(rect, cut)) return [rect];
  const right = rect.left + rect.width;
  const bottom = rect.top + rect.height;
  const cutRight = cut.left + cut.width;
  const cutBottom = cut.top + cut.height;
  const middleTop = Math.max(rect.top, cut.top);
  const middleBottom = Math.min(bottom, cutBottom);
  const pieces: PdfRect[] = [
    { left: rect.left, top: rect.top, width: rect.width, height: cut.top - rect.top },
    { left: rect.left, top: cutBottom, width: rect.width, height: bottom - cutBottom },
    { left: rect.left, top: middleTop, width: cut.left - rect.left, height: middleBottom - middleTop },
    { left: cutRight, top: middleTop, width: right - cutRight, height: middleBottom - middleTop },
  ];
  return pieces.filter((piece) => piece.width > MIN_PIECE && piece.height > MIN_PIECE);
}

/** The list with the selection's area cut out of every highlight; highlights left without
 * rectangles go. */
export function cutSelection(list: PdfHighlight[], selection: PdfSelection): PdfHighlight[] {
  const result: PdfHighlight[] = [];
  for (const highlight of list) {
    const pages: PdfHighlightPage[] = [];
    for (const part of highlight.pages) {
      const cuts = selection.pages.filter((page) => page.page === part.page).flatMap((page) => page.rects);
      let rects = part.rects;
      for (const cut of cuts) rects = rects.flatMap((rect) => subtractRect(rect, cut));
      if (rects.length) pages.push({ page: part.page, rects });
    }
    if (pages.length) result.push(pages === highlight.pages ? highlight : { ...highlight, pages });
  }
  return result;
}

export function applyHighlight(list: PdfHighlight[], selection: PdfSelection, color: string, id: string): PdfHighlight[] {
  return [...cutSelection(list, selection), { id, text: selection.text.trim(), pages: selection.pages, color }];
}

/** Whether any highlight lies under the selection. */
export function selectionOverlaps(list: PdfHighlight[], selection: PdfSelection): boolean {
  return list.some((highlight) =>
    highlight.pages.some((part) =>
      selection.pages.some((page) => page.page === part.page && page.rects.some((cut) => part.rects.some((rect) => overlaps(rect, cut)))),
    ),
  );
}

/** The most recently added highlight under the point (fractions of the page box), or null. */
export function highlightAt(list: PdfHighlight[], page: number, x: number, y: number): PdfHighlight | null {
  for (let k = list.length - 1; k >= 0; k--) {
    const hit = list[k].pages.some(
      (part) => part.page === page && part.rects.some((rect) => x >= rect.left && x <= rect.left + rect.width && y >= rect.top && y <= rect.top + rect.height),
    );
    if (hit) return list[k];
  }
  return null;
}

/** The client rectangles of the range over each page box it meets, as fractions of that box. */
export function selectionPages(range: Range, pages: HTMLElement[]): PdfHighlightPage[] {
  const rects = Array.from(range.getClientRects()).filter((rect) => rect.width > 0 && rect.height > 0);
  const result: PdfHighlightPage[] = [];
  for (const element of pages) {
    if (!range.intersectsNode(element)) continue;
    const box = element.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) continue;
    const own: PdfRect[] = [];
    for (const rect of rects) {
      if (rect.bottom <= box.top || rect.top >= box.bottom || rect.right <= box.left || rect.left >= box.right) continue;
      const left = clamp01((rect.left - box.left) / box.width);
      const top = clamp01((rect.top - box.top) / box.height);
      const right = clamp01((rect.right - box.left) / box.width);
      const bottom = clamp01((rect.bottom - box.top) / box.height);
      if (right > left && bottom > top) own.push({ left, top, width: right - left, height: bottom - top });
    }
    if (own.length) result.push({ page: Number(element.dataset.pdfPage), rects: own });
  }
  return result;
}

export const DEFAULT_HIGHLIGHT = builtInColors[0].value;
