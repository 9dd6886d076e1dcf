// The box of the note editor floating over the app: opened centred near the top, and always kept
// within the window with a margin of 8 px, whatever the window or the user does to it.

export interface FloatingBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Viewport {
  width: number;
  height: number;
}

const MIN_WIDTH = 340;
const MIN_HEIGHT = 288;
const MARGIN = 8;

const clamp = (value: number, min: number, max: number) => Math.min(Math.max(value, min), Math.max(min, max));

/** Sized to fit the window (at least 340 × 288), then moved to stay 8 px inside it. */
export function clampBox(box: FloatingBox, viewport: Viewport): FloatingBox {
  const width = clamp(box.width, MIN_WIDTH, viewport.width - 2 * MARGIN);
  const height = clamp(box.height, MIN_HEIGHT, viewport.height - 2 * MARGIN);
  return {
    width,
    height,
    left: clamp(box.left, MARGIN, viewport.width - width - MARGIN),
    top: clamp(box.top, MARGIN, viewport.height - height - MARGIN),
  };
}

export function initialBox(viewport: Viewport): FloatingBox {
  return clampBox({ width: 900, height: Math.min(790, viewport.height - 72), left: (viewport.width - 900) / 2, top: 56 }, viewport);
}

/** A resize from the corner: the top-left corner stays, the far edges stay inside the window. */
export function resizeBox(box: FloatingBox, width: number, height: number, viewport: Viewport): FloatingBox {
  return clampBox(
    {
      ...box,
      width: clamp(width, MIN_WIDTH, viewport.width - box.left - MARGIN),
      height: clamp(height, MIN_HEIGHT, viewport.height - box.top - MARGIN),
    },
    viewport,
  );
}
