// The place in a chapter kept by the verse at the top of the view rather than by pixels.
// Paragraphs out of view skip their layout and stand at an estimated height (see ChapterText), so a
// pixel offset, the end of the scroll range or a verse's box read from that layout all move once the
// paragraphs are drawn. A jump (going back, a verse, Home, End, a page) therefore lays the whole
// chapter out first: the browser then remembers every paragraph's real height
// (contain-intrinsic-size: auto) after one rendered frame, and the layout stays true when they skip
// again. The place is then held for a few frames, until the reader scrolls.

import type { VerseAnchor } from "../pickers/visitHistory";

const numbers = (text: HTMLElement) => text.querySelectorAll<HTMLElement>("[data-verse-number]");

/** The line below which the text is read: the bottom of the sticky toolbar, else the scroller's top. */
export function viewTop(scroller: HTMLElement): number {
  const top = scroller.getBoundingClientRect().top;
  const toolbar = scroller.querySelector<HTMLElement>(":scope > [data-reader-toolbar]");
  return Math.max(top, toolbar ? toolbar.getBoundingClientRect().bottom : top);
}

/** The verse numbers that can be measured, with their distance below `line`: a paragraph that
 * skips its layout (out of view) answers stale boxes for what it holds, so the numbers of one lying
 * wholly above the line are passed over, and the walk ends at the first paragraph below it. */
function* measured(text: HTMLElement, line: number): Generator<VerseAnchor> {
  let block: Element | null = null;
  let box: DOMRect | null = null;
  for (const element of numbers(text)) {
    const verse = element.dataset.verseNumber;
    if (!verse) continue;
    const holder = element.closest("[data-block]");
    if (holder !== block) {
      block = holder;
      box = holder ? holder.getBoundingClientRect() : null;
    }
    if (box && box.bottom <= line) continue;
    yield { verse, offset: element.getBoundingClientRect().top - line };
    if (box && box.top > line + 1) return;
  }
}

/** The verse whose number is the last at or above `line` (by default the top of the view), with its
 * number's distance below it; when no number in view stands above it, the first one below. */
export function topVerse(scroller: HTMLElement, text: HTMLElement | null, line = viewTop(scroller)): VerseAnchor | undefined {
  if (!text) return undefined;
  let found: VerseAnchor | undefined;
  for (const anchor of measured(text, line)) {
    if (anchor.offset > 1 && found) break;
    found = anchor;
    if (anchor.offset > 1) break;
  }
  return found;
}

// The text elements laid out whole, with the width and font size they were laid out at: while
// these stay, the heights the browser remembers are the real ones.
const laidOut = new WeakMap<HTMLElement, string>();
const layoutKey = (text: HTMLElement) => `${text.clientWidth}/${getComputedStyle(text).fontSize}`;

/** Lays every paragraph of the text out now (unless it was at this width and size); answers the
 * function that lets them skip their layout again, to be called once a frame has rendered them. */
export function layOutWhole(text: HTMLElement): () => void {
  const key = layoutKey(text);
  if (laidOut.get(text) === key) return () => {};
  const blocks = [...text.querySelectorAll<HTMLElement>("[data-block]")];
  for (const block of blocks) block.style.contentVisibility = "visible";
  return () => {
    for (const block of blocks) block.style.removeProperty("content-visibility");
    if (text.isConnected) laidOut.set(text, layoutKey(text));
  };
}

/** Where a jump goes: a verse's number at `offset` px below the view's top, the chapter's top, or
 * its end. */
export type PlaceTarget = VerseAnchor | "top" | "end";

const range = (scroller: HTMLElement) => Math.max(0, scroller.scrollHeight - scroller.clientHeight);

/** The scroll position of a target in the layout as it is; null when the text lacks the verse. */
export function targetScrollTop(scroller: HTMLElement, text: HTMLElement | null, target: PlaceTarget): number | null {
  if (target === "top") return 0;
  if (target === "end") return range(scroller);
  const element = text?.querySelector<HTMLElement>(`[data-verse-number="${CSS.escape(target.verse)}"]`);
  if (!element) return null;
  // Past the end of the range the browser stops the scroll at the end.
  return Math.max(0, scroller.scrollTop + element.getBoundingClientRect().top - viewTop(scroller) - target.offset);
}

/** Frames a place must stay the same before the hold ends, and the most frames it is held. */
const STEADY_FRAMES = 3;
const MOST_FRAMES = 90;

/** Lays the text out whole, puts the target in place, and holds it there frame after frame while
 * late layout (fonts, paragraphs drawn) would move it, until it has stayed put or the reader
 * scrolls with the wheel, a touch, a key or the pointer. `onPlaced` hears of each position set.
 * Answers the cancel function; false in place of it when the text lacks the verse. */
export function holdPlace(scroller: HTMLElement, text: HTMLElement | null, where: PlaceTarget | (() => PlaceTarget | undefined), onPlaced?: () => void): (() => void) | false {
  const release = text ? layOutWhole(text) : () => {};
  // A target given as a function is read from the whole layout.
  const target = typeof where === "function" ? where() : where;
  const first = target === undefined ? null : targetScrollTop(scroller, text, target);
  if (target === undefined || first === null) {
    release();
    return false;
  }
  const started = performance.now();
  let request = 0;
  let released = false;
  const letGo = () => {
    if (released) return;
    released = true;
    release();
  };
  const inputs = ["wheel", "touchstart", "keydown", "pointerdown"] as const;
  const stop = () => {
    cancelAnimationFrame(request);
    for (const input of inputs) scroller.removeEventListener(input, onInput);
    letGo();
  };
  // The press that asked for the jump may still be on its way up through the scroller.
  function onInput(event: Event) {
    if (event.timeStamp > started) stop();
  }
  for (const input of inputs) scroller.addEventListener(input, onInput, { passive: true });
  const place = (wanted: number) => {
    if (Math.abs(scroller.scrollTop - wanted) > 0.5) scroller.scrollTop = wanted;
    onPlaced?.();
  };
  place(first);
  let steady = 0;
  let last = scroller.scrollTop;
  const next = (frame: number) => {
    request = requestAnimationFrame(() => {
      if (!scroller.isConnected || (text && !text.isConnected)) return stop();
      // A frame has drawn the whole text: its heights are remembered, the paragraphs may skip again.
      if (frame === 1) letGo();
      const wanted = targetScrollTop(scroller, text, target);
      if (wanted === null) return stop();
      place(wanted);
      steady = Math.abs(scroller.scrollTop - last) <= 0.5 ? steady + 1 : 0;
      last = scroller.scrollTop;
      if ((steady >= STEADY_FRAMES && frame > 1) || frame >= MOST_FRAMES) return stop();
      next(frame + 1);
    });
  };
  next(0);
  return stop;
}

/** How far a page moves: the view's height below the toolbar, less two lines, so that the last
 * whole line in view before stays in sight (the line cut at the view's foot is the other). */
export function pageHeight(scroller: HTMLElement, text: HTMLElement | null): number {
  const view = scroller.getBoundingClientRect().bottom - viewTop(scroller);
  const line = text ? parseFloat(getComputedStyle(text).lineHeight) : NaN;
  return Math.max(view / 2, view - 2 * (Number.isFinite(line) ? line : 32));
}

/** The verse at the top of the view once it has moved by `delta` px, with its offset there. */
export const anchorAt = (scroller: HTMLElement, text: HTMLElement | null, delta: number): VerseAnchor | undefined => topVerse(scroller, text, viewTop(scroller) + delta);
