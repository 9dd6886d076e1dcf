// Finding text in a PDF: pages are searched in order for the first match on each, with a short
// snippet around it, and the search yields to the interface every 20 pages so that a long PDF
// never blocks the page. Also the check of a typed page number.

export const MAX_QUERY = 200;
const MAX_MATCHED_PAGES = 250;
const YIELD_EVERY = 20;
const BEFORE = 55;
const AFTER = 85;

export interface PdfHit {
  page: number;
  snippet: string;
}

export interface FindStatus {
  scanned: number;
  total: number;
  hits: PdfHit[];
  done: boolean;
  /** The search stopped at the matched-page limit before every page was searched. */
  stoppedEarly: boolean;
}

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

/** The query as searched: cut to 200 characters, trimmed, whitespace runs collapsed. */
export function normalizeQuery(query: string): string {
  return collapse(query.slice(0, MAX_QUERY));
}

/** The snippet of the first match: 55 characters before to 85 after, "…" where cut. */
export function snippetAt(text: string, index: number, length: number): string {
  const start = Math.max(0, index - BEFORE);
  const end = Math.min(text.length, index + length + AFTER);
  return `${start > 0 ? "…" : ""}${text.slice(start, end)}${end < text.length ? "…" : ""}`;
}

/** Searches pages 1…total with `pageText`, literally and case-insensitively. `onStatus` is
 * called at each match, every 20 pages and at the end; a raised `signal` stops the search. */
export async function findInPdf(
  total: number,
  pageText: (page: number) => Promise<string>,
  query: string,
  onStatus: (status: FindStatus) => void,
  signal: AbortSignal,
): Promise<FindStatus | null> {
  const needle = normalizeQuery(query).toLowerCase();
  const hits: PdfHit[] = [];
  const status = (scanned: number, done: boolean): FindStatus => ({ scanned, total, hits: [...hits], done, stoppedEarly: done && scanned < total });
  if (needle === "") return null;
  for (let page = 1; page <= total; page++) {
    if (signal.aborted) return null;
    const text = collapse(await pageText(page));
    const index = text.toLowerCase().indexOf(needle);
    if (index >= 0) {
      hits.push({ page, snippet: snippetAt(text, index, needle.length) });
      if (hits.length >= MAX_MATCHED_PAGES) {
        const last = status(page, true);
        onStatus(last);
        return last;
      }
      onStatus(status(page, false));
    }
    if (page % YIELD_EVERY === 0) {
      onStatus(status(page, false));
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }
  if (signal.aborted) return null;
  const last = status(total, true);
  onStatus(last);
  return last;
}

/** A typed page number: digits only, within 1…count; else null. */
export function pageNumberOf(text: string, count: number): number | null {
  if (!/^\d+$/.test(text.trim())) return null;
  const page = Number(text.trim());
  return page >= 1 && page <= count ? page : null;
}
