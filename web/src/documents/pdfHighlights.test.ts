// @vitest-environment node
// The stored form of PDF highlights and the rectangle arithmetic that keeps them from
// overlapping.
import { describe, expect, it } from "vitest";
import { applyHighlight, cutSelection, highlightAt, highlightsKey, parseHighlights, subtractRect, type PdfHighlight } from "./pdfHighlights";

const row = { left: 0.1, top: 0.2, width: 0.4, height: 0.02 };
const stored = (color: unknown, extra: Record<string, unknown> = {}) => JSON.stringify([{ id: "a", text: "In the beginning", pages: [{ page: 1, rects: [row] }], color, ...extra }]);

describe("stored PDF highlights", () => {
  it.each([
    ["a built-in token", stored("green"), "green"],
    ["a custom token", stored("custom:112233:70:Study"), "custom:112233:70:Study"],
    ["eight hexadecimal digits", stored("#ffcc0080"), "custom:ffcc00:50:PDF highlight"],
    ["six hexadecimal digits", stored("#FFCC00"), "custom:ffcc00:48:PDF highlight"],
    ["an alpha of 1", stored("#ffcc0001"), "custom:ffcc00:1:PDF highlight"],
  ])("reads %s", (_, text, color) => {
    expect(parseHighlights(text)).toEqual([{ id: "a", text: "In the beginning", pages: [{ page: 1, rects: [row] }], color }]);
  });

  it.each([
    ["an unknown colour", stored("purple")],
    ["a short hexadecimal colour", stored("#fc0")],
    ["an id that is no string", stored("yellow", { id: 7 })],
    ["pages that are no list", stored("yellow", { pages: {} })],
    ["a list that is no array", '{"a":1}'],
    ["unreadable storage", "{"],
  ])("drops %s", (_, text) => {
    expect(parseHighlights(text)).toEqual([]);
  });

  it("follows the document's fingerprint, else the title", () => {
    expect(highlightsKey(["first", "second"], "Romans.pdf")).toBe("eluvora-pdf-highlights:second");
    expect(highlightsKey(["first", null], "Romans.pdf")).toBe("eluvora-pdf-highlights:first");
    expect(highlightsKey([], "Romans.pdf")).toBe("eluvora-pdf-highlights:Romans.pdf");
  });
});

describe("highlight rectangles", () => {
  const old: PdfHighlight = { id: "old", text: "old", pages: [{ page: 1, rects: [row] }, { page: 2, rects: [row] }], color: "yellow" };

  it("leaves the other half of a half-covered highlight as a piece of it", () => {
    const selection = { text: " new ", pages: [{ page: 1, rects: [{ left: 0.3, top: 0.19, width: 0.5, height: 0.04 }] }] };
    const next = applyHighlight([old], selection, "blue", "new");
    expect(next.map((entry) => entry.id)).toEqual(["old", "new"]);
    expect(next[0].pages[0].page).toBe(1);
    expect(next[0].pages[0].rects).toHaveLength(1);
    const [left] = next[0].pages[0].rects;
    expect(left.left).toBeCloseTo(0.1);
    expect(left.width).toBeCloseTo(0.2);
    expect(next[0].pages[1]).toEqual({ page: 2, rects: [row] }); // another page is not touched
    expect(next[1]).toEqual({ id: "new", text: "new", pages: selection.pages, color: "blue" });
  });

  it("cuts a hole into four pieces and drops slivers and emptied highlights", () => {
    const big = { left: 0.1, top: 0.1, width: 0.8, height: 0.8 };
    expect(subtractRect(big, { left: 0.4, top: 0.4, width: 0.2, height: 0.2 })).toHaveLength(4);
    // A cut that stops 0.0004 short of the edge leaves no sliver.
    expect(subtractRect(row, { left: 0.1004, top: 0, width: 1, height: 1 })).toEqual([]);
    expect(subtractRect(row, { left: 0.6, top: 0, width: 0.1, height: 1 })).toEqual([row]);
    const removed = cutSelection([old], { text: "x", pages: [{ page: 1, rects: [{ left: 0, top: 0, width: 1, height: 1 }] }, { page: 2, rects: [{ left: 0, top: 0, width: 1, height: 1 }] }] });
    expect(removed).toEqual([]);
  });

  it("picks the most recently added highlight under the point", () => {
    const newer: PdfHighlight = { ...old, id: "newer" };
    expect(highlightAt([old, newer], 1, 0.2, 0.21)?.id).toBe("newer");
    expect(highlightAt([old, newer], 1, 0.2, 0.3)).toBeNull();
    expect(highlightAt([old], 3, 0.2, 0.21)).toBeNull();
  });
});
