// Verse cards: the quotation of selected verses and its picture, drawn on a canvas 1080 px wide
// in one of three formats. The native side checks the PNG and writes it into Downloads.

import { entryByAbbreviation, entryById, type CatalogRow } from "../native/catalogRows";
import type { SelectedVerse } from "../reader/verseActions";
import { placeVerseLabels, verseLabelList } from "../reader/verseLabels";

export interface Quotation {
  reference: string;
  text: string;
  attribution: string;
  language: string;
  direction: string;
  quotation: string;
}

/** The attribution a quotation carries: the translation's own, except none for the 1954 Amharic
 * Bible's and for a public-domain catalog Bible's unchanged notice. */
export function quotationAttribution(translation: { abbreviation: string; language: string; attribution: string }, contentBibles: readonly CatalogRow[]): string {
  const trimmed = translation.attribution.trim();
  const amharic = entryById("amh-1954", contentBibles);
  if (amharic && (amharic.attribution ?? "").trim() === trimmed) return "";
  const entry = entryByAbbreviation(translation.abbreviation, translation.language, contentBibles);
  if (entry && entry.license === "Public domain" && (entry.attribution ?? "").trim() === trimmed) return "";
  return trimmed;
}

/** The quotation, or the sentence that says why the verses cannot be shared together. */
export function buildQuotation(verses: readonly SelectedVerse[], attribution: string): Quotation | string {
  const first = verses[0];
  if (!first || verses.length > 200 || verses.some((v) => v.translationId !== first.translationId || v.bookCode !== first.bookCode || v.chapter !== first.chapter))
    return "Choose verses from one Bible chapter to share.";
  const reference = `${first.bookName} ${first.chapter}:${verseLabelList(verses.map((v) => v.verse))} (${first.abbreviation})`;
  const text = verses.length === 1 ? first.text : verses.map((v) => `${v.verse} ${v.text}`).join("\n\n");
  const trimmed = attribution.trim();
  const quotation = [text, `— ${reference}`, ...(trimmed ? [trimmed] : [])].join("\n\n");
  return { reference, text, attribution: trimmed, language: first.language, direction: first.direction, quotation };
}

export const cardFormats = {
  square: { label: "Square", height: 1080, top: 104, bottom: 104 },
  portrait: { label: "Portrait", height: 1350, top: 120, bottom: 116 },
  story: { label: "Story", height: 1920, top: 190, bottom: 220 },
} as const;
export type CardFormat = keyof typeof cardFormats;
export const cardWidth = 1080;
const wrapWidth = 864;

export interface CardDesign {
  name: string;
  background: { solid: string } | { from: string; to: string } | { photo: string };
  color: string;
  font: "classic" | "clean" | "modern";
  style: "regular" | "bold" | "italic";
  alignment: "start" | "center" | "end";
  size: number;
  frame: boolean;
}

/** The built-in photo of the "Stillness" design, one of the interface's own files. */
export const builtInPhoto = "/splash-bible-study.webp";

export const cardTemplates: CardDesign[] = [
  { name: "Linen", background: { solid: "#f2e8d8" }, color: "#2c2920", font: "classic", style: "regular", alignment: "center", size: 68, frame: true },
  { name: "Stillness", background: { photo: builtInPhoto }, color: "#fff8e8", font: "classic", style: "regular", alignment: "center", size: 68, frame: false },
  { name: "Olive", background: { from: "#e1e6ce", to: "#b8c9aa" }, color: "#253225", font: "clean", style: "regular", alignment: "start", size: 68, frame: false },
  { name: "Nightfall", background: { from: "#253451", to: "#161c30" }, color: "#f3edec", font: "classic", style: "italic", alignment: "center", size: 68, frame: false },
  { name: "Terracotta", background: { solid: "#9f4535" }, color: "#fff1dc", font: "modern", style: "bold", alignment: "start", size: 68, frame: false },
  { name: "Ink", background: { solid: "#22232a" }, color: "#f6f0e6", font: "modern", style: "bold", alignment: "start", size: 68, frame: true },
  { name: "Alba", background: { from: "#f5d8be", to: "#edccd9" }, color: "#492e3d", font: "classic", style: "regular", alignment: "center", size: 68, frame: false },
  { name: "Seaglass", background: { from: "#b7d8d0", to: "#d6eaf3" }, color: "#193a43", font: "clean", style: "regular", alignment: "center", size: 68, frame: false },
];

/** The readable text colour on a background colour (#rrggbb), by its relative luminance. */
export function contrastColor(background: string): "#181818" | "#ffffff" {
  const channel = (offset: number) => {
    const c = parseInt(background.slice(offset, offset + 2), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const luminance = 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
  return luminance > 0.179 ? "#181818" : "#ffffff";
}

/** The veil over a photo: light behind dark text, dark behind light text. */
export function photoOverlay(textColor: string): string {
  return contrastColor(textColor) === "#ffffff" ? "rgba(255, 253, 245, 0.82)" : "rgba(13, 20, 17, 0.72)";
}

export const MAX_PHOTO_BYTES = 12_000_000;
const photoTypes = ["image/jpeg", "image/png", "image/webp"];

/** Null when the file can be a card's photo, else the sentence that says why not. */
export function photoFileProblem(file: { type: string; size: number }): string | null {
  return photoTypes.includes(file.type) && file.size <= MAX_PHOTO_BYTES ? null : "Choose a JPG, PNG, or WebP photo under 12 MB.";
}

/** Where a photo of the given size is drawn so that it covers the card, centred. */
export function coverRect(imageWidth: number, imageHeight: number, height: number): { x: number; y: number; width: number; height: number } {
  const scale = Math.max(cardWidth / imageWidth, height / imageHeight);
  const width = imageWidth * scale;
  const drawnHeight = imageHeight * scale;
  return { x: (cardWidth - width) / 2, y: (height - drawnHeight) / 2, width, height: drawnHeight };
}

export function isEthiopic(language: string): boolean {
  return /^(am|amh|ti|tir|gez)(-|$)/i.test(language);
}

export function fontFamily(font: CardDesign["font"], language: string): string {
  const ethiopic = isEthiopic(language);
  if (font === "classic") return ethiopic ? '"Noto Serif Ethiopic Variable", "Noto Sans Ethiopic", serif' : '"EB Garamond Variable", "Noto Sans Ethiopic", Georgia, serif';
  if (font === "clean") return ethiopic ? '"Noto Sans Ethiopic", sans-serif' : '"Inter Variable", "Noto Sans Ethiopic", sans-serif';
  return ethiopic ? '"Abyssinica SIL", "Noto Sans Ethiopic", serif' : '"Space Grotesk Variable", "Noto Sans Ethiopic", sans-serif';
}

/** Greedy wrapping by words; a word wider than the limit is broken between grapheme clusters. */
export function wrapLines(text: string, measure: (s: string) => number, limit = wrapWidth): string[] {
  const out: string[] = [];
  const segmenter = typeof Intl !== "undefined" && "Segmenter" in Intl ? new Intl.Segmenter(undefined, { granularity: "grapheme" }) : null;
  const graphemes = (word: string) => (segmenter ? [...segmenter.segment(word)].map((s) => s.segment) : [...word]);
  for (const source of text.split("\n")) {
    let line = "";
    for (const word of source.split(/\s+/).filter(Boolean)) {
      const joined = line ? `${line} ${word}` : word;
      if (measure(joined) <= limit) {
        line = joined;
        continue;
      }
      if (line) out.push(line);
      line = "";
      if (measure(word) <= limit) {
        line = word;
        continue;
      }
      for (const g of graphemes(word)) {
        if (line && measure(line + g) > limit) {
          out.push(line);
          line = g;
        } else line += g;
      }
    }
    out.push(line);
  }
  return out;
}

/** "eluvora-<book>-<chapter>-<labels>", only ASCII letters, digits and "-", at most 170. */
export function cardFileBase(verses: readonly SelectedVerse[]): string {
  const first = verses[0];
  return `eluvora-${first.bookCode}-${first.chapter}-${verses.map((v) => v.verse).join("-")}`.replace(/[^A-Za-z0-9-]/g, "").slice(0, 170);
}

const MIN_SIZE = 34;
const REFERENCE_LINE = 43;
const ATTRIBUTION_LINE = 32;
const ATTRIBUTION_GAP = 20;
const FOOTER_GAP = 34;

export interface CardLine {
  text: string;
  /** The middle of the line's box; the canvas draws with baseline "middle". */
  y: number;
  font: string;
}

export interface CardLayout {
  height: number;
  size: number;
  x: number;
  direction: "ltr" | "rtl";
  alignment: CardDesign["alignment"];
  lines: CardLine[];
  frame: { x: number; y: number; width: number; height: number; lineWidth: number; alpha: number } | null;
}

/** The three fonts of a card: the verse text at a size, the reference and the attribution. */
export function cardFonts(design: CardDesign, language: string, size = design.size) {
  const weight = design.style === "bold" ? "700 " : design.style === "italic" ? "italic " : "";
  const clean = fontFamily("clean", language);
  return { text: `${weight}${size}px ${fontFamily(design.font, language)}`, reference: `600 30px ${clean}`, attribution: `23px ${clean}` };
}

/** Where every line of the card goes. The text starts at the design's size and shrinks by 2 px
 * (not below 34) until it fits the room the margins and the reference leave; a string is the
 * sentence shown when even the smallest size does not fit. `measure` gives a text's width in a
 * canvas font. */
export function cardLayout(q: Quotation, design: CardDesign, format: CardFormat, measure: (font: string, text: string) => number): CardLayout | string {
  const shape = cardFormats[format];
  const fonts = cardFonts(design, q.language);
  const reference = wrapLines(q.reference, (s) => measure(fonts.reference, s));
  const attribution = q.attribution ? wrapLines(q.attribution, (s) => measure(fonts.attribution, s)) : [];
  const footer = reference.length * REFERENCE_LINE + (attribution.length ? ATTRIBUTION_GAP + attribution.length * ATTRIBUTION_LINE : 0);
  const room = shape.height - shape.top - shape.bottom - footer - FOOTER_GAP;
  let size = Math.max(MIN_SIZE, design.size);
  let font = cardFonts(design, q.language, size).text;
  let text = wrapLines(q.text, (s) => measure(font, s));
  while (text.length * Math.ceil(size * 1.27) > room) {
    if (size === MIN_SIZE) return "Choose a taller format or fewer verses. You can still copy the full quotation.";
    size = Math.max(MIN_SIZE, size - 2);
    font = cardFonts(design, q.language, size).text;
    text = wrapLines(q.text, (s) => measure(font, s));
  }
  const lineHeight = Math.ceil(size * 1.27);
  const direction = q.direction === "rtl" ? "rtl" : "ltr";
  const x = design.alignment === "center" ? cardWidth / 2 : (design.alignment === "start") === (direction === "ltr") ? 108 : cardWidth - 108;
  const lines: CardLine[] = [];
  let top = shape.top + (room - text.length * lineHeight) / 2;
  const place = (list: string[], height: number, lineFont: string) => {
    for (const line of list) {
      lines.push({ text: line, y: top + height / 2, font: lineFont });
      top += height;
    }
  };
  place(text, lineHeight, font);
  top += FOOTER_GAP;
  place(reference, REFERENCE_LINE, fonts.reference);
  if (attribution.length) {
    top += ATTRIBUTION_GAP;
    place(attribution, ATTRIBUTION_LINE, fonts.attribution);
  }
  const frame = design.frame ? { x: 50, y: 50, width: cardWidth - 100, height: shape.height - 100, lineWidth: 2, alpha: 0.32 } : null;
  return { height: shape.height, size, x, direction, alignment: design.alignment, lines, frame };
}

/** Draws the card; false when the device has no 2-D canvas, a sentence when the text does not
 * fit. A photo design draws the decoded `photo` (the caller loads it first), or the dark
 * fallback while there is none. */
export function drawCard(canvas: HTMLCanvasElement, q: Quotation, design: CardDesign, format: CardFormat, photo?: CanvasImageSource & { width: number; height: number }): boolean | string {
  const shape = cardFormats[format];
  canvas.width = cardWidth;
  canvas.height = shape.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return false;
  const layout = cardLayout(q, design, format, (font, text) => {
    ctx.font = font;
    return ctx.measureText(text).width;
  });
  if (typeof layout === "string") return layout;
  const background = design.background;
  if ("photo" in background) {
    // Under the photo, so a transparent picture or one still missing shows the dark fallback.
    ctx.fillStyle = "#181818";
    ctx.fillRect(0, 0, cardWidth, shape.height);
  }
  const shownPhoto = "photo" in background && photo && photo.width > 0 && photo.height > 0 ? photo : null;
  if (shownPhoto) {
    const at = coverRect(shownPhoto.width, shownPhoto.height, shape.height);
    ctx.drawImage(shownPhoto, at.x, at.y, at.width, at.height);
    ctx.fillStyle = photoOverlay(design.color);
  } else if ("solid" in background) ctx.fillStyle = background.solid;
  else if ("from" in background) {
    const gradient = ctx.createLinearGradient(0, 0, cardWidth, shape.height);
    gradient.addColorStop(0, background.from);
    gradient.addColorStop(1, background.to);
    ctx.fillStyle = gradient;
  }
  if (!("photo" in background) || shownPhoto) ctx.fillRect(0, 0, cardWidth, shape.height);
  if (layout.frame) {
    ctx.strokeStyle = design.color;
    ctx.globalAlpha = layout.frame.alpha;
    ctx.lineWidth = layout.frame.lineWidth;
    ctx.strokeRect(layout.frame.x, layout.frame.y, layout.frame.width, layout.frame.height);
    ctx.globalAlpha = 1;
  }
  ctx.direction = layout.direction;
  ctx.textAlign = layout.alignment;
  ctx.textBaseline = "middle";
  ctx.fillStyle = design.color;
  for (const line of layout.lines) {
    ctx.font = line.font;
    ctx.fillText(line.text, layout.x, line.y);
  }
  return true;
}

/** The labels of another Bible's chapter that hold the chosen verses (see `placeVerseLabels`);
 * null when a chosen label cannot be placed or a placed verse has no text. */
export function mapVerseLabels(chosen: readonly string[], target: { order: readonly string[]; texts: ReadonlyMap<string, string> }): string[] | null {
  const found = placeVerseLabels(chosen, target.order);
  return found && found.every((label) => (target.texts.get(label) ?? "").trim() !== "") ? found : null;
}
