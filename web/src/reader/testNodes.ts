// Small builders for chapter trees in tests.
import type { ContentNode, ElementNode, TextNode } from "./content";

export const text = (value: string): TextNode => ({ type: "text", text: value });

export function el(tag: string, attributes: Record<string, string> = {}, ...children: Array<ContentNode | string>): ElementNode {
  return { type: "element", tag, attributes, children: children.map((child) => (typeof child === "string" ? text(child) : child)) };
}

export const para = (style: string, ...children: Array<ContentNode | string>) => el("para", { style }, ...children);
export const verse = (number: string) => el("verse", { number, style: "v", sid: `X 1:${number}` });
export const verseEnd = (number: string) => el("verse", { eid: `X 1:${number}` });
export const note = (style: string, ...children: Array<ContentNode | string>) => el("note", { style, caller: "+" }, ...children);
