// A reader's place told by its verses rather than by pixels. Paragraphs out of view are laid out
// with an estimated height until they are drawn, so a scroll fraction means another verse in each
// reader and again after a restart; a verse label and how far the view's top has gone towards the
// next verse number mean the same place in any reader of that chapter, in any translation.
//
// The view's top is the bottom of the reader's sticky toolbar (when the scroller holds one), so two
// readers whose toolbars wrap differently still line their verses up under their toolbars.

/** Where a reader's view begins: a verse label, and how far (0–1) its top has gone from that
 * verse's number to the next one. */
export interface VersePlace {
  verse: string;
  into: number;
}

interface Mark {
  verse: string;
  /** Content offset of the verse number, in the scroller's scrollTop units. */
  at: number;
}

/** The line below which the text is read: the bottom of the sticky toolbar, else the scroller's top. */
function viewTop(scroller: HTMLElement): number {
  const top = scroller.getBoundingClientRect().top;
  const toolbar = scroller.querySelector<HTMLElement>(":scope > [data-reader-toolbar]");
  const bottom = toolbar ? toolbar.getBoundingClientRect().bottom : top;
  return Math.max(top, bottom);
}

/** Whether a paragraph's text is not laid out now (skipped while out of view): the boxes of the verse
 * numbers inside it then tell an old layout. */
const skipped = (inner: { element: HTMLElement }[]) =>
  inner.some(({ element }) => typeof element.checkVisibility === "function" && !element.checkVisibility({ contentVisibilityAuto: true } as CheckVisibilityOptions));

/** The verse numbers of the shown chapter in document order (a label's first number only). The
 * numbers of a paragraph not laid out are spread evenly over its estimated box. */
function marks(scroller: HTMLElement): { marks: Mark[]; top: number } {
  const top = viewTop(scroller);
  const offset = scroller.scrollTop - top;
  const seen = new Set<string>();
  const found: Mark[] = [];
  let block: HTMLElement | null = null;
  let inner: { element: HTMLElement; verse: string; at: number }[] = [];
  const flush = () => {
    if (block && inner.length > 0) {
      const box = block.getBoundingClientRect();
      const [blockTop, blockBottom] = [offset + box.top, offset + box.bottom];
      const spread = skipped(inner);
      inner.forEach(({ verse, at }, index) => found.push({ verse, at: spread ? blockTop + (index / inner.length) * (blockBottom - blockTop) : at }));
    } else for (const { verse, at } of inner) found.push({ verse, at });
    inner = [];
  };
  for (const element of scroller.querySelectorAll<HTMLElement>("[data-chapter-text] [data-verse-number]")) {
    const verse = element.dataset.verseNumber;
    if (!verse || seen.has(verse)) continue;
    seen.add(verse);
    const holder = element.closest<HTMLElement>("[data-block]");
    if (holder !== block) {
      flush();
      block = holder;
    }
    inner.push({ element, verse, at: offset + element.getBoundingClientRect().top });
  }
  flush();
  return { marks: found, top };
}

const range = (scroller: HTMLElement) => Math.max(0, scroller.scrollHeight - scroller.clientHeight);
const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The verse whose number is the last at or above the view's top (the first verse while the top is
 * above it); null when no verse is shown. */
export function versePlace(scroller: HTMLElement): VersePlace | null {
  const { marks: found } = marks(scroller);
  if (found.length === 0) return null;
  const position = scroller.scrollTop;
  let index = 0;
  while (index + 1 < found.length && found[index + 1].at <= position + 0.5) index += 1;
  const start = found[index].at;
  const end = index + 1 < found.length ? found[index + 1].at : Math.max(start, range(scroller));
  const into = end > start ? clamp((position - start) / (end - start), 0, 1) : 0;
  return { verse: found[index].verse, into };
}

/** The scroll position that puts a place at the view's top; null when the reader lacks the verse. */
export function placeScrollTop(scroller: HTMLElement, place: VersePlace): number | null {
  const { marks: found } = marks(scroller);
  const index = found.findIndex((mark) => mark.verse === place.verse);
  if (index < 0) return null;
  const start = found[index].at;
  const end = index + 1 < found.length ? found[index + 1].at : Math.max(start, range(scroller));
  return clamp(start + place.into * (end - start), 0, range(scroller));
}

// Reading progress (0–1) by verses: the top of the chapter, then one equal share for each verse
// number up to the end of the scroll range. A progress written by one layout gives the same verse
// back in another, which a pixel fraction does not.

/** The reader's progress through the verses of its chapter; the pixel fraction when it shows none. */
export function verseProgress(scroller: HTMLElement): number {
  const max = range(scroller);
  if (max <= 0 || scroller.scrollTop <= 0) return 0;
  const { marks: found } = marks(scroller);
  if (found.length === 0) return clamp(scroller.scrollTop / max, 0, 1);
  const stops = [0, ...found.map((mark) => clamp(mark.at, 0, max)), max];
  const position = scroller.scrollTop;
  let segment = 0;
  while (segment + 2 < stops.length && stops[segment + 1] <= position) segment += 1;
  const [start, end] = [stops[segment], stops[segment + 1]];
  const into = end > start ? clamp((position - start) / (end - start), 0, 1) : 0;
  return clamp((segment + into) / (stops.length - 1), 0, 1);
}

/** The scroll position of a progress given by `verseProgress`. */
export function progressScrollTop(scroller: HTMLElement, progress: number): number {
  const max = range(scroller);
  if (max <= 0 || progress <= 0) return 0;
  const { marks: found } = marks(scroller);
  if (found.length === 0) return clamp(progress, 0, 1) * max;
  const stops = [0, ...found.map((mark) => clamp(mark.at, 0, max)), max];
  const scaled = clamp(progress, 0, 1) * (stops.length - 1);
  const segment = Math.min(stops.length - 2, Math.floor(scaled));
  return clamp(stops[segment] + (scaled - segment) * (stops[segment + 1] - stops[segment]), 0, max);
}

/** Sets a reader to a progress now and again in the next frames, while the paragraphs that come
 * into view get their real heights (the browser may move the scroll meanwhile to keep drawn text in
 * place), until the user scrolls it with the wheel, a touch, a key or the pointer. `onPlaced` hears
 * of each position set. Answers the cancel function. */
export function holdProgress(scroller: HTMLElement, progress: number, onPlaced?: () => void, frames = 12): () => void {
  let request = 0;
  const inputs = ["wheel", "touchstart", "keydown", "pointerdown"] as const;
  const cancel = () => {
    cancelAnimationFrame(request);
    for (const input of inputs) scroller.removeEventListener(input, cancel);
  };
  for (const input of inputs) scroller.addEventListener(input, cancel, { passive: true });
  const place = () => {
    const target = progressScrollTop(scroller, progress);
    if (Math.abs(scroller.scrollTop - target) > 0.5) scroller.scrollTop = target;
    onPlaced?.();
  };
  place();
  const again = (remaining: number) => {
    request = requestAnimationFrame(() => {
      if (!scroller.isConnected) return cancel();
      place();
      if (remaining > 1) again(remaining - 1);
      else cancel();
    });
  };
  again(frames);
  return cancel;
}
