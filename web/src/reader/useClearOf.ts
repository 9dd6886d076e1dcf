// Keeps a floating box clear of a part of the page: while the two would overlap (the chapter's
// own Previous/Next row under the reader's floating toolbar), the box is lifted above the part.

import { useEffect, useState, type RefObject } from "react";

const GAP = 8;

/** The lift in pixels that keeps `box` above `part`, updated while `scroller` scrolls or resizes. */
export function useClearOf(box: RefObject<HTMLElement | null>, part: RefObject<HTMLElement | null>, scroller: RefObject<HTMLElement | null>, key: unknown): number {
  const [lift, setLift] = useState(0);
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const floating = box.current;
      const target = part.current;
      if (!floating || !target) return setLift(0);
      setLift((current) => {
        // The box's place without the lift it has now.
        const boxRect = floating.getBoundingClientRect();
        const top = boxRect.top + current;
        const bottom = boxRect.bottom + current;
        const targetRect = target.getBoundingClientRect();
        const across = targetRect.left < boxRect.right && targetRect.right > boxRect.left;
        const overlap = across && targetRect.top < bottom && targetRect.bottom > top ? bottom - targetRect.top + GAP : 0;
        return Math.max(0, Math.round(overlap));
      });
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    measure();
    element.addEventListener("scroll", schedule, { passive: true });
    window.addEventListener("resize", schedule);
    const observer = new ResizeObserver(schedule);
    observer.observe(element);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      element.removeEventListener("scroll", schedule);
      window.removeEventListener("resize", schedule);
      observer.disconnect();
    };
  }, [box, part, scroller, key]);
  return lift;
}
