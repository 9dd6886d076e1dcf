// Every theme's text, secondary text and button text reach WCAG AA (4.5:1) on the surfaces they
// are drawn on, and so does text in a highlight on the light themes.
import { describe, expect, it } from "vitest";
import { builtInColors } from "../reading-settings/palette";
import { themes } from "./themes";

const channels = (hex: string) => [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
const luminance = (hex: string) => {
  const [r, g, b] = channels(hex).map((value) => {
    const c = value / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
export const contrast = (a: string, b: string) => {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
};
/** `top` at `opacity` percent over `under`. */
const blend = (top: string, opacity: number, under: string) =>
  "#" + channels(top).map((value, index) => Math.round((value * opacity + channels(under)[index] * (100 - opacity)) / 100).toString(16).padStart(2, "0")).join("");

const cases = themes.flatMap((theme) => {
  const p = theme.palette;
  if (!p) return [];
  return [
    [theme.label, "text on the page", p.foreground, p.background],
    [theme.label, "text on a surface", p.foreground, p.surface],
    [theme.label, "secondary text on the page", p.mutedText, p.background],
    [theme.label, "secondary text on a surface", p.mutedText, p.surface],
    [theme.label, "secondary text on muted", p.mutedText, p.muted],
    [theme.label, "button text", p.primaryText, p.primary],
    ...(theme.dark ? [] : builtInColors.map((color) => [theme.label, `text in a ${color.name.toLowerCase()} highlight`, p.foreground, blend(color.hex, color.opacity, p.background)])),
  ] as Array<[string, string, string, string]>;
});

describe("theme contrast", () => {
  it.each(cases)("%s: %s", (_, __, text, surface) => {
    expect(contrast(text, surface)).toBeGreaterThanOrEqual(4.5);
  });
});
