// A PDF page drawn again (at a new width) keeps its last drawing, text and all, until the new one
// has its text.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../preferences/appPreferences";

// Each draw's canvas and text layer finish when the test says.
const draws: Array<{ canvas: () => void; text: () => void }> = [];
vi.mock("./pdf", () => ({
  pdfLibrary: async () => ({
    TextLayer: class {
      private readonly container: HTMLElement;
      private finish: () => void = () => {};
      constructor({ container }: { container: HTMLElement }) {
        this.container = container;
      }
      render() {
        return new Promise<void>((resolve) => {
          this.finish = () => {
            const span = document.createElement("span");
            span.textContent = "In the beginning";
            this.container.append(span);
            resolve();
          };
          draws[draws.length - 1].text = () => this.finish();
        });
      }
      cancel() {}
    },
  }),
  drawPageCanvas: () => {
    let finish: () => void = () => {};
    const promise = new Promise<void>((resolve) => (finish = resolve));
    draws.push({ canvas: () => finish(), text: () => {} });
    return { canvas: document.createElement("canvas"), task: { promise, cancel() {} } };
  },
}));
vi.mock("./pageDraws", () => ({
  pageDrawQueue: () => ({
    add: ({ draw }: { draw: () => Promise<void> }) => {
      void draw();
      return () => {};
    },
  }),
}));

const { PdfPage } = await import("./PdfPage");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
const settle = async () => {
  for (let k = 0; k < 10; k += 1) await act(async () => {});
};

describe("a PDF page drawn again", () => {
  let root: Root;
  let container: HTMLElement;
  const page = { getViewport: ({ scale }: { scale: number }) => ({ width: 600 * scale, height: 800 * scale, scale }), streamTextContent: () => ({}) };
  const pdf = { getPage: async () => page } as never;
  const show = (width: number) =>
    act(() =>
      root.render(
        <AppPreferencesProvider initial={defaultAppPreferences}>
          <PdfPage pdf={pdf} number={1} width={width} ratio={1.3} recognized={undefined} mark="" reveal={0} onReveal={() => {}} highlights={[]} eager />
        </AppPreferencesProvider>,
      ),
    );
  const text = () => [...container.querySelectorAll(".textLayer span")].map((span) => span.textContent);

  // The page's observers of the view's neighbourhood: tells each whether the page is in it.
  let observers: Array<(entries: Array<{ isIntersecting: boolean }>) => void> = [];
  const near = (isIntersecting: boolean) => act(() => observers.forEach((callback) => callback([{ isIntersecting }])));

  beforeEach(() => {
    draws.length = 0;
    observers = [];
    vi.stubGlobal(
      "IntersectionObserver",
      class {
        constructor(callback: (entries: Array<{ isIntersecting: boolean }>) => void) {
          observers.push(callback);
        }
        observe() {}
        disconnect() {}
      },
    );
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
  });
  afterEach(() => {
    act(() => root.unmount());
    container.remove();
    vi.unstubAllGlobals();
  });

  it("puts in its drawing only with its text, and keeps the last drawing's text until then", async () => {
    show(600);
    await settle();
    draws[0].canvas();
    await settle();
    // The canvas is painted, the text not yet read: nothing stands in the page without its text.
    expect(container.querySelector("canvas")).toBeNull();
    draws[0].text();
    await settle();
    expect(text()).toEqual(["In the beginning"]);
    const first = container.querySelector("canvas");

    show(500);
    await settle();
    draws[1].canvas();
    await settle();
    // The new drawing waits for its text; the last one, with its text, stays selectable.
    expect(container.querySelector("canvas")).toBe(first);
    expect(text()).toEqual(["In the beginning"]);
    draws[1].text();
    await settle();
    expect(container.querySelector("canvas")).not.toBe(first);
    expect(text()).toEqual(["In the beginning"]);
  });

  // A find panel opened in a short pane leaves the PDF no height: the page leaves the view's
  // neighbourhood, and comes back when the panel closes.
  it("keeps its drawing when it leaves the view's neighbourhood and comes back, and draws nothing again", async () => {
    show(600);
    await settle();
    draws[0].canvas();
    draws[0].text();
    await settle();
    const first = container.querySelector("canvas");
    near(false);
    await settle();
    near(true);
    await settle();
    expect(draws).toHaveLength(1);
    expect(container.querySelector("canvas")).toBe(first);
    expect(text()).toEqual(["In the beginning"]);
  });
});
