// The PDF viewer's zoom and page gestures as plain arithmetic: the zoom range and its steps, the
// Ctrl/Command wheel and the two-finger pinch, and the single-page swipe and arrow keys.

export const MIN_ZOOM = 0.75;
export const MAX_ZOOM = 3;
export const ZOOM_STEP = 1.2;

export const clampZoom = (zoom: number): number => (Number.isFinite(zoom) ? Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom)) : 1);

/** The zoom after a Ctrl/Command wheel turn: e^(−deltaY × 0.003) for pixel deltas, with the
 * factor 0.08 for line or page deltas (which come in far smaller numbers). */
export function wheelZoom(zoom: number, deltaY: number, deltaMode: number): number {
  const factor = deltaMode === 0 ? 0.003 : 0.08;
  return clampZoom(zoom * Math.exp(-deltaY * factor));
}

/** The zoom during a pinch that started at `startZoom` with the fingers `startDistance` apart. */
export function pinchZoom(startZoom: number, startDistance: number, distance: number): number {
  if (!(startDistance > 0) || !(distance > 0)) return clampZoom(startZoom);
  return clampZoom(startZoom * (distance / startDistance));
}

/** The page step of a one-finger swipe in single-page mode: more than 55 px across and more
 * than 1.5 times its vertical travel; right to left goes forward. */
export function swipeStep(dx: number, dy: number): -1 | 0 | 1 {
  if (Math.abs(dx) <= 55 || Math.abs(dx) <= 1.5 * Math.abs(dy)) return 0;
  return dx < 0 ? 1 : -1;
}

/** Whether a key press belongs to the element it happened in rather than to page turning. */
export function ownsArrowKeys(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return !!target.closest("button, input, select, textarea, summary, [contenteditable]:not([contenteditable='false'])");
}

/** The page step of an arrow key without modifiers in single-page mode. */
export function arrowStep(event: Pick<KeyboardEvent, "key" | "altKey" | "ctrlKey" | "metaKey" | "shiftKey" | "target">): -1 | 0 | 1 {
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || ownsArrowKeys(event.target)) return 0;
  return event.key === "ArrowRight" ? 1 : event.key === "ArrowLeft" ? -1 : 0;
}
