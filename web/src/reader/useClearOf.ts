// Keeps a floating box clear of parts of the page: while the box would overlap one of them (the
// controls of the chapter's foot, or the verse selection bar, under the reader's floating
// controls), the box is lifted above it. A lift that would carry the box above the top of the
// area it floats over (a short pane, where the foot is most of what is in view) is not made: the
// box stays down, as over the text, and never covers the pane's toolbar.

import { useEffect, type RefObject } from "react";

const GAP = 8;

/** The lift each box is drawn with now (what its transform says). */
const drawnLift = new WeakMap<HTMLElement, number>();

/** Lifts `box` above each of `parts`, measured again while `scroller` scrolls or resizes, while its
 * content, the box or a part changes size, and when `key` changes. The lift is written to the box's
 * own transform in the frame that measured it, before that frame is drawn: left to a render, it
 * would be drawn a frame or more later (longer on a loaded machine), and the box would cover the
 * part it rises from in between. A lifted box's top stays below `ceiling` (a bar laid over the
 * scroller's top), or below the scroller's own top. */
export function useClearOf(
  box: RefObject<HTMLElement | null>,
  parts: readonly RefObject<HTMLElement | null>[],
  scroller: RefObject<HTMLElement | null>,
  key: unknown,
  ceiling?: RefObject<HTMLElement | null>,
): void {
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const floating = box.current;
      if (!floating) return;
      // The box's place without the lift it is drawn with.
      const drawn = drawnLift.get(floating) ?? 0;
      const boxRect = floating.getBoundingClientRect();
      const top = boxRect.top + drawn;
      const bottom = boxRect.bottom + drawn;
      const rects = parts.flatMap((part) => (part.current ? [part.current.getBoundingClientRect()] : []));
      // Lifted above one part, the box may meet another higher up: it rises until it meets none.
      let needed = 0;
      for (let moved = true; moved; ) {
        moved = false;
        for (const rect of rects) {
          const across = rect.left < boxRect.right && rect.right > boxRect.left;
          if (across && rect.top < bottom - needed && rect.bottom > top - needed) {
            needed = bottom - rect.top + GAP;
            moved = true;
          }
        }
      }
      const bar = ceiling?.current;
      const highest = (bar ? bar.getBoundingClientRect().bottom : element.getBoundingClientRect().top) + GAP;
      const lift = needed > 0 && needed <= top - highest ? Math.round(needed) : 0;
      if (lift === drawn) return;
      floating.style.transform = lift ? `translateY(-${lift}px)` : "";
      drawnLift.set(floating, lift);
      // Laying out text that scrolls into view (its paragraphs are laid out only as they come
      // near) can move the parts after this measure without a resize the observer is told of in
      // time: the next frame measures once more, and a lift that still holds ends there.
      schedule();
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    measure();
    element.addEventListener("scroll", schedule, { passive: true });
    window.addEventListener("resize", schedule);
    const observer = new ResizeObserver(schedule);
    observer.observe(element);
    // The text above a part gets its real height as it is laid out, which moves the part without
    // a scroll or a change of its own size: the scroller's content is watched too.
    for (const child of element.children) observer.observe(child);
    for (const part of parts) if (part.current) observer.observe(part.current);
    // The box itself changes size when its labels get their font or their language, which can
    // carry it across a part beside it.
    if (box.current) observer.observe(box.current);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      element.removeEventListener("scroll", schedule);
      window.removeEventListener("resize", schedule);
      observer.disconnect();
    };
  }, [box, parts, scroller, key, ceiling]);
}
