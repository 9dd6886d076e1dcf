// An EPUB turned into chapters of plain text. The archive is untrusted: only its XML and HTML
// entries are inflated, each and all together within fixed sizes, XML with a DOCTYPE or ENTITY
// declaration is refused before parsing, and no chapter may point outside the book.

import { unzipSync } from "fflate";
import { SentenceError } from "../preferences/i18n";

export interface ResourceSection {
  title: string;
  text: string;
}

const KEPT = /\.(xml|opf|xhtml|html|htm)$/i;
const MAX_ENTRY = 5_000_000;
const MAX_TOTAL = 25_000_000;
const MAX_TITLE = 300;

/** A refusal of an EPUB, in a sentence the interface translates. */
export class EpubError extends SentenceError {
  constructor(key: string, values: Record<string, string | number> = {}) {
    super(key, values);
  }
}

function readEntries(bytes: Uint8Array): Map<string, Uint8Array> {
  let total = 0;
  let tooLarge = false;
  const files = unzipSync(bytes, {
    filter(file) {
      if (!KEPT.test(file.name)) return false;
      total += file.originalSize;
      if (file.originalSize > MAX_ENTRY || total > MAX_TOTAL) tooLarge = true;
      return !tooLarge;
    },
  });
  if (tooLarge) throw new EpubError("This EPUB expands beyond the supported size.");
  // The sizes in the directory are what the archive claims; the inflated ones are what counts.
  let inflated = 0;
  for (const data of Object.values(files)) {
    inflated += data.length;
    if (data.length > MAX_ENTRY || inflated > MAX_TOTAL) throw new EpubError("This EPUB expands beyond the supported size.");
  }
  return new Map(Object.entries(files));
}

function parseXml(entries: Map<string, Uint8Array>, path: string, type: DOMParserSupportedType): Document {
  const data = entries.get(path);
  if (!data) throw new EpubError("This EPUB is missing {path}.", { path });
  const text = new TextDecoder().decode(data);
  // Declarations could define entities; only the bare HTML5 doctype, which defines none, is let through.
  const declarations = text.replace(/<!DOCTYPE\s+html\s*>/i, "");
  if (/<!DOCTYPE|<!ENTITY/i.test(declarations)) throw new EpubError("This EPUB contains unsupported XML declarations.");
  const doc = new DOMParser().parseFromString(text, type);
  if (doc.getElementsByTagName("parsererror").length > 0) throw new EpubError("This EPUB contains invalid XML.");
  return doc;
}

function byLocalName(root: Document | Element, name: string): Element[] {
  return Array.from(root.getElementsByTagName("*")).filter((element) => element.localName === name);
}

/** Resolves a chapter's href against the package's folder; null when it leaves the book. */
function resolveInside(base: string, href: string): string | null {
  if (href.includes("?") || href.startsWith("/") || /^[a-z][a-z0-9+.-]*:/i.test(href)) return null;
  const parts = base.split("/").slice(0, -1);
  for (const piece of decodeURIComponent(href.split("#")[0]).split("/")) {
    if (piece === "..") {
      if (parts.length === 0) return null;
      parts.pop();
    } else if (piece !== "." && piece !== "") {
      parts.push(piece);
    }
  }
  return parts.join("/");
}

const DROPPED = new Set(["script", "style", "iframe", "object", "embed", "nav", "svg", "head", "title"]);
const BLOCKS = new Set(["p", "div", "section", "article", "h1", "h2", "h3", "h4", "h5", "h6", "li", "blockquote", "tr"]);

function plainText(node: Node, out: string[]): void {
  for (const child of Array.from(node.childNodes)) {
    if (child.nodeType === 3) {
      out.push(child.nodeValue ?? "");
    } else if (child.nodeType === 1) {
      const name = (child as Element).localName.toLowerCase();
      if (DROPPED.has(name)) continue;
      if (name === "br") {
        out.push("\n");
        continue;
      }
      plainText(child, out);
      if (BLOCKS.has(name)) out.push("\n\n");
    }
  }
}

export function chapterText(doc: Document): string {
  const out: string[] = [];
  plainText(doc.documentElement, out);
  return out
    .join("")
    .replace(/[ \t]+/g, " ")
    .replace(/ *\n */g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

function chapterTitle(doc: Document, index: number): string {
  const heading = ["h1", "h2", "title"].map((name) => byLocalName(doc, name)[0]).find((element) => element?.textContent?.trim());
  const title = heading?.textContent?.replace(/\s+/g, " ").trim() || `Chapter ${index}`;
  return Array.from(title).slice(0, MAX_TITLE).join("");
}

export function readEpub(bytes: Uint8Array): ResourceSection[] {
  let entries: Map<string, Uint8Array>;
  try {
    entries = readEntries(bytes);
  } catch (error) {
    if (error instanceof EpubError) throw error;
    throw new EpubError("This EPUB contains invalid XML.");
  }
  const container = parseXml(entries, "META-INF/container.xml", "application/xml");
  const packagePath = byLocalName(container, "rootfile")[0]?.getAttribute("full-path");
  if (!packagePath) throw new EpubError("This EPUB has no book package.");
  const pkg = parseXml(entries, packagePath, "application/xml");
  const manifest = new Map(byLocalName(pkg, "item").map((item) => [item.getAttribute("id") ?? "", item]));
  const spine = byLocalName(pkg, "itemref");
  if (spine.length < 1 || spine.length > 2000) throw new EpubError("This EPUB has an invalid reading order.");

  const sections: ResourceSection[] = [];
  for (const ref of spine) {
    if (ref.getAttribute("linear") === "no") continue;
    const item = manifest.get(ref.getAttribute("idref") ?? "");
    const type = item?.getAttribute("media-type");
    if (!item || (type !== "application/xhtml+xml" && type !== "text/html")) continue;
    const path = resolveInside(packagePath, item.getAttribute("href") ?? "");
    if (path === null) throw new EpubError("This EPUB refers to an unsupported external document.");
    if (!entries.has(path)) throw new EpubError("This EPUB is missing a reading chapter.");
    const doc = parseXml(entries, path, type === "text/html" ? "text/html" : "application/xhtml+xml");
    const text = chapterText(doc);
    if (!text) continue;
    sections.push({ title: chapterTitle(doc, sections.length + 1), text });
  }
  if (sections.length === 0) throw new EpubError("This EPUB has no readable chapters. Encrypted books are not supported.");
  return sections;
}
