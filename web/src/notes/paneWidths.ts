// The widths of the Notes page's collections and notes panes: kept in local storage, read back
// only when they are finite numbers, and always fitted to the page so the detail pane keeps at
// least 300 px beside them.

export interface PaneWidths {
  collections: number;
  notes: number;
}

export const PANE_WIDTHS_KEY = "eluvora-notes-pane-widths";
export const DEFAULT_PANE_WIDTHS: PaneWidths = { collections: 224, notes: 288 };
const COLLECTIONS_MIN = 170;
const COLLECTIONS_MAX = 360;
const NOTES_MIN = 220;
const NOTES_MAX = 500;
const DETAIL_MIN = 300;

const clamp = (value: number, min: number, max: number) => Math.min(Math.max(value, min), Math.max(min, max));

/** The stored widths, each clamped to its bounds; anything unreadable gives the default. */
export function readPaneWidths(storage: Pick<Storage, "getItem"> | undefined = globalThis.localStorage): PaneWidths {
  let stored: unknown = null;
  try {
    stored = JSON.parse(storage?.getItem(PANE_WIDTHS_KEY) ?? "null");
  } catch {
    return { ...DEFAULT_PANE_WIDTHS };
  }
  const field = (name: keyof PaneWidths, min: number, max: number) => {
    const value = stored && typeof stored === "object" ? (stored as Record<string, unknown>)[name] : undefined;
    return typeof value === "number" && Number.isFinite(value) ? clamp(value, min, max) : DEFAULT_PANE_WIDTHS[name];
  };
  return { collections: field("collections", COLLECTIONS_MIN, COLLECTIONS_MAX), notes: field("notes", NOTES_MIN, NOTES_MAX) };
}

export function writePaneWidths(widths: PaneWidths, storage: Pick<Storage, "setItem"> | undefined = globalThis.localStorage): void {
  try {
    storage?.setItem(PANE_WIDTHS_KEY, JSON.stringify(widths));
  } catch {
    // A full or unavailable storage only loses the remembered widths.
  }
}

export interface PaneLayout {
  /** The page's own width. */
  width: number;
  /** The detail pane (the inline editor) is part of the page. */
  inline: boolean;
  showCollections: boolean;
}

/** The bounds each pane may take on a page of this layout. */
export function paneBounds(layout: PaneLayout, collections: number): { collections: [number, number]; notes: [number, number] } {
  const collectionsMax = layout.inline && layout.showCollections ? Math.min(COLLECTIONS_MAX, layout.width - NOTES_MIN - DETAIL_MIN - 2) : COLLECTIONS_MAX;
  const shownCollections = layout.showCollections ? clamp(collections, COLLECTIONS_MIN, collectionsMax) : 0;
  const notesMax =
    layout.inline && layout.width >= 560
      ? Math.min(NOTES_MAX, layout.width - shownCollections - DETAIL_MIN - (layout.showCollections ? 2 : 1))
      : NOTES_MAX;
  return {
    collections: [COLLECTIONS_MIN, Math.max(COLLECTIONS_MIN, collectionsMax)],
    notes: [NOTES_MIN, Math.max(NOTES_MIN, notesMax)],
  };
}

/** The widths the panes are drawn at: the wanted widths fitted into the layout's bounds. */
export function fittedWidths(wanted: PaneWidths, layout: PaneLayout): PaneWidths {
  const bounds = paneBounds(layout, wanted.collections);
  return { collections: clamp(wanted.collections, ...bounds.collections), notes: clamp(wanted.notes, ...bounds.notes) };
}
