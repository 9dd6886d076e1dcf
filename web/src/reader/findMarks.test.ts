// The find marks' layer on a laid-out page made up for the test (the test's DOM lays nothing
// out): match n's text sits on line n, 20 px apart, its glyphs 14 px high. The layer draws a box
// at each piece's own rectangle for the matches near the view only, follows the scroll, rings the
// active match and a match inside a covering box, and takes everything out again.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FindMarkLayer, matchRanges } from "./findMarks";

const LINE = 20;
const GLYPHS = 14;
let scroll = 0;
let measured = 0;

const rect = (left: number, top: number, width: number, height: number) => DOMRect.fromRect({ x: left, y: top, width, height });

let host: HTMLElement;
let scroller: HTMLElement;

beforeEach(() => {
  scroll = 0;
  measured = 0;
  scroller = document.body.appendChild(document.createElement("div"));
  host = scroller.appendChild(document.createElement("div"));
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    if (this === scroller) return rect(0, 0, 300, 100);
    if (this === host) return rect(10, -scroll, 280, 20000);
    return rect(0, 0, 0, 0);
  });
  // A range's place: the line of its text's paragraph, 10 px a letter from the left; a range over
  // two paragraphs wraps to two lines.
  const paragraphOf = (node: Node) => node.parentElement!.closest("[data-line]") as HTMLElement;
  const column = (node: Node, offset: number) => {
    let before = 0;
    const walker = document.createTreeWalker(paragraphOf(node), NodeFilter.SHOW_TEXT);
    for (let text = walker.nextNode(); text && text !== node; text = walker.nextNode()) before += (text as Text).length;
    return 15 + 10 * (before + offset);
  };
  const linesOf = (range: Range) => {
    const line = (node: Node) => Number(paragraphOf(node).dataset.line);
    const first = line(range.startContainer);
    const last = line(range.endContainer);
    if (first === last) {
      const left = column(range.startContainer, range.startOffset);
      return [rect(left, first * LINE + 3 - scroll, column(range.endContainer, range.endOffset) - left, GLYPHS)];
    }
    return Array.from({ length: last - first + 1 }, (_, k) => rect(15, (first + k) * LINE + 3 - scroll, 30, GLYPHS));
  };
  vi.spyOn(Range.prototype, "getClientRects").mockImplementation(function (this: Range) {
    measured += 1;
    return linesOf(this) as unknown as DOMRectList;
  });
  vi.spyOn(Range.prototype, "getBoundingClientRect").mockImplementation(function (this: Range) {
    measured += 1;
    const lines = linesOf(this);
    const last = lines[lines.length - 1];
    return rect(lines[0].left, lines[0].top, 30, last.bottom - lines[0].top);
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  scroller.remove();
});

/** `count` paragraphs, one a line, each "word n" with its place in the find text (on the `split`
 * lines in two texts, "wo" and "rd n"); the matches are the words. */
function fill(count: number, covered: number[] = [], split: number[] = []): { start: number; end: number }[] {
  const matches: { start: number; end: number }[] = [];
  let at = 0;
  for (let line = 0; line < count; line += 1) {
    const paragraph = host.appendChild(document.createElement("p"));
    paragraph.dataset.line = String(line);
    const text = `word ${line}`;
    let start = at;
    for (const part of split.includes(line) ? [text.slice(0, 2), text.slice(2)] : [text]) {
      const span = document.createElement("span");
      span.dataset.findAt = String(start);
      span.dataset.findLength = String(part.length);
      if (covered.includes(line)) {
        const mark = span.appendChild(document.createElement("mark"));
        mark.dataset.highlight = String(line);
        mark.textContent = part;
      } else span.textContent = part;
      paragraph.append(span);
      start += part.length;
    }
    matches.push({ start: at, end: at + 4 });
    at += text.length + 1;
  }
  return matches;
}

const boxes = (css: string) =>
  [...host.querySelectorAll<HTMLElement>(css)].map((box) => ({
    match: Number(box.dataset.findMatch),
    active: box.hasAttribute("data-find-active"),
    top: parseFloat(box.style.top),
    left: parseFloat(box.style.left),
    height: parseFloat(box.style.height),
    width: parseFloat(box.style.width),
  }));
const drawnMatches = () => boxes("[data-find-layer] > *").map((box) => box.match);

describe("the find marks' layer", () => {
  it("draws each match near the view at its glyphs' place and height, under the text", () => {
    const matches = fill(300);
    const layer = new FindMarkLayer({ scroller: () => scroller });
    layer.draw(host, matchRanges(host, matches), 0);
    // The view is 100 px high; a view's height above and below it is drawn too: lines 0 to 9.
    expect(drawnMatches()).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    expect(boxes("[data-find-layer] > *")[2]).toEqual({ match: 2, active: false, top: 2 * LINE + 3, left: 5, height: GLYPHS, width: 40 });
    // Three hundred matches, a few measured: the first in view is found by halving.
    expect(measured).toBeLessThan(40);
    const under = host.querySelector<HTMLElement>("[data-find-layer]")!;
    expect([under.style.zIndex, under.getAttribute("aria-hidden"), under.style.pointerEvents]).toEqual(["-1", "true", "none"]);
    // The active match alone is ringed, over the text.
    expect(boxes("[data-find-rings] > *")).toEqual([{ match: 0, active: true, top: 3, left: 5, height: GLYPHS, width: 40 }]);
    expect(host.querySelector<HTMLElement>("[data-find-rings]")!.style.zIndex).toBe("1");
    layer.clear();
  });

  it("follows the scroll, measuring again only once the view leaves what was drawn", () => {
    const matches = fill(300);
    const layer = new FindMarkLayer({ scroller: () => scroller });
    layer.draw(host, matchRanges(host, matches), 0);
    scroll = 60;
    measured = 0;
    scroller.dispatchEvent(new Event("scroll"));
    expect(measured).toBe(0);
    expect(drawnMatches()).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    scroll = 5000;
    scroller.dispatchEvent(new Event("scroll"));
    // Lines 245 to 259 lie within 100 px of the view (the host's 4900 to 5200); the active match
    // stays drawn.
    expect(drawnMatches()).toEqual([...Array.from({ length: 15 }, (_, k) => 245 + k), 0]);
    expect(boxes("[data-find-layer] > *")[0].top).toBe(245 * LINE + 3);
    layer.clear();
    // Once cleared, a scroll draws nothing.
    scroll = 0;
    scroller.dispatchEvent(new Event("scroll"));
    expect(host.querySelector("[data-find-layer], [data-find-rings]")).toBeNull();
  });

  it("draws a far active match, rings a match inside a covering box, and a piece per text", () => {
    const matches = fill(30, [3], [8]);
    const layer = new FindMarkLayer({ scroller: () => scroller, covered: "[data-highlight]" });
    // One match over the end of line 5's text and the start of line 6's: two pieces.
    const joined = [...matches.slice(0, 5), { start: matches[5].start + 5, end: matches[6].end }, ...matches.slice(7)];
    const pieces = matchRanges(host, joined);
    expect(pieces.of(5).map((range) => range.toString())).toEqual(["5", "word"]);
    layer.draw(host, pieces, 27);
    // Two lines for the match over two paragraphs; one mark for the word in two texts on line 8.
    expect(pieces.of(7).map((range) => range.toString())).toEqual(["wo", "rd"]);
    expect(drawnMatches()).toEqual([0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 27]);
    expect(boxes("[data-find-layer] > *").filter((box) => box.match === 7).map((box) => box.width)).toEqual([40]);
    expect(boxes("[data-find-rings] > *").map(({ match, active }) => [match, active])).toEqual([[3, false], [27, true]]);
    layer.draw(host, pieces, 1);
    expect(boxes("[data-find-layer] [data-find-active]").map((box) => box.match)).toEqual([1]);
    layer.draw(host, matchRanges(host, []), -1);
    expect(host.querySelector("[data-find-layer], [data-find-rings]")).toBeNull();
  });
});
