// The verse at the top of the view, read from a layout where paragraphs out of view skip their
// layout: such a paragraph answers stale boxes for the verse numbers it holds.
import { afterEach, describe, expect, it, vi } from "vitest";
import { topVerse } from "./verseAnchor";

/** A scroller whose view begins at 0, holding paragraphs with verse numbers at the given tops. */
function layout(blocks: Array<{ top: number; bottom: number; numbers: Array<[string, number]> }>) {
  const scroller = document.createElement("div");
  const text = document.createElement("div");
  text.dataset.chapterText = "";
  scroller.append(text);
  const boxes = new Map<Element, { top: number; bottom: number }>();
  for (const block of blocks) {
    const paragraph = document.createElement("p");
    paragraph.dataset.block = "";
    boxes.set(paragraph, block);
    for (const [verse, top] of block.numbers) {
      const number = document.createElement("sup");
      number.dataset.verseNumber = verse;
      boxes.set(number, { top, bottom: top + 12 });
      paragraph.append(number);
    }
    text.append(paragraph);
  }
  boxes.set(scroller, { top: 0, bottom: 500 });
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    const box = boxes.get(this) ?? { top: 0, bottom: 0 };
    return { ...box, left: 0, right: 0, width: 0, height: box.bottom - box.top, x: 0, y: box.top, toJSON: () => ({}) } as DOMRect;
  });
  return { scroller, text };
}

afterEach(() => vi.restoreAllMocks());

describe("the verse at the top of the view", () => {
  it("passes over the stale boxes of a paragraph wholly above the view", () => {
    // Verses 1–2 were drawn when the paragraph stood lower; it now lies above the view, but its
    // numbers still answer boxes inside the view.
    const { scroller, text } = layout([
      { top: -900, bottom: -100, numbers: [["1", 40], ["2", 300]] },
      { top: -100, bottom: 700, numbers: [["3", -60], ["4", 0], ["5", 80]] },
    ]);
    expect(topVerse(scroller, text)).toEqual({ verse: "4", offset: 0 });
  });

  it("takes the first number in view when the top of the view is in a verse begun above", () => {
    const { scroller, text } = layout([
      { top: -900, bottom: -100, numbers: [["1", 40]] },
      { top: -100, bottom: 700, numbers: [["2", 30], ["3", 90]] },
    ]);
    expect(topVerse(scroller, text)).toEqual({ verse: "2", offset: 30 });
  });
});
