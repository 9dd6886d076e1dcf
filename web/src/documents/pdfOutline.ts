// A PDF's outline as a flat list of bookmarks (with their depth), the filter over it, and the
// page a bookmark's destination leads to. The outline comes from an untrusted file: its depth and
// size are bounded and a destination that does not give a page of this PDF gives none.

export const MAX_BOOKMARKS = 5000;
const MAX_DEPTH = 64;
export const MAX_INDENT = 6;

/** An outline item as pdf.js gives it (only the fields read here). */
export interface OutlineItem {
  title?: unknown;
  dest?: unknown;
  items?: unknown;
}

export interface Bookmark {
  title: string;
  depth: number;
  /** The destination to resolve, or null for an entry shown as plain text. */
  dest: string | unknown[] | null;
}

/** The outline flattened in reading order; an empty title is left empty (the viewer names it). */
export function flattenOutline(outline: readonly OutlineItem[] | null | undefined): Bookmark[] {
  const result: Bookmark[] = [];
  const walk = (items: unknown, depth: number) => {
    if (!Array.isArray(items) || depth > MAX_DEPTH) return;
    for (const item of items as OutlineItem[]) {
      if (result.length >= MAX_BOOKMARKS) return;
      if (!item || typeof item !== "object") continue;
      const dest = typeof item.dest === "string" || Array.isArray(item.dest) ? item.dest : null;
      result.push({ title: typeof item.title === "string" ? item.title.trim() : "", depth, dest });
      walk(item.items, depth + 1);
    }
  };
  walk(outline, 0);
  return result;
}

/** The bookmarks whose title holds the filter, literally and case-insensitively. */
export function filterBookmarks(bookmarks: readonly Bookmark[], filter: string): Bookmark[] {
  const needle = filter.trim().toLowerCase();
  if (!needle) return [...bookmarks];
  return bookmarks.filter((bookmark) => bookmark.title.toLowerCase().includes(needle));
}

/** What resolving needs of the open document (pdf.js's proxy offers these). */
export interface DestinationSource {
  numPages: number;
  getDestination(name: string): Promise<unknown[] | null>;
  getPageIndex(ref: { num: number; gen: number }): Promise<number>;
}

const isRef = (value: unknown): value is { num: number; gen: number } =>
  !!value && typeof value === "object" && Number.isInteger((value as { num?: unknown }).num) && Number.isInteger((value as { gen?: unknown }).gen);

/** The 1-based page of a named or explicit destination, or null when it gives no page of this
 * PDF (a missing name, a broken reference, an index out of range). */
export async function destinationPage(source: DestinationSource, dest: string | unknown[] | null): Promise<number | null> {
  try {
    const explicit = typeof dest === "string" ? await source.getDestination(dest) : dest;
    if (!Array.isArray(explicit) || explicit.length === 0) return null;
    const target = explicit[0];
    const index = isRef(target) ? await source.getPageIndex(target) : target;
    if (typeof index !== "number" || !Number.isInteger(index) || index < 0 || index >= source.numPages) return null;
    return index + 1;
  } catch {
    return null;
  }
}
