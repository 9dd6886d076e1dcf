// Text must stay readable on a highlight whatever the theme: a highlight is drawn as its colour
// blended over the page, at its own opacity or at the highest lower one that keeps the page's
// text at WCAG AA contrast (4.5:1). On light pages the built-in colours keep their 48%; on dark
// pages a bright yellow is drawn fainter. The stored colour never changes.

import type { Palette } from "../preferences/themes";
import { resolve } from "./palette";

export const AA_CONTRAST = 4.5;

const channels = (hex: string) => [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));

function luminance(hex: string): number {
  const [r, g, b] = channels(hex).map((value) => {
    const c = value / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** WCAG contrast ratio of two "#rrggbb" colours. */
export function contrast(a: string, b: string): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

/** `top` at `opacity` percent over `under`, as "#rrggbb". */
export function blend(top: string, opacity: number, under: string): string {
  const below = channels(under);
  return "#" + channels(top).map((value, index) => Math.round((value * opacity + below[index] * (100 - opacity)) / 100).toString(16).padStart(2, "0")).join("");
}

/** The opaque colour a highlight is drawn in on this page, or null for a token that is no colour. */
export function legibleHighlight(token: string | null | undefined, page: Pick<Palette, "background" | "foreground">): string | null {
  const entry = resolve(token);
  if (!entry) return null;
  // Contrast only falls as opacity rises, so the first passing opacity from the top is the one.
  for (let opacity = entry.opacity; opacity > 0; opacity -= 1) {
    const drawn = blend(entry.hex, opacity, page.background);
    if (contrast(page.foreground, drawn) >= AA_CONTRAST) return drawn;
  }
  return page.background;
}

/** The colour behind a verse just arrived at: the page's accent, as strong as it can be drawn (at
 * most 22%) while the page's text on it keeps WCAG AA contrast. */
export function arrivalMark(page: Pick<Palette, "background" | "foreground" | "primary">): string {
  for (let opacity = 22; opacity > 0; opacity -= 1) {
    const drawn = blend(page.primary, opacity, page.background);
    if (contrast(page.foreground, drawn) >= AA_CONTRAST) return drawn;
  }
  return page.background;
}
