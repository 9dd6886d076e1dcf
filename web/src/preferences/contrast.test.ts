// @vitest-environment node
// Every theme's text, secondary text and button text reach WCAG AA (4.5:1) on the surfaces they
// are drawn on, and so does text in every built-in highlight as the reader draws it.
import { describe, expect, it } from "vitest";
import { arrivalMark, blend, contrast, legibleHighlight } from "../reading-settings/legibility";
import { builtInColors } from "../reading-settings/palette";
import { themes } from "./themes";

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
    [theme.label, "text of the verse arrived at", p.foreground, arrivalMark(p)],
    ...builtInColors.map((color) => [theme.label, `text in a ${color.name.toLowerCase()} highlight`, p.foreground, legibleHighlight(color.value, p)]),
  ] as Array<[string, string, string, string]>;
});

describe("theme contrast", () => {
  it.each(cases)("%s: %s", (_, __, text, surface) => {
    expect(contrast(text, surface)).toBeGreaterThanOrEqual(4.5);
  });
});

describe("highlights as drawn", () => {
  const page = (name: string) => themes.find((theme) => theme.label === name)!.palette!;
  it.each([
    // A light page keeps the colour's own opacity; a dark one draws a bright colour fainter.
    ["Paper", "yellow", blend("#fffe00", 48, page("Paper").background)],
    ["Dusk", "yellow", blend("#fffe00", 33, page("Dusk").background)],
    ["Dusk", "custom:3050ff:10:Faint blue", blend("#3050ff", 10, page("Dusk").background)],
    ["Paper", "not a colour", null],
  ])("%s, %s", (theme, token, drawn) => {
    expect(legibleHighlight(token, page(theme))).toBe(drawn);
  });
});

describe("the verse arrived at", () => {
  it("is marked visibly on every page", () => {
    for (const theme of themes) if (theme.palette) expect(arrivalMark(theme.palette)).not.toBe(theme.palette.background);
  });
});
