// Colour arithmetic of the themes: WCAG contrast and blending of "#rrggbb" colours.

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
