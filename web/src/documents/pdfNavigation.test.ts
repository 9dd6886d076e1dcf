// The PDF outline as bookmarks with their destinations, and the zoom and page gestures.
import { describe, expect, it } from "vitest";
import { destinationPage, filterBookmarks, flattenOutline, MAX_BOOKMARKS, type DestinationSource } from "./pdfOutline";
import { arrowStep, pinchZoom, swipeStep, wheelZoom } from "./pdfGestures";

const source: DestinationSource = {
  numPages: 3,
  getDestination: async (name) => ({ genesis: [{ num: 10, gen: 0 }, { name: "XYZ" }], exodus: [2], broken: [{ num: 99, gen: 0 }] } as Record<string, unknown[]>)[name] ?? null,
  getPageIndex: async (ref) => {
    if (ref.num === 10) return 1;
    throw new Error("Invalid page reference.");
  },
};

describe("PDF bookmarks", () => {
  it("flattens the outline in reading order with depths, keeping entries without destination", () => {
    const outline = [
      { title: " Genesis ", dest: "genesis", items: [{ title: "", dest: [0], items: [] }, { title: "Notes", dest: null }] },
      { title: "Exodus", dest: "exodus" },
      null,
    ];
    expect(flattenOutline(outline as never)).toEqual([
      { title: "Genesis", depth: 0, dest: "genesis" },
      { title: "", depth: 1, dest: [0] },
      { title: "Notes", depth: 1, dest: null },
      { title: "Exodus", depth: 0, dest: "exodus" },
    ]);
    expect(flattenOutline(null)).toEqual([]);
  });

  it("bounds a hostile outline's size and depth", () => {
    const wide = Array.from({ length: MAX_BOOKMARKS + 10 }, (_, k) => ({ title: `B${k}`, dest: [0] }));
    expect(flattenOutline(wide)).toHaveLength(MAX_BOOKMARKS);
    let deep: { title: string; items: unknown[] } = { title: "leaf", items: [] };
    for (let k = 0; k < 500; k++) deep = { title: `level ${k}`, items: [deep] };
    expect(flattenOutline([deep]).length).toBeLessThan(100);
  });

  it("filters titles literally and case-insensitively", () => {
    const marks = flattenOutline([{ title: "Genesis 1.1", dest: [0] }, { title: "Genesis 11", dest: [1] }, { title: "Psalm (23)", dest: [2] }]);
    expect(filterBookmarks(marks, "SIS 1.").map((b) => b.title)).toEqual(["Genesis 1.1"]);
    expect(filterBookmarks(marks, "(23)").map((b) => b.title)).toEqual(["Psalm (23)"]);
    expect(filterBookmarks(marks, " ")).toHaveLength(3);
  });

  it.each([
    ["a named destination with a page reference", "genesis", 2],
    ["an explicit destination with a page index", [2, { name: "Fit" }], 3],
    ["a named destination with a page index", "exodus", 3],
    ["a missing name", "leviticus", null],
    ["a reference to no page", "broken", null],
    ["an index past the last page", [3], null],
    ["a negative index", [-1], null],
    ["an empty destination", [], null],
    ["no destination", null, null],
  ])("resolves %s", async (_, dest, page) => {
    expect(await destinationPage(source, dest as string | unknown[] | null)).toBe(page);
  });
});

describe("PDF zoom and page gestures", () => {
  it("zooms with the wheel by e^(−deltaY × 0.003), or × 0.08 for line deltas, within 0.75–3", () => {
    expect(wheelZoom(1, -100, 0)).toBeCloseTo(Math.exp(0.3), 10);
    expect(wheelZoom(1, 3, 1)).toBeCloseTo(Math.exp(-0.24), 10);
    expect(wheelZoom(2.9, -1000, 0)).toBe(3);
    expect(wheelZoom(0.8, 1000, 0)).toBe(0.75);
  });

  it("pinches by the change of finger distance, within the range", () => {
    expect(pinchZoom(1, 100, 150)).toBeCloseTo(1.5, 10);
    expect(pinchZoom(2, 100, 500)).toBe(3);
    expect(pinchZoom(1.2, 0, 50)).toBe(1.2);
  });

  it.each([
    [-56, 0, 1],
    [56, 10, -1],
    [-55, 0, 0],
    [-90, 60, 0],
    [-91, 60, 1],
  ])("a swipe of %i across and %i down steps %i", (dx, dy, step) => {
    expect(swipeStep(dx, dy)).toBe(step);
  });

  it("turns pages with bare arrow keys outside fields and buttons", () => {
    const field = document.createElement("input");
    const page = document.createElement("div");
    const key = (key: string, target: EventTarget, extra: Partial<KeyboardEvent> = {}) =>
      arrowStep({ key, target, altKey: false, ctrlKey: false, metaKey: false, shiftKey: false, ...extra });
    expect([key("ArrowRight", page), key("ArrowLeft", page), key("ArrowUp", page)]).toEqual([1, -1, 0]);
    expect([key("ArrowRight", field), key("ArrowRight", page, { shiftKey: true }), key("ArrowLeft", page, { ctrlKey: true })]).toEqual([0, 0, 0]);
  });
});
