// Marking the matches of "Find in PDF" in a page's text layer. The layer is read the way the
// search reads a page (items joined by a space, whitespace runs collapsed, case ignored), so a
// page listed as a hit shows its match even when the words sit in separate pdf.js items; each
// match is wrapped, piece by piece, in <mark> elements inside the items' own spans.

import { normalizeQuery } from "./pdfFind";

const MARK = "data-pdf-mark";
const MAX_MARKS = 1000;

interface Place {
  node: Text;
  offset: number;
}

/** Removes the marks of an earlier search, giving the layer its text nodes back. */
export function clearMarks(layer: HTMLElement): void {
  for (const mark of Array.from(layer.querySelectorAll(`mark[${MARK}]`))) {
    const parent = mark.parentNode;
    if (!parent) continue;
    mark.replaceWith(...Array.from(mark.childNodes));
    parent.normalize();
  }
}

function paint(mark: HTMLElement, selected: boolean): void {
  mark.style.backgroundColor = selected ? "rgb(234 88 12 / 0.45)" : "rgb(250 204 21 / 0.45)";
  mark.style.color = "transparent";
  mark.style.borderRadius = "2px";
  if (selected) mark.setAttribute("data-selected", "");
  else mark.removeAttribute("data-selected");
}

/** Marks every match of `query` in the layer (at most 1000) and returns the first match's
 * marks, which are painted as the selected one. An empty query only clears. */
export function markMatches(layer: HTMLElement, query: string): HTMLElement[] {
  clearMarks(layer);
  const needle = normalizeQuery(query).toLowerCase();
  if (!needle) return [];
  // The flat text and, for each of its characters, where it sits; the space joining two items
  // sits at the end of the first.
  let flat = "";
  const places: Place[] = [];
  const walker = layer.ownerDocument.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    const data = node.data;
    if (!data) continue;
    if (flat && !flat.endsWith(" ")) {
      const previous = places[places.length - 1];
      flat += " ";
      places.push({ node: previous.node, offset: previous.node.length });
    }
    for (let index = 0; index < data.length; index++) {
      const char = data[index];
      if (/\s/.test(char)) {
        if (flat === "" || flat.endsWith(" ")) continue;
        flat += " ";
      } else {
        const lower = char.toLowerCase();
        flat += lower.length === 1 ? lower : char;
      }
      places.push({ node, offset: index });
    }
  }
  const matches: Array<[Place, Place]> = [];
  for (let at = flat.indexOf(needle); at >= 0 && matches.length < MAX_MARKS; at = flat.indexOf(needle, at + needle.length)) {
    const last = places[at + needle.length - 1];
    matches.push([places[at], { node: last.node, offset: Math.min(last.node.length, last.offset + 1) }]);
  }
  // Wrapping splits text nodes after the wrapped piece, so the matches are wrapped from the last
  // one back, and the pieces of each match from its last node back.
  const firstMarks: HTMLElement[] = [];
  for (let m = matches.length - 1; m >= 0; m--) {
    const [start, end] = matches[m];
    const nodes: Text[] = [];
    const inner = layer.ownerDocument.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
    inner.currentNode = start.node;
    for (let node: Text | null = start.node; node; node = inner.nextNode() as Text | null) {
      nodes.push(node);
      if (node === end.node) break;
    }
    const marks: HTMLElement[] = [];
    for (let k = nodes.length - 1; k >= 0; k--) {
      const node = nodes[k];
      const from = node === start.node ? start.offset : 0;
      const to = node === end.node ? end.offset : node.length;
      if (to <= from || !node.data.slice(from, to).trim()) continue;
      const range = layer.ownerDocument.createRange();
      range.setStart(node, from);
      range.setEnd(node, to);
      const mark = layer.ownerDocument.createElement("mark");
      mark.setAttribute(MARK, String(m));
      paint(mark, m === 0);
      range.surroundContents(mark);
      marks.unshift(mark);
    }
    if (m === 0) firstMarks.push(...marks);
  }
  return firstMarks;
}
