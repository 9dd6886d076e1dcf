// The reader's floating controls rise clear of the chapter's foot in the frame that measures it.
import { act, useRef } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useClearOf } from "./useClearOf";

// Boxes in page coordinates; each element reports its box moved up by its own transform.
type Box = { top: number; bottom: number; left: number; right: number };
const boxes = new Map<string, Box>();
function rect(element: HTMLElement): DOMRect {
  const box = boxes.get(element.dataset.box ?? "") ?? { top: 0, bottom: 0, left: 0, right: 0 };
  const lifted = Number(/translateY\(-(\d+)px\)/.exec(element.style.transform)?.[1] ?? 0);
  return { ...box, top: box.top - lifted, bottom: box.bottom - lifted, x: box.left, y: box.top - lifted, width: box.right - box.left, height: box.bottom - box.top, toJSON: () => ({}) };
}

function Reader() {
  const box = useRef<HTMLDivElement>(null);
  const foot = useRef<HTMLElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const bar = useRef<HTMLDivElement>(null);
  const parts = useRef([foot]).current;
  useClearOf(box, parts, scroller, null, bar);
  return (
    <div ref={scroller} data-testid="scroller" data-box="scroller">
      <div ref={bar} data-box="bar" />
      <footer ref={foot} data-box="foot" />
      <div ref={box} data-testid="box" data-box="box" />
    </div>
  );
}

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLElement;
function show() {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() => root.render(<Reader />));
  const get = (id: string) => container.querySelector<HTMLElement>(`[data-testid="${id}"]`)!;
  return { getByTestId: get };
}

describe("the floating box kept clear of the chapter's foot", () => {
  let frames: FrameRequestCallback[] = [];
  const runFrame = () => {
    const now = frames;
    frames = [];
    for (const callback of now) callback(0);
  };
  beforeEach(() => {
    frames = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    vi.spyOn(window, "cancelAnimationFrame").mockImplementation(() => {});
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      return rect(this);
    });
    boxes.set("scroller", { top: 0, bottom: 600, left: 0, right: 800 });
    boxes.set("bar", { top: 0, bottom: 48, left: 0, right: 800 });
    boxes.set("box", { top: 540, bottom: 584, left: 500, right: 780 });
    boxes.set("foot", { top: 700, bottom: 760, left: 40, right: 760 });
  });
  afterEach(() => {
    act(() => root.unmount());
    container.remove();
    vi.restoreAllMocks();
  });

  it("rises in the frame that sees the foot under it, and comes down when it has gone", () => {
    const { getByTestId } = show();
    const box = getByTestId("box");
    expect(box.style.transform).toBe("");

    // The foot scrolls up under the box: the frame that measures it lifts the box before it is
    // drawn, with no render in between.
    boxes.set("foot", { top: 560, bottom: 620, left: 40, right: 760 });
    getByTestId("scroller").dispatchEvent(new Event("scroll"));
    runFrame();
    expect(box.style.transform).toBe("translateY(-32px)");

    // Measured again while drawn lifted, it keeps its lift (not twice the lift).
    getByTestId("scroller").dispatchEvent(new Event("scroll"));
    runFrame();
    expect(box.style.transform).toBe("translateY(-32px)");

    boxes.set("foot", { top: 700, bottom: 760, left: 40, right: 760 });
    getByTestId("scroller").dispatchEvent(new Event("scroll"));
    runFrame();
    expect(box.style.transform).toBe("");
  });

  it("stays down when the foot is beside it, not under it", () => {
    const { getByTestId } = show();
    boxes.set("foot", { top: 560, bottom: 620, left: 40, right: 400 });
    getByTestId("scroller").dispatchEvent(new Event("scroll"));
    runFrame();
    expect(getByTestId("box").style.transform).toBe("");
  });

  // A short pane: the foot fills most of the text below the toolbar.
  it("stays down when rising clear of the foot would take it over the toolbar laid over the scroller's top", () => {
    const { getByTestId } = show();
    const box = getByTestId("box");
    // Clearing the foot needs 584 - 100 + 8 = 492 px: the box's top would be 48 px from the top,
    // on the bar's bottom edge, short of the 8 px below it.
    boxes.set("foot", { top: 100, bottom: 590, left: 40, right: 760 });
    getByTestId("scroller").dispatchEvent(new Event("scroll"));
    runFrame();
    expect(box.style.transform).toBe("");
    // 8 px lower, it fits: the box's top 8 px below the bar.
    boxes.set("foot", { top: 108, bottom: 590, left: 40, right: 760 });
    getByTestId("scroller").dispatchEvent(new Event("scroll"));
    runFrame();
    expect(box.style.transform).toBe("translateY(-484px)");
  });

  it("measures again in the next frame after a lift, when the text's layout has moved the foot without telling", () => {
    const { getByTestId } = show();
    const box = getByTestId("box");
    boxes.set("foot", { top: 560, bottom: 620, left: 40, right: 760 });
    getByTestId("scroller").dispatchEvent(new Event("scroll"));
    runFrame();
    expect(box.style.transform).toBe("translateY(-32px)");
    // Paragraphs above the foot were laid out after that measure: the foot went down out of view.
    boxes.set("foot", { top: 900, bottom: 960, left: 40, right: 760 });
    runFrame();
    expect(box.style.transform).toBe("");
    // Nothing changed since: no frame is asked for again.
    expect(frames).toHaveLength(1);
    runFrame();
    expect(frames).toHaveLength(0);
  });
});
