// Markdown from outside (study files, articles) as HTML that is safe to place in the page: marked
// parses it with raw HTML turned into text and only safe link addresses, and DOMPurify then keeps only plain formatting, so no
// script, event handler, frame, form or "javascript:" address reaches the page.

import DOMPurify from "dompurify";
import { Marked } from "marked";

const SAFE_ADDRESS = /^(?:https?:|mailto:|#)/i;

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// Safe by construction: raw HTML becomes text, a link keeps only a safe address, an image shows
// its description. DOMPurify below is the second line.
const marked = new Marked({
  async: false,
  gfm: true,
  renderer: {
    html({ text }) {
      return escapeHtml(text);
    },
    link({ href, title, tokens }) {
      const label = this.parser.parseInline(tokens);
      if (!SAFE_ADDRESS.test(href.trim())) return label;
      return `<a href="${escapeHtml(href)}"${title ? ` title="${escapeHtml(title)}"` : ""}>${label}</a>`;
    },
    image({ text }) {
      return escapeHtml(text);
    },
  },
});

// Every kept link must have a safe address; any other href is removed whatever the parser made of it.
DOMPurify.addHook("afterSanitizeAttributes", (node) => {
  const href = node.getAttribute?.("href");
  if (href !== null && href !== undefined && !SAFE_ADDRESS.test(href.trim())) node.removeAttribute("href");
});

const ALLOWED_TAGS = ["div", "p", "br", "hr", "h1", "h2", "h3", "h4", "h5", "h6", "strong", "em", "del", "code", "pre", "blockquote",
  "ul", "ol", "li", "a", "table", "thead", "tbody", "tr", "th", "td"];

export function renderMarkdown(source: string): string {
  const html = marked.parse(source) as string;
  // One wrapping element, so that no parser treats the first heading as a stray leading node.
  return DOMPurify.sanitize(`<div>${html}</div>`, {
    ALLOWED_TAGS,
    ALLOWED_ATTR: ["href", "title"],
    ALLOWED_URI_REGEXP: SAFE_ADDRESS,
  });
}
