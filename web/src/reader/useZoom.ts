// Zoom: Ctrl/⌘ with the wheel, or a two-finger pinch, scales the chapter text within limits.

import { useEffect, useState, type RefObject } from "react";

const ZOOM_MIN = 0.75;
const ZOOM_MAX = 3;
const clampZoom = (value: number) => Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, value));

/** `attachKey` changes when the scroller element may have been replaced. */
export function useZoom(scroller: RefObject<HTMLDivElement | null>, active: boolean, attachKey: unknown): number {
  const [zoom, setZoom] = useState(1);
  useEffect(() => {
    const element = scroller.current;
    if (!element || !active) return;
    const onWheel = (event: WheelEvent) => {
      if (!(event.ctrlKey || event.metaKey)) return;
      event.preventDefault();
      const k = event.deltaMode === 0 ? 0.003 : 0.08;
      setZoom((value) => clampZoom(value * Math.exp(-event.deltaY * k)));
    };
    let pinch: number | null = null;
    const distance = (touches: TouchList) => Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);
    const onTouchStart = (event: TouchEvent) => {
      pinch = event.touches.length === 2 ? distance(event.touches) : null;
    };
    const onTouchMove = (event: TouchEvent) => {
      if (pinch === null || event.touches.length !== 2) return;
      const next = distance(event.touches);
      const ratio = next / pinch;
      pinch = next;
      setZoom((value) => clampZoom(value * ratio));
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    element.addEventListener("touchstart", onTouchStart, { passive: true });
    element.addEventListener("touchmove", onTouchMove, { passive: true });
    return () => {
      element.removeEventListener("wheel", onWheel);
      element.removeEventListener("touchstart", onTouchStart);
      element.removeEventListener("touchmove", onTouchMove);
    };
  }, [scroller, active, attachKey]);
  return zoom;
}
