// Verse cards: the quotation of selected verses and its picture, drawn on a canvas 1080 px wide
// in one of three formats. The native side checks the PNG and writes it into Downloads.

import type { SelectedVerse } from "../reader/verseActions";
import { verseLabelList } from "../reader/verseLabels";

export interface Quotation {
  reference: string;
  text: string;
  attribution: string;
  language: string;
  direction: string;
  quotation: string;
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

/** Draws the card; false when the device has no 2-D canvas. A photo design draws the decoded
 * `photo` (the caller loads it first), or the dark fallback while there is none. */
export function drawCard(canvas: HTMLCanvasElement, q: Quotation, design: CardDesign, format: CardFormat, photo?: CanvasImageSource & { width: number; height: number }): boolean {
  const spec = cardFormats[format];
  canvas.width = cardWidth;
  canvas.height = spec.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return false;
  const background = design.background;
  if ("photo" in background) {
    ctx.fillStyle = "#181818";
    ctx.fillRect(0, 0, cardWidth, spec.height);
    if (photo && photo.width > 0 && photo.height > 0) {
      const at = coverRect(photo.width, photo.height, spec.height);
      ctx.drawImage(photo, at.x, at.y, at.width, at.height);
      ctx.fillStyle = photoOverlay(design.color);
    }
  } else if ("solid" in background) ctx.fillStyle = background.solid;
  else {
    const gradient = ctx.createLinearGradient(0, 0, cardWidth, spec.height);
    gradient.addColorStop(0, background.from);
    gradient.addColorStop(1, background.to);
    ctx.fillStyle = gradient;
  }
  if (!("photo" in background) || photo) ctx.fillRect(0, 0, cardWidth, spec.height);
  if (design.frame) {
    ctx.strokeStyle = design.color;
    ctx.globalAlpha = 0.35;
    ctx.lineWidth = 3;
    ctx.strokeRect(48, 48, cardWidth - 96, spec.height - 96);
    ctx.globalAlpha = 1;
  }
  const weight = design.style === "bold" ? "700 " : design.style === "italic" ? "italic " : "";
  ctx.font = `${weight}${design.size}px ${fontFamily(design.font, q.language)}`;
  ctx.direction = q.direction === "rtl" ? "rtl" : "ltr";
  ctx.textAlign = design.alignment;
  ctx.textBaseline = "middle";
  ctx.fillStyle = design.color;
  const lines = wrapLines(q.text, (s) => ctx.measureText(s).width);
  const lineHeight = design.size * 1.3;
  const x = design.alignment === "center" ? cardWidth / 2 : (design.alignment === "start") === (ctx.direction === "ltr") ? 108 : cardWidth - 108;
  ctx.font = `23px ${fontFamily("clean", q.language)}`;
  const attribution = q.attribution ? wrapLines(q.attribution, (s) => ctx.measureText(s).width) : [];
  ctx.font = `${weight}${design.size}px ${fontFamily(design.font, q.language)}`;
  const footer = 30 * 1.4 + attribution.length * 23 * 1.4 + 40;
  const room = spec.height - spec.top - spec.bottom - footer;
  let y = spec.top + Math.max(0, (room - lines.length * lineHeight) / 2) + lineHeight / 2;
  for (const line of lines) {
    ctx.fillText(line, x, y);
    y += lineHeight;
  }
  y += 40;
  ctx.font = `600 30px ${fontFamily("clean", q.language)}`;
  ctx.fillText(`— ${q.reference}`, x, y);
  ctx.font = `23px ${fontFamily("clean", q.language)}`;
  attribution.forEach((line, i) => ctx.fillText(line, x, y + 42 + i * 23 * 1.4));
  return true;
}
