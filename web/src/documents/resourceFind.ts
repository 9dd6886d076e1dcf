// Find inside a shown text, Markdown or EPUB resource. The document is already in the page, so
// its text is read back from the rendered nodes (the Markdown's markup is gone by then) and the
// matches are drawn over those nodes: in a layer of marks under the text where the web view
// measures ranges (as the reader's are), else as mark elements that are taken out again before
// the next drawing.

import { FindMarkLayer, listedPieces, markLayerAvailable } from "../reader/findMarks";
import type { FindMatch } from "../reader/findText";

export interface DocumentText {
  /** The rendered text, with a line break wherever the text passes into another block. */
  text: string;
  /** Each text node with the offset of its first character in `text`. */
  nodes: { node: Text; start: number }[];
}

const BLOCKS = new Set(["P", "DIV", "H1", "H2", "H3", "H4", "H5", "H6", "LI", "BLOCKQUOTE", "PRE", "TR", "TD", "TH", "TABLE", "UL", "OL", "ARTICLE", "SECTION"]);

function blockOf(node: Node, root: Element): Node {
  for (let at = node.parentNode; at && at !== root; at = at.parentNode) if (at instanceof Element && BLOCKS.has(at.tagName)) return at;
  return root;
}

/** The text of everything rendered inside `root`, so that a match never joins two paragraphs. */
export function documentText(root: Element): DocumentText {
  const parts: string[] = [];
  const nodes: DocumentText["nodes"] = [];
  let length = 0;
  let block: Node | null = null;
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (node.length === 0) continue;
    const own = blockOf(node, root);
    if (block !== null && own !== block) {
      parts.push("\n");
      length += 1;
    }
    block = own;
    nodes.push({ node, start: length });
    parts.push(node.data);
    length += node.length;
  }
  return { text: parts.join(""), nodes };
}

interface Piece {
  node: Text;
  from: number;
  to: number;
}

/** The parts of a match, one per text node it covers. */
function piecesOf(text: DocumentText, match: FindMatch, first: number): { pieces: Piece[]; next: number } {
  let at = first;
  while (at < text.nodes.length && text.nodes[at].start + text.nodes[at].node.length <= match.start) at += 1;
  const pieces: Piece[] = [];
  for (let k = at; k < text.nodes.length && text.nodes[k].start < match.end; k += 1) {
    const { node, start } = text.nodes[k];
    const from = Math.max(match.start, start) - start;
    const to = Math.min(match.end, start + node.length) - start;
    if (to > from) pieces.push({ node, from, to });
  }
  return { pieces, next: at };
}

function drawInLayer(layer: FindMarkLayer, host: HTMLElement, text: DocumentText, matches: readonly FindMatch[], active: number): { undo: () => void; activeBox: () => DOMRect | null } {
  // One range for each piece, as the reader draws its matches.
  let at = 0;
  const pieces = matches.map((match) => {
    const found = piecesOf(text, match, at);
    at = found.next;
    return found.pieces.map((piece) => {
      const range = document.createRange();
      range.setStart(piece.node, piece.from);
      range.setEnd(piece.node, piece.to);
      return range;
    });
  });
  layer.draw(host, listedPieces(pieces), active);
  return { undo: () => layer.clear(), activeBox: () => layer.activeBox() };
}

function drawAsMarks(text: DocumentText, matches: readonly FindMatch[], active: number): { undo: () => void; activeBox: () => DOMRect | null } {
  // Every piece of every match, grouped by its text node.
  const byNode = new Map<Text, { from: number; to: number; number: number }[]>();
  let at = 0;
  matches.forEach((match, number) => {
    const found = piecesOf(text, match, at);
    at = found.next;
    for (const piece of found.pieces) {
      const list = byNode.get(piece.node) ?? [];
      list.push({ from: piece.from, to: piece.to, number });
      byNode.set(piece.node, list);
    }
  });
  // A text node keeps its place and the text before its first piece; the marks and the text
  // between them follow it, and undoing removes them and gives the node back its whole text.
  const restore: (() => void)[] = [];
  let activeMark: HTMLElement | null = null;
  for (const [node, pieces] of byNode) {
    const whole = node.data;
    const added: Node[] = [];
    let offset = pieces[0].from;
    for (const piece of pieces) {
      if (piece.from > offset) added.push(document.createTextNode(whole.slice(offset, piece.from)));
      const mark = document.createElement("mark");
      mark.dataset.findMatch = String(piece.number);
      mark.className = piece.number === active ? "rounded-sm bg-[var(--find-mark-active)] text-inherit ring-2 ring-[var(--find-ring)]" : "rounded-sm bg-[var(--find-mark)] text-inherit";
      if (piece.number === active) {
        mark.dataset.findActive = "";
        activeMark ??= mark;
      }
      mark.textContent = whole.slice(piece.from, piece.to);
      added.push(mark);
      offset = piece.to;
    }
    if (offset < whole.length) added.push(document.createTextNode(whole.slice(offset)));
    node.data = whole.slice(0, pieces[0].from);
    node.after(...added);
    restore.push(() => {
      for (const extra of added) extra.parentNode?.removeChild(extra);
      node.data = whole;
    });
  }
  return {
    undo: () => restore.forEach((step) => step()),
    activeBox: () => (activeMark as HTMLElement | null)?.getBoundingClientRect() ?? null,
  };
}

/**
 * Draws the matches over the rendered text in `host` (positioned, the layer's marks go under its
 * text) and returns how to take them out again and where the active match is. The text must be
 * the one read from the nodes as they stand now.
 */
export function drawMatches(layer: FindMarkLayer, host: HTMLElement, text: DocumentText, matches: readonly FindMatch[], active: number): { undo: () => void; activeBox: () => DOMRect | null } {
  if (matches.length === 0) return { undo: () => {}, activeBox: () => null };
  return markLayerAvailable() ? drawInLayer(layer, host, text, matches, active) : drawAsMarks(text, matches, active);
}
