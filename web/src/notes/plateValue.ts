// The note document ↔ the advanced editor's Plate value. The editor works on Plate elements and
// leaves; every change converts back, so what is saved is always the note document, in exactly
// the vocabulary the native check accepts (links checked, list starts whole numbers, atoms void).

import { checkedAddress } from "./markdown";
import type { DocMark, DocNode } from "./noteDocument";

export interface PlateText {
  text: string;
  [key: string]: unknown;
}
export interface PlateElement {
  type: string;
  children: PlateNode[];
  [key: string]: unknown;
}
export type PlateNode = PlateElement | PlateText;

const isText = (node: PlateNode): node is PlateText => typeof (node as PlateText).text === "string" && !("children" in node);

const markOrder = ["bold", "italic", "underline", "strikethrough", "superscript", "subscript", "code"] as const;
const styleKeys = ["color", "backgroundColor", "fontSize", "fontFamily"] as const;
const blockStyles = ["textAlign", "lineHeight", "textIndent"] as const;
const inlineAtoms = new Set(["passageCitation", "pdfCitation", "noteLink"]);
const atoms = new Set([...inlineAtoms, "wordStudyContext"]);
const simple: Record<string, string> = {
  listItem: "li",
  table: "table",
  tableRow: "tr",
  tableCell: "td",
  tableHeader: "th",
  bulletList: "ul",
};
const simpleBack: Record<string, string> = Object.fromEntries(Object.entries(simple).map(([a, b]) => [b, a]));

function blockAttrs(node: DocNode): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of blockStyles) if (node.attrs?.[key] !== undefined && node.attrs[key] !== null) out[key] = node.attrs[key];
  return out;
}

function leaf(node: DocNode): PlateText {
  if (node.type === "hardBreak") return { text: "\n" };
  const out: PlateText = { text: node.text ?? "" };
  for (const mark of node.marks ?? []) {
    if (mark.type === "textStyle") {
      for (const key of styleKeys) if (typeof mark.attrs?.[key] === "string" && mark.attrs[key] !== "") out[key] = mark.attrs[key];
    } else out[mark.type] = true;
  }
  return out;
}

const isInlineElement = (node: PlateNode) => !isText(node) && (inlineAtoms.has(node.type) || node.type === "a");

/** Inline elements always sit between text leaves; an empty element gets one empty leaf. */
function padInline(children: PlateNode[]): PlateNode[] {
  const out: PlateNode[] = [];
  for (const child of children) {
    if (isInlineElement(child) && (out.length === 0 || !isText(out[out.length - 1]))) out.push({ text: "" });
    out.push(child);
  }
  if (out.length === 0 || !isText(out[out.length - 1])) out.push({ text: "" });
  return out;
}

function toPlateNode(node: DocNode, inListItem = false, index = 0): PlateNode {
  if (node.type === "text" || node.type === "hardBreak") return leaf(node);
  if (atoms.has(node.type)) return { type: node.type, data: { ...(node.attrs ?? {}) }, children: [{ text: "" }] };
  const children = (node.content ?? []).map((child, i) => toPlateNode(child, node.type === "listItem", i));
  const attrs = blockAttrs(node);
  switch (node.type) {
    case "paragraph":
      return { type: inListItem && index === 0 ? "lic" : "p", ...attrs, children: padInline(children) };
    case "heading":
      return { type: `h${Math.min(6, Math.max(1, Number(node.attrs?.level) || 1))}`, ...attrs, children: padInline(children) };
    case "blockquote": {
      const only = node.content?.length === 1 && node.content[0].type === "paragraph" ? node.content[0] : null;
      if (only) return { type: "blockquote", ...blockAttrs(only), children: padInline((only.content ?? []).map((c) => toPlateNode(c))) };
      return { type: "blockquote", children: children.length ? children : [{ text: "" }] };
    }
    case "orderedList":
      return { type: "ol", ...(node.attrs?.start !== undefined && node.attrs?.start !== null ? { start: node.attrs.start } : {}), children };
    case "horizontalRule":
      return { type: "hr", children: [{ text: "" }] };
    case "link": {
      const url = checkedAddress(node.attrs?.href);
      return { type: "a", ...(url ? { url } : {}), children: children.length ? children : [{ text: "" }] };
    }
    default:
      return { type: simple[node.type] ?? "p", ...attrs, children: children.length ? children : [{ text: "" }] };
  }
}

export function toPlateValue(document: DocNode): PlateElement[] {
  const value = (document.content ?? []).map((node) => toPlateNode(node)) as PlateElement[];
  return value.length ? value : [{ type: "p", children: [{ text: "" }] }];
}

// ---- back ------------------------------------------------------------------------------------

function textNodes(node: PlateText): DocNode[] {
  const marks: DocMark[] = markOrder.filter((mark) => node[mark] === true).map((type) => ({ type }));
  const style: Record<string, unknown> = {};
  for (const key of styleKeys) if (typeof node[key] === "string" && node[key] !== "") style[key] = node[key];
  if (Object.keys(style).length) marks.push({ type: "textStyle", attrs: style });
  const out: DocNode[] = [];
  node.text.split("\n").forEach((part, index) => {
    if (index > 0) out.push({ type: "hardBreak" });
    if (part) out.push({ type: "text", text: part, ...(marks.length ? { marks: marks.map((m) => ({ ...m })) } : {}) });
  });
  return out;
}

function withParts(type: string, attrs: Record<string, unknown>, content: DocNode[]): DocNode {
  const out: DocNode = { type };
  if (Object.keys(attrs).length) out.attrs = attrs;
  if (content.length) out.content = content;
  return out;
}

function elementAttrs(element: PlateElement): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of blockStyles) if (element[key] !== undefined && element[key] !== null && element[key] !== "") out[key] = element[key];
  return out;
}

function fromPlateNodes(nodes: PlateNode[]): DocNode[] {
  return nodes.flatMap(fromPlateNode);
}

function hasInline(children: PlateNode[]): boolean {
  return children.some((child) => isText(child) || isInlineElement(child));
}

function fromPlateNode(node: PlateNode): DocNode[] {
  if (isText(node)) return textNodes(node);
  if (atoms.has(node.type)) return [{ type: node.type, attrs: { ...((node.data as Record<string, unknown>) ?? {}) } }];
  const content = fromPlateNodes(node.children ?? []);
  const heading = /^h([1-6])$/.exec(node.type);
  if (heading) return [withParts("heading", { level: Number(heading[1]), ...elementAttrs(node) }, content)];
  switch (node.type) {
    case "p":
    case "lic":
      return [withParts("paragraph", elementAttrs(node), content)];
    case "blockquote":
      if (hasInline(node.children ?? [])) return [{ type: "blockquote", content: [withParts("paragraph", elementAttrs(node), content)] }];
      return [{ type: "blockquote", content: content.length ? content : [{ type: "paragraph" }] }];
    case "ol":
      return [withParts("orderedList", Number.isSafeInteger(node.start) ? { start: node.start } : {}, content)];
    case "hr":
      return [{ type: "horizontalRule" }];
    case "a": {
      const href = checkedAddress(node.url);
      if (!href || content.length === 0) return content;
      return [{ type: "link", attrs: { href }, content }];
    }
    default:
      return [withParts(simpleBack[node.type] ?? "paragraph", simpleBack[node.type] ? {} : elementAttrs(node), content)];
  }
}

export function fromPlateValue(value: readonly PlateNode[]): DocNode {
  const content = fromPlateNodes([...value]);
  return { type: "doc", content: content.length ? content : [{ type: "paragraph" }] };
}
