// @vitest-environment node
// Every theme's text, secondary text and button text reach WCAG AA (4.5:1) on the surfaces they
// are drawn on, and so does text in every built-in highlight as the reader draws it.
import { describe, expect, it } from "vitest";
import { arrivalMark, blend, contrast, highlightLook, redLetterInk } from "../reading-settings/legibility";
import { builtInColors } from "../reading-settings/palette";
import { destructiveColors, findMarkColors, RED_LETTER, themes } from "./themes";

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
    ...(() => {
      const { destructive, destructiveForeground } = destructiveColors(p, theme.dark);
      return [
        [theme.label, "a warning on the page", destructive, p.background],
        [theme.label, "a warning on a surface", destructive, p.surface],
        [theme.label, "a warning on muted", destructive, p.muted],
        [theme.label, "a warning in an error box", destructive, blend(destructive, 10, p.background)],
        [theme.label, "text of a removing button", destructiveForeground, destructive],
      ];
    })(),
    ...(() => {
      const { mark, active } = findMarkColors(p, theme.dark);
      const red = theme.dark ? RED_LETTER.dark : RED_LETTER.light;
      return [mark, active].flatMap((under, at) => {
        const name = at === 0 ? "a find mark" : "the active find mark";
        return [
          [theme.label, `text on ${name}`, p.foreground, under],
          [theme.label, `secondary text on ${name}`, p.mutedText, under],
          [theme.label, `red-letter text on ${name}`, red, under],
        ];
      });
    })(),
    ...builtInColors.flatMap((color) => {
      const look = highlightLook(color.value, p)!;
      return [
        [theme.label, `text in a ${color.name.toLowerCase()} highlight`, look.color, look.background],
        [theme.label, `red-letter text in a ${color.name.toLowerCase()} highlight`, redLetterInk(look, theme.dark), look.background],
      ];
    }),
    // Custom colours across the range, at full strength and half.
    ...["custom:ffffff:100:White", "custom:808080:100:Grey", "custom:777777:50:Grey", "custom:3050ff:100:Blue", "custom:ff0000:70:Red", "custom:000000:100:Black"].flatMap((token) => {
      const look = highlightLook(token, p)!;
      return [
        [theme.label, `text in ${token}`, look.color, look.background],
        [theme.label, `red-letter text in ${token}`, redLetterInk(look, theme.dark), look.background],
      ];
    }),
  ] as Array<[string, string, string, string]>;
});

describe("theme contrast", () => {
  it.each(cases)("%s: %s", (_, __, text, surface) => {
    expect(contrast(text, surface)).toBeGreaterThanOrEqual(4.5);
  });
});

describe("find marks", () => {
  // A mark must show on the page, and the active match's ring stand out from the page and the marks
  // as a control's outline does (3:1).
  it.each(themes.filter((theme) => theme.palette).map((theme) => [theme.label, theme] as const))("%s", (_, theme) => {
    const p = theme.palette!;
    const { mark, active, ring } = findMarkColors(p, theme.dark);
    expect(mark).not.toBe(p.background);
    expect(active).not.toBe(mark);
    for (const under of [p.background, mark, active]) expect(contrast(ring, under)).toBeGreaterThanOrEqual(3);
  });
});

describe("highlights as drawn", () => {
  const page = (name: string) => themes.find((theme) => theme.label === name)!.palette!;
  // The palette's colour at its own opacity; the text on it the page's own while that reads.
  it.each([
    ["Paper", "yellow", blend("#fffe00", 48, page("Paper").background), page("Paper").foreground],
    ["GitHub", "yellow", blend("#fffe00", 48, page("GitHub").background), page("GitHub").background],
    ["Dusk", "yellow", blend("#fffe00", 48, page("Dusk").background), page("Dusk").background],
    ["Dusk", "custom:3050ff:10:Faint blue", blend("#3050ff", 10, page("Dusk").background), page("Dusk").foreground],
  ])("%s, %s", (theme, token, background, color) => {
    expect(highlightLook(token, page(theme))).toEqual({ background, color });
  });
  // Red-letter text keeps a red where one reaches AA on the highlight, the page's own first.
  it.each([
    ["Paper", "yellow", RED_LETTER.light],
    ["Soft Gray", "pink", "#9f0712"],
    ["Dusk", "yellow", null],
    ["Dusk", "custom:ffff00:100:Bright yellow", "#c10007"],
    ["Dusk", "custom:3050ff:10:Faint blue", RED_LETTER.dark],
  ])("red letters on %s, %s", (theme, token, red) => {
    const look = highlightLook(token, page(theme))!;
    expect(redLetterInk(look, themes.find((entry) => entry.label === theme)!.dark)).toBe(red ?? look.color);
  });
  it("draws nothing for a token that is no colour", () => {
    expect(highlightLook("not a colour", page("Paper"))).toBeNull();
  });
});

describe("the verse arrived at", () => {
  it("is marked visibly on every page", () => {
    for (const theme of themes) if (theme.palette) expect(arrivalMark(theme.palette)).not.toBe(theme.palette.background);
  });
});
