// VerseIndex: which text node belongs to which verse, and each verse's plain text, from one walk
// of the chapter tree in document order. Selection, copying, highlights and the passage tools read
// verse texts from here.

import { holdsNumberedVerse, isNonVerseParaStyle, isNumberingStyle, styleOf, type ContentNode, type TextNode } from "./content";

export interface VerseIndex {
  /** The verse label of every text node inside a verse. */
  labels: Map<TextNode, string>;
  /** Verse label → its text, whitespace collapsed and trimmed. */
  texts: Map<string, string>;
  /** Labels in the order they first open. */
  order: string[];
}

export function buildVerseIndex(nodes: readonly ContentNode[]): VerseIndex {
  const labels = new Map<TextNode, string>();
  const raw = new Map<string, string>();
  const order: string[] = [];
  let current: string | null = null;

  const walk = (list: readonly ContentNode[]) => {
    for (const node of list) {
      if (node.type === "text") {
        if (current !== null) {
          labels.set(node, current);
          raw.set(current, raw.get(current)! + node.text);
        }
        continue;
      }
      const style = styleOf(node);
      if (node.tag === "note" || isNumberingStyle(style)) continue;
      if (node.tag === "para" && isNonVerseParaStyle(style)) {
        if (!holdsNumberedVerse(node)) continue;
        current = null;
        walk(node.children);
        continue;
      }
      if (node.tag === "verse") {
        if (node.attributes?.eid !== undefined) current = null;
        else if (node.attributes?.number) {
          current = node.attributes.number;
          if (!raw.has(current)) order.push(current);
          raw.set(current, "");
        }
        continue;
      }
      walk(node.children);
      if (current !== null && (node.tag === "para" || node.tag === "cell")) raw.set(current, raw.get(current)! + " ");
    }
  };
  walk(nodes);

  const texts = new Map<string, string>();
  for (const [label, text] of raw) texts.set(label, text.replace(/\s+/g, " ").trim());
  return { labels, texts, order };
}
