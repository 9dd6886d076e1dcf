// Find matches drawn as CSS Custom Highlight ranges over the rendered chapter text, so that a new
// query repaints the text without rendering it again. Every reader on the page adds its ranges
// to two shared highlights, the matches and the active match, which the stylesheet colours as
// the match marks are coloured.

import type { FindMatch } from "./findText";

export const FIND_HIGHLIGHT = "eluvora-find";
export const FIND_ACTIVE_HIGHLIGHT = "eluvora-find-active";

/** Whether this web view draws highlight ranges (otherwise matches are drawn as marks). */
export function highlightRangesAvailable(): boolean {
  return typeof CSS !== "undefined" && "highlights" in CSS && !!CSS.highlights && typeof globalThis.Highlight === "function";
}

// Every reader's ranges by highlight. A change registers a new highlight holding them all in
// place of the old one: the web view then takes the whole set at once, where adding and deleting
// hundreds of ranges one by one on a registered highlight costs it for each range.
const drawnLists = new Map<string, Set<readonly Range[]>>([
  [FIND_HIGHLIGHT, new Set()],
  [FIND_ACTIVE_HIGHLIGHT, new Set()],
]);

function register(name: string): void {
  const lists = drawnLists.get(name)!;
  const all = [...lists].flat();
  if (all.length === 0) {
    CSS.highlights.delete(name);
    return;
  }
  const highlight = new Highlight(...all);
  // The active match is painted over any other highlight of the same text.
  if (name === FIND_ACTIVE_HIGHLIGHT) highlight.priority = 1;
  CSS.highlights.set(name, highlight);
}

/** The text node and offset `offset` characters into the element's text. */
function locate(element: Element, offset: number): [Text, number] | null {
  const only = element.firstChild;
  if (only && only === element.lastChild && only.nodeType === Node.TEXT_NODE) return [only as Text, offset];
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  let last: Text | null = null;
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (offset <= node.length) return [node, offset];
    offset -= node.length;
    last = node;
  }
  return last ? [last, last.length] : null;
}

/**
 * One range per piece of each match (a piece lies in one rendered text: the verse numbers
 * between two texts are never covered); the pieces of the match numbered `active` go to
 * `activeRanges`. The rendered texts carry their place in the find text as `data-find-at` and
 * their length as `data-find-length`.
 */
export function matchRanges(container: Element, matches: readonly FindMatch[], active: number): { ranges: Range[]; activeRanges: Range[] } {
  const ranges: Range[] = [];
  const activeRanges: Range[] = [];
  if (matches.length === 0) return { ranges, activeRanges };
  const texts = [...container.querySelectorAll("[data-find-at]")].map((element) => {
    const start = Number(element.getAttribute("data-find-at"));
    return { element, start, end: start + Number(element.getAttribute("data-find-length")) };
  });
  texts.sort((a, b) => a.start - b.start);
  let at = 0;
  matches.forEach((match, number) => {
    while (at < texts.length && texts[at].end <= match.start) at += 1;
    for (let piece = at; piece < texts.length && texts[piece].start < match.end; piece += 1) {
      const text = texts[piece];
      const from = locate(text.element, Math.max(match.start, text.start) - text.start);
      const to = locate(text.element, Math.min(match.end, text.end) - text.start);
      if (!from || !to) continue;
      const range = document.createRange();
      range.setStart(from[0], from[1]);
      range.setEnd(to[0], to[1]);
      (number === active ? activeRanges : ranges).push(range);
    }
  });
  return { ranges, activeRanges };
}

/** Puts the ranges in the shared highlights; the returned function takes them out again (with
 * `repaint` false it leaves the highlights as drawn, for a drawing that follows at once and
 * registers them anew). */
export function drawRanges({ ranges, activeRanges }: { ranges: readonly Range[]; activeRanges: readonly Range[] }): (repaint?: boolean) => void {
  const lists: Array<[string, readonly Range[]]> = [
    [FIND_HIGHLIGHT, ranges],
    [FIND_ACTIVE_HIGHLIGHT, activeRanges],
  ];
  for (const [name, list] of lists) drawnLists.get(name)!.add(list);
  for (const [name] of lists) register(name);
  let drawn = true;
  return (repaint = true) => {
    if (!drawn) return;
    drawn = false;
    for (const [name, list] of lists) drawnLists.get(name)!.delete(list);
    if (repaint) for (const [name] of lists) register(name);
  };
}
