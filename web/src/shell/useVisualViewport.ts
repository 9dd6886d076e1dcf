// The mobile layout's view of the visual viewport: its height as --app-viewport-height, and
// whether the on-screen keyboard is open (the viewport more than 150 px shorter than the largest
// height seen at this width).

import { useEffect, useState } from "react";

export const KEYBOARD_THRESHOLD_PX = 150;

export function useVisualViewport(active: boolean): { keyboardOpen: boolean } {
  const [keyboardOpen, setKeyboardOpen] = useState(false);
  useEffect(() => {
    const root = document.documentElement;
    const viewport = window.visualViewport;
    if (!active || !viewport) {
      root.style.removeProperty("--app-viewport-height");
      setKeyboardOpen(false);
      return;
    }
    let width = Math.round(viewport.width);
    let largest = viewport.height;
    const update = () => {
      if (Math.round(viewport.width) !== width) {
        width = Math.round(viewport.width);
        largest = viewport.height;
      }
      largest = Math.max(largest, viewport.height);
      root.style.setProperty("--app-viewport-height", `${viewport.height}px`);
      setKeyboardOpen(largest - viewport.height > KEYBOARD_THRESHOLD_PX);
    };
    update();
    viewport.addEventListener("resize", update);
    return () => {
      viewport.removeEventListener("resize", update);
      root.style.removeProperty("--app-viewport-height");
    };
  }, [active]);
  return { keyboardOpen };
}
