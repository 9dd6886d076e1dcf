// The stored chapter tree as `get_chapter` answers it (USX elements and their text), and the
// style tests the text view, the verse index and the find text share.

export interface TextNode {
  type: "text";
  text: string;
}

export interface ElementNode {
  type: "element";
  tag: string;
  attributes: Record<string, string>;
  children: ContentNode[];
}

export type ContentNode = TextNode | ElementNode;

export interface Chapter {
  number: number;
  content: ContentNode[];
}

export const styleOf = (node: ElementNode): string => node.attributes?.style ?? "";

/** Section and title headings: s, ms, mt, is, imt, each with optional digits. */
export const isHeadingStyle = (style: string): boolean => /^(?:s|ms|mt|is|imt)\d*$/.test(style);

/** Styles whose paragraphs are not verse text unless they hold a numbered verse. */
export function isNonVerseParaStyle(style: string): boolean {
  return style.startsWith("s") || style.startsWith("ms") || style.startsWith("mt") || ["r", "d", "cl", "cd"].includes(style);
}

/** Alternate and published numbers are never verse text. */
export const isNumberingStyle = (style: string): boolean => style === "va" || style === "vp" || style === "ca" || style === "cp";

export function holdsNumberedVerse(node: ElementNode): boolean {
  for (const child of node.children) {
    if (child.type !== "element") continue;
    if (child.tag === "verse" && child.attributes?.number) return true;
    if (holdsNumberedVerse(child)) return true;
  }
  return false;
}

/** All text descendants joined. */
export function plainText(nodes: readonly ContentNode[]): string {
  let text = "";
  for (const node of nodes) text += node.type === "text" ? node.text : plainText(node.children);
  return text;
}

// The host's answer to get_chapter, for the bridge's table of answers.
declare module "../native/commandAnswers" {
  interface CommandAnswers {
    get_chapter: Chapter;
  }
}
