// The test's DOM lays nothing out, so the find marks' layer would draw nothing. `measureRanges`
// gives every range a rectangle of its own in view whose left edge is ten times its number, so that a
// drawn mark can be read back as the text it covers (`drawnMarks`); `noRangeMeasures` takes the
// measuring away, as in a web view without it, where the text draws marks instead.
import { vi } from "vitest";

const texts: string[] = [];

/** Answers how to take the measuring away again. */
export function measureRanges(): () => void {
  texts.length = 0;
  const box = function (this: Range) {
    texts.push(this.toString());
    return DOMRect.fromRect({ x: 10 * (texts.length - 1), y: 10, width: 5, height: 14 });
  };
  const spies = [
    vi.spyOn(Range.prototype, "getClientRects").mockImplementation(function (this: Range) {
      return [box.call(this)] as unknown as DOMRectList;
    }),
    vi.spyOn(Range.prototype, "getBoundingClientRect").mockImplementation(box),
  ];
  return () => spies.forEach((spy) => spy.mockRestore());
}

/** The marks drawn in `root`'s find layers, each as "number:text" ("*" after the active one's number). */
export function drawnMarks(root: ParentNode): string[] {
  return [...root.querySelectorAll<HTMLElement>("[data-find-layer] > *")].map((mark) => `${mark.dataset.findMatch}${mark.hasAttribute("data-find-active") ? "*" : ""}:${texts[Math.round(parseFloat(mark.style.left) / 10)]}`);
}

export function noRangeMeasures(): () => void {
  const names = ["getClientRects", "getBoundingClientRect"] as const;
  // The test's DOM may have them on the prototype itself or further up its chain.
  const kept = names.map((name) => Object.getOwnPropertyDescriptor(Range.prototype, name));
  for (const name of names) Object.defineProperty(Range.prototype, name, { value: undefined, configurable: true, writable: true });
  return () =>
    names.forEach((name, at) => {
      const own = kept[at];
      if (own) Object.defineProperty(Range.prototype, name, own);
      else delete (Range.prototype as unknown as Record<string, unknown>)[name];
    });
}
