// Find matches drawn as boxes in a layer under the text, at the height of the matched glyphs (a
// range's client rectangles are its text boxes, the font's ascent to its descent, where a
// highlight range is painted over the whole line box and fills the gaps between lines). Only the
// matches in or near the view are measured and drawn, again as the view scrolls or the text
// reflows, so that a new query costs its visible marks and not every match in a long chapter.
// The text is untouched: a new query or a move to another match never renders it again.
//
// Marks lie under the text in its own stacking order (the host is positioned and isolated), so
// the text is drawn over them; a mark under a box with a background of its own (a highlighted
// verse) would be hidden, so such a match, and the active one, get a ring drawn over the text.

export const FIND_MARK_CLASS = "eluvora-find-mark";
export const FIND_RING_CLASS = "eluvora-find-ring";

/** Whether this web view measures ranges (otherwise the text draws the matches as marks). */
export function markLayerAvailable(): boolean {
  return typeof Range !== "undefined" && typeof Range.prototype.getClientRects === "function" && typeof Range.prototype.getBoundingClientRect === "function";
}

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
  match: number;
  active: boolean;
  covered: boolean;
}

/** The matches' pieces, one range per rendered text a match covers, made when first asked for. */
export interface MatchPieces {
  count: number;
  of: (match: number) => readonly Range[];
}

export const noPieces: MatchPieces = { count: 0, of: () => [] };

/** Pieces already made, as a list by match. */
export function listedPieces(list: readonly (readonly Range[])[]): MatchPieces {
  return { count: list.length, of: (match) => list[match] ?? [] };
}

export interface MarkLayerOptions {
  /** The element the text scrolls in (the window when there is none). */
  scroller: () => HTMLElement | null;
  /** Boxes with a background of their own inside the text: a match inside one is ringed. */
  covered?: string;
}

function layerElement(name: string, zIndex: number): HTMLElement {
  const element = document.createElement("div");
  element.setAttribute(name, "");
  element.setAttribute("aria-hidden", "true");
  element.style.cssText = `position:absolute;left:0;top:0;width:0;height:0;overflow:visible;pointer-events:none;z-index:${zIndex}`;
  return element;
}

export class FindMarkLayer {
  private host: HTMLElement | null = null;
  private pieces: MatchPieces = noPieces;
  private active = -1;
  private readonly under = layerElement("data-find-layer", -1);
  private readonly over = layerElement("data-find-rings", 1);
  /** The part of the host (its own coordinates) whose matches are drawn. */
  private drawnSpan: { top: number; bottom: number } | null = null;
  private watched: { scroller: EventTarget; observer: ResizeObserver | null } | null = null;

  constructor(private readonly options: MarkLayerOptions) {}

  /** Draws the matches over `host`'s text; with `paint` false only at the next `refresh` (a
   * scroll to the active match that follows at once would move them all again). */
  draw(host: HTMLElement, pieces: MatchPieces, active: number, paint = true): void {
    this.host = host;
    this.pieces = pieces;
    this.active = active;
    this.drawnSpan = null;
    if (pieces.count === 0) {
      this.clear();
      return;
    }
    if (this.under.parentNode !== host) host.append(this.under);
    if (this.over.parentNode !== host) host.append(this.over);
    this.watch();
    if (paint) this.paint();
  }

  /** Takes every mark out. */
  clear(): void {
    this.pieces = noPieces;
    this.active = -1;
    this.drawnSpan = null;
    this.unwatch();
    this.under.replaceChildren();
    this.over.replaceChildren();
    this.drawnKeys.clear();
    this.under.remove();
    this.over.remove();
  }

  /** The view moved or the text reflowed: draws the matches that came near the view. */
  refresh = (): void => {
    if (this.pieces.count === 0) return;
    const host = this.host;
    const span = this.drawnSpan;
    if (host && span) {
      const view = this.view();
      const top = host.getBoundingClientRect().top;
      if (view.top - top >= span.top && view.bottom - top <= span.bottom) return;
    }
    this.paint();
  };

  /** The text reflowed (a resize, a zoom, a font): every drawn mark is measured again. */
  reflow = (): void => {
    if (this.pieces.count > 0) this.paint();
  };

  /** The client rectangle of the active match's first piece. */
  activeBox(): DOMRect | null {
    if (this.active < 0 || this.active >= this.pieces.count) return null;
    return this.pieces.of(this.active)[0]?.getBoundingClientRect() ?? null;
  }

  private view(): { top: number; bottom: number } {
    const scroller = this.options.scroller();
    const box = scroller?.getBoundingClientRect();
    const top = Math.max(0, box?.top ?? 0);
    const bottom = Math.min(window.innerHeight, box?.bottom ?? window.innerHeight);
    return bottom > top ? { top, bottom } : { top: 0, bottom: window.innerHeight };
  }

  private paint(): void {
    const host = this.host;
    const pieces = this.pieces;
    if (!host) return;
    // All measuring first, then all writing, so the layout is made once.
    const view = this.view();
    // A little of the text above and below the view is drawn too, so that a short scroll has its
    // marks at once.
    const margin = Math.max(100, (view.bottom - view.top) / 4);
    const top = view.top - margin;
    const bottom = view.bottom + margin;
    const hostBox = host.getBoundingClientRect();
    const firstBox = (match: number) => pieces.of(match)[0]?.getBoundingClientRect();
    // Matches are in the text's order, which is its order down the page.
    let low = 0;
    let high = pieces.count;
    while (low < high) {
      const middle = (low + high) >> 1;
      const box = firstBox(middle);
      if (box && box.bottom < top) low = middle + 1;
      else high = middle;
    }
    const boxes: Box[] = [];
    const covered = this.options.covered;
    const add = (match: number) => {
      for (const range of pieces.of(match)) {
        const parent = range.startContainer.parentElement;
        const inside = !!covered && !!parent?.closest(covered);
        for (const rect of range.getClientRects()) {
          if (rect.width < 0.5 || rect.height < 0.5) continue;
          const box = { left: rect.left - hostBox.left - host.clientLeft, top: rect.top - hostBox.top - host.clientTop, width: rect.width, height: rect.height, match, active: match === this.active, covered: inside };
          // Pieces of one match side by side on a line (a word half in bold) make one mark.
          const last = boxes[boxes.length - 1];
          if (last && last.match === match && Math.abs(last.top - box.top) < 0.5 && Math.abs(last.height - box.height) < 0.5 && Math.abs(box.left - (last.left + last.width)) < 1) {
            last.width = box.left + box.width - last.left;
            last.covered ||= box.covered;
          } else boxes.push(box);
        }
      }
    };
    let end = low;
    for (; end < pieces.count; end += 1) {
      const box = firstBox(end);
      if (box && box.top > bottom) break;
      add(end);
    }
    // The active match is drawn wherever it is: it is about to be scrolled to.
    if (this.active >= 0 && this.active < pieces.count && (this.active < low || this.active >= end)) add(this.active);
    this.drawnSpan = { top: top - hostBox.top, bottom: bottom - hostBox.top };
    this.write(boxes);
  }

  /** What each drawn box was last given, so that one left as it was is not written again. */
  private readonly drawnKeys = new Map<Element, string>();

  private write(boxes: readonly Box[]): void {
    const place = (element: HTMLElement, box: Box) => {
      const key = `${box.left} ${box.top} ${box.width} ${box.height} ${box.match} ${box.active}`;
      if (this.drawnKeys.get(element) === key) return;
      this.drawnKeys.set(element, key);
      element.style.cssText = `left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px`;
      element.dataset.findMatch = String(box.match);
      if (box.active) element.dataset.findActive = "";
      else delete element.dataset.findActive;
    };
    const fill = (layer: HTMLElement, list: readonly Box[], className: string) => {
      const kept = layer.children;
      for (let at = 0; at < list.length; at += 1) {
        let element = kept[at] as HTMLElement | undefined;
        if (!element) {
          element = document.createElement("div");
          element.className = className;
          layer.append(element);
        }
        place(element, list[at]);
      }
      while (layer.children.length > list.length) {
        this.drawnKeys.delete(layer.lastElementChild!);
        layer.lastElementChild!.remove();
      }
    };
    fill(this.under, boxes, FIND_MARK_CLASS);
    fill(this.over, boxes.filter((box) => box.active || box.covered), FIND_RING_CLASS);
  }

  private watch(): void {
    if (this.watched) return;
    const scroller: EventTarget = this.options.scroller() ?? window;
    scroller.addEventListener("scroll", this.refresh, { passive: true });
    window.addEventListener("resize", this.reflow);
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(this.reflow) : null;
    if (observer && this.host) observer.observe(this.host);
    this.watched = { scroller, observer };
  }

  private unwatch(): void {
    if (!this.watched) return;
    this.watched.scroller.removeEventListener("scroll", this.refresh);
    window.removeEventListener("resize", this.reflow);
    this.watched.observer?.disconnect();
    this.watched = null;
  }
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
 * Each match's pieces, one range per rendered text it covers (a piece lies in one rendered
 * text: the verse numbers between two texts are never covered), each made when first asked for.
 * The rendered texts carry their place in the find text as `data-find-at` and their length as
 * `data-find-length`.
 */
export function matchRanges(container: Element, matches: readonly { start: number; end: number }[]): MatchPieces {
  if (matches.length === 0) return noPieces;
  const texts = [...container.querySelectorAll("[data-find-at]")].map((element) => {
    const start = Number(element.getAttribute("data-find-at"));
    return { element, start, end: start + Number(element.getAttribute("data-find-length")) };
  });
  texts.sort((a, b) => a.start - b.start);
  const made: (Range[] | undefined)[] = new Array(matches.length);
  const of = (number: number): Range[] => {
    const known = made[number];
    if (known) return known;
    const match = matches[number];
    // The first text that ends after the match's start.
    let low = 0;
    let high = texts.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (texts[middle].end <= match.start) low = middle + 1;
      else high = middle;
    }
    const ranges: Range[] = [];
    for (let piece = low; piece < texts.length && texts[piece].start < match.end; piece += 1) {
      const text = texts[piece];
      const from = locate(text.element, Math.max(match.start, text.start) - text.start);
      const to = locate(text.element, Math.min(match.end, text.end) - text.start);
      if (!from || !to) continue;
      const range = document.createRange();
      range.setStart(from[0], from[1]);
      range.setEnd(to[0], to[1]);
      ranges.push(range);
    }
    made[number] = ranges;
    return ranges;
  };
  return { count: matches.length, of };
}
