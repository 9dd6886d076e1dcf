// Find in chapter: the chapter's searchable text with the span of every text node in it, and the
// literal, case-insensitive matches of a query over that text.

import { isHeadingStyle, styleOf, type ContentNode, type TextNode } from "./content";

export interface SearchText {
  text: string;
  /** Start and end offsets of each text node that contributes. */
  spans: Map<TextNode, { start: number; end: number }>;
}

export interface FindMatch {
  start: number;
  end: number;
}

export const FIND_QUERY_LIMIT = 200;
export const FIND_MATCH_LIMIT = 1000;

const silentTags = new Set(["note", "verse", "chapter", "ms", "optbreak"]);
const blockTags = new Set(["para", "cell", "row", "sidebar", "figure"]);

export function buildSearchText(nodes: readonly ContentNode[], headings = true): SearchText {
  const parts: string[] = [];
  let length = 0;
  const spans = new Map<TextNode, { start: number; end: number }>();
  const push = (text: string) => {
    parts.push(text);
    length += text.length;
  };
  const walk = (list: readonly ContentNode[], inTable: boolean) => {
    for (const node of list) {
      if (node.type === "text") {
        if (inTable && node.text.trim() === "") continue;
        spans.set(node, { start: length, end: length + node.text.length });
        push(node.text);
        continue;
      }
      if (silentTags.has(node.tag)) continue;
      const style = styleOf(node);
      if (node.tag === "para" && (style === "b" || (!headings && isHeadingStyle(style)))) continue;
      const block = blockTags.has(node.tag);
      if (block) push("\n");
      walk(node.children, node.tag === "table" || node.tag === "row");
      if (block) push("\n");
    }
  };
  walk(nodes, false);
  return { text: parts.join(""), spans };
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** The query as it is searched: trimmed and cut to its first 200 characters. */
export function findQuery(raw: string): string {
  return [...raw.trim()].slice(0, FIND_QUERY_LIMIT).join("");
}

export function findMatches(text: string, raw: string): { matches: FindMatch[]; truncated: boolean } {
  const query = findQuery(raw);
  if (!query) return { matches: [], truncated: false };
  const pattern = new RegExp(escapeRegExp(query), "giu");
  const matches: FindMatch[] = [];
  let truncated = false;
  for (const found of text.matchAll(pattern)) {
    if (matches.length === FIND_MATCH_LIMIT) {
      truncated = true;
      break;
    }
    matches.push({ start: found.index, end: found.index + found[0].length });
  }
  return { matches, truncated };
}

/** The status line of the find bar. */
export function findStatus(
  state: { query: string; updating: boolean; index: number; count: number; truncated: boolean },
): { text: string; values?: Record<string, string | number> } {
  if (state.updating) return { text: "Searching…" };
  if (!findQuery(state.query)) return { text: "Find text" };
  if (state.count === 0) return { text: "No matches" };
  return { text: `{index} / {count}${state.truncated ? "+" : ""}`, values: { index: state.index + 1, count: state.count } };
}

/** The active index after a move of `delta`, wrapping in both directions. */
export function moveMatch(index: number, delta: number, count: number): number {
  if (count === 0) return 0;
  return (((index + delta) % count) + count) % count;
}
