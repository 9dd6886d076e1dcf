// Markdown from outside (study files, articles) as HTML that is safe to place in the page: marked
// parses it with raw HTML turned into text and only safe link addresses, and DOMPurify then keeps
// only plain formatting, so no script, event handler, frame, form or "javascript:" address
// reaches the page. The one Markdown renderer of the interface: study texts and Corvane articles
// differ only in the options below.

import DOMPurify from "dompurify";
import { Marked, type RendererObject } from "marked";

const SAFE_ADDRESS = /^(?:https?:|mailto:|#)/i;

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

export interface MarkdownOptions {
  /** The address a link keeps, or "" for a link shown as its text only (default: any safe address). */
  link?: (href: string) => string;
  /** What an image becomes: its description as text (the default), or nothing. */
  images?: "text" | "drop";
  /** What raw HTML in the text becomes: text (the default), or nothing. */
  rawHtml?: "text" | "drop";
  /** A paragraph whose whole text matches is a section heading (h3), as articles write them. */
  sectionHeading?: RegExp;
}

const keepSafe = (href: string) => (SAFE_ADDRESS.test(href.trim()) ? href : "");

function renderer({ link = keepSafe, images = "text", rawHtml = "text", sectionHeading }: MarkdownOptions): RendererObject {
  return {
    // Safe by construction: raw HTML becomes text, a link keeps only an allowed address, an image
    // shows at most its description. DOMPurify below is the second line.
    html({ text }) {
      return rawHtml === "drop" ? "" : escapeHtml(text);
    },
    link({ href, title, tokens }) {
      const label = this.parser.parseInline(tokens);
      const kept = SAFE_ADDRESS.test(href.trim()) ? link(href) : "";
      if (!kept) return label;
      return `<a href="${escapeHtml(kept)}"${title ? ` title="${escapeHtml(title)}"` : ""}>${label}</a>`;
    },
    image({ text }) {
      return images === "drop" ? "" : escapeHtml(text);
    },
    paragraph({ tokens, text }) {
      if (sectionHeading && sectionHeading.test(text.trim()) && tokens.every((token) => token.type === "text"))
        return `<h3>${escapeHtml(text.trim())}</h3>\n`;
      return `<p>${this.parser.parseInline(tokens)}</p>\n`;
    },
  };
}

// Every kept link must have a safe address; any other href is removed whatever the parser made of it.
DOMPurify.addHook("afterSanitizeAttributes", (node) => {
  const href = node.getAttribute?.("href");
  if (href !== null && href !== undefined && !SAFE_ADDRESS.test(href.trim())) node.removeAttribute("href");
});

const ALLOWED_TAGS = ["div", "p", "br", "hr", "h1", "h2", "h3", "h4", "h5", "h6", "strong", "em", "del", "code", "pre", "blockquote",
  "ul", "ol", "li", "a", "table", "thead", "tbody", "tr", "th", "td"];

// One parser for each set of options (callers keep theirs in a constant).
const parsers = new WeakMap<MarkdownOptions, Marked>();
const STUDY_TEXT: MarkdownOptions = {};

/** The HTML of a Markdown text, within one wrapping <div>. */
export function renderMarkdown(source: string, options: MarkdownOptions = STUDY_TEXT): string {
  let parser = parsers.get(options);
  if (!parser) {
    parser = new Marked({ async: false, gfm: true, renderer: renderer(options) });
    parsers.set(options, parser);
  }
  const html = parser.parse(source) as string;
  // One wrapping element, so that no parser treats the first heading as a stray leading node.
  return DOMPurify.sanitize(`<div>${html}</div>`, {
    ALLOWED_TAGS,
    ALLOWED_ATTR: ["href", "title"],
    ALLOWED_URI_REGEXP: SAFE_ADDRESS,
  });
}
