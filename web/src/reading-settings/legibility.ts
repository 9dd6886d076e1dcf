// Text must stay readable on a highlight whatever the theme. A highlight is drawn in its own colour
// at its own opacity over the page (the palette's colours are kept as they are); where the page's
// text would not reach WCAG AA contrast (4.5:1) on it, as a light text on a bright colour on a dark
// page, the text in that highlight takes the page's background colour, else black or white,
// whichever reads. The stored colour never changes.

import { RED_LETTER_REDS, type Palette } from "../preferences/themes";
import { AA_CONTRAST, blend, contrast } from "../preferences/colours";
import { resolve } from "./palette";

export { AA_CONTRAST, blend, contrast } from "../preferences/colours";

/** How a highlight is drawn on a page: its opaque colour and the colour of the text on it, and
 * where the text view draws red letters, the colour of red-letter text on it. */
export type HighlightLook = { background: string; color: string; redLetter?: string };

/** The text colour that reads on `drawn`: the page's own text when it does, else the page's
 * background, else black or white (one of which always reaches AA on any colour). */
export function highlightInk(drawn: string, page: Pick<Palette, "background" | "foreground">): string {
  for (const ink of [page.foreground, page.background]) if (contrast(ink, drawn) >= AA_CONTRAST) return ink;
  return contrast("#000000", drawn) >= contrast("#ffffff", drawn) ? "#000000" : "#ffffff";
}

/** The look of a highlight on this page, or null for a token that is no colour. */
export function highlightLook(token: string | null | undefined, page: Pick<Palette, "background" | "foreground">): HighlightLook | null {
  const entry = resolve(token);
  if (!entry) return null;
  const background = blend(entry.hex, entry.opacity, page.background);
  return { background, color: highlightInk(background, page) };
}

/** The colour of red-letter text on a highlight: a red where one reaches AA on it (the page's own
 * red first), else the highlight's own text colour. A highlight drawn in a mid tone, as every
 * built-in colour is on a dark page, has no red that reads on it. */
export function redLetterInk(look: HighlightLook, dark: boolean): string {
  return RED_LETTER_REDS[dark ? "dark" : "light"].find((red) => contrast(red, look.background) >= AA_CONTRAST) ?? look.color;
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
