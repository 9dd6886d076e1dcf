// The place in a chapter kept by the verse at the top of the view rather than by pixels:
// paragraphs out of view are laid out with an estimated height until they are drawn, so a pixel
// offset given back later lands elsewhere, while the verse's number is found wherever it is.

import type { VerseAnchor } from "../pickers/visitHistory";

const numbers = (text: HTMLElement) => text.querySelectorAll<HTMLElement>("[data-verse-number]");

/** The verse whose number is the last at or above the top of the view (the first verse above the
 * chapter's first number), with its number's distance below the view's top. */
export function topVerse(scroller: HTMLElement, text: HTMLElement | null): VerseAnchor | undefined {
  if (!text) return undefined;
  const top = scroller.getBoundingClientRect().top;
  let found: { verse: string; offset: number } | undefined;
  for (const element of numbers(text)) {
    const offset = element.getBoundingClientRect().top - top;
    const verse = element.dataset.verseNumber;
    if (!verse) continue;
    if (offset > 1 && found) break;
    found = { verse, offset };
    if (offset > 1) break;
  }
  return found;
}

/** Scrolls so that the anchor's verse number stands where it stood; false when the verse is not in
 * the text. */
export function placeAnchor(scroller: HTMLElement, text: HTMLElement | null, anchor: VerseAnchor): boolean {
  const element = text?.querySelector<HTMLElement>(`[data-verse-number="${CSS.escape(anchor.verse)}"]`);
  if (!element) return false;
  const offset = element.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
  scroller.scrollTop += offset - anchor.offset;
  return true;
}

/** Places the anchor now and again in the next frames, while the paragraphs that come into view
 * get their real heights, unless the reader scrolls meanwhile. Answers the cancel function. */
export function holdAnchor(scroller: HTMLElement, text: HTMLElement | null, anchor: VerseAnchor, frames = 4, onPlaced?: () => void): () => void {
  if (!placeAnchor(scroller, text, anchor)) return () => {};
  let left = scroller.scrollTop;
  let request = 0;
  const again = (remaining: number) => {
    request = requestAnimationFrame(() => {
      if (scroller.scrollTop !== left || !text?.isConnected) return;
      placeAnchor(scroller, text, anchor);
      left = scroller.scrollTop;
      onPlaced?.();
      if (remaining > 1) again(remaining - 1);
    });
  };
  again(frames);
  return () => cancelAnimationFrame(request);
}
