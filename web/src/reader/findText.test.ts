// @vitest-environment node
import { describe, expect, test } from "vitest";
import { buildSearchText, findMatches, findStatus, moveMatch } from "./findText";
import { el, note, para, verse } from "./testNodes";

describe("find text", () => {
  test.each([
    ["paragraphs are separated by line breaks", [para("p", verse("1"), "Alpha"), para("p", "Beta")], true, "\nAlpha\n\nBeta\n"],
    ["notes, verse numbers and blank lines add nothing", [para("p", verse("1"), "A", note("f", "hidden")), para("b"), para("p", "B")], true, "\nA\n\nB\n"],
    ["headings are searched only while shown", [para("s1", "Head"), para("p", "Body")], false, "\nBody\n"],
    ["headings shown", [para("s1", "Head"), para("p", "Body")], true, "\nHead\n\nBody\n"],
    ["whitespace-only text between table rows is dropped", [el("table", {}, "\n  ", el("row", {}, " ", el("cell", {}, "x")))], true, "\n\nx\n\n"],
  ])("%s", (_name, nodes, headings, expected) => {
    expect(buildSearchText(nodes, headings).text).toBe(expected);
  });

  test("every contributing text node records its span", () => {
    const nodes = [para("p", verse("1"), "world", "wide")];
    const search = buildSearchText(nodes);
    const [first, second] = (nodes[0].children.slice(1) as Array<{ type: "text"; text: string }>);
    expect(search.spans.get(first)).toEqual({ start: 1, end: 6 });
    expect(search.spans.get(second)).toEqual({ start: 6, end: 10 });
  });

  test.each([
    ["case-insensitive literal", "For God so loved the World.", "world", [[21, 26]]],
    ["regular-expression characters are literal", "a.b axb", "a.b", [[0, 3]]],
    ["trimmed query", "the world", "  world ", [[4, 9]]],
    ["empty query", "text", "   ", []],
    ["Unicode case folding", "ÉGLISE église", "église", [[0, 6], [7, 13]]],
  ] as const)("%s", (_name, haystack, query, expected) => {
    expect(findMatches(haystack, query).matches.map((m) => [m.start, m.end])).toEqual(expected);
  });

  test("stops at 1000 matches and says so", () => {
    const result = findMatches("a".repeat(1500), "a");
    expect(result.matches).toHaveLength(1000);
    expect(result.truncated).toBe(true);
    expect(findStatus({ query: "a", updating: false, index: 0, count: 1000, truncated: true })).toEqual({ text: "{index} / {count}+", values: { index: 1, count: 1000 } });
    expect(findMatches("a".repeat(1000), "a").truncated).toBe(false);
  });

  test("the query is cut to 200 characters", () => {
    expect(findMatches("x".repeat(300), "x".repeat(250)).matches).toEqual([{ start: 0, end: 200 }]);
  });

  test.each([
    [{ query: "", updating: false, index: 0, count: 0, truncated: false }, "Find text"],
    [{ query: "zz", updating: false, index: 0, count: 0, truncated: false }, "No matches"],
    [{ query: "zz", updating: true, index: 0, count: 3, truncated: false }, "Searching…"],
  ])("status %#", (state, expected) => {
    expect(findStatus(state).text).toBe(expected);
  });

  test.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [0, 1, 0, 0],
  ])("move from %i by %i over %i matches gives %i", (index, delta, count, expected) => {
    expect(moveMatch(index, delta, count)).toBe(expected);
  });
});
