// Study highlights: how a new range cuts the stored ones, which stored ranges count, and the
// highlight button over a selected part of a study text.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AppPreferencesProvider } from "../../preferences/AppPreferencesProvider";
import { HighlightableText } from "./HighlightableText";
import { applyStudyHighlight, readStudyHighlights, studyHighlightKey, type StudyHighlight } from "./studyHighlights";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const h = (from: number, to: number, color = "yellow"): StudyHighlight => ({ from, to, color });

describe("study highlight ranges", () => {
  it("cuts stored ranges around a new one and keeps them sorted", () => {
    const cases: Array<[string, StudyHighlight[], [number, number, string | null], StudyHighlight[]]> = [
      ["into empty", [], [2, 4, "blue"], [h(2, 4, "blue")]],
      ["inside one range", [h(0, 10)], [3, 5, "blue"], [h(0, 3), h(3, 5, "blue"), h(5, 10)]],
      ["over two ranges", [h(0, 4), h(6, 10, "green")], [2, 8, "pink"], [h(0, 2), h(2, 8, "pink"), h(8, 10, "green")]],
      ["removal leaves the outside", [h(0, 10)], [0, 4, null], [h(4, 10)]],
      ["touching ranges stay whole", [h(0, 2), h(4, 6)], [2, 4, "blue"], [h(0, 2), h(2, 4, "blue"), h(4, 6)]],
    ];
    for (const [name, ranges, [from, to, color], expected] of cases) expect(applyStudyHighlight(ranges, from, to, color), name).toEqual(expected);
  });

  it("reads stored ranges only for the same text and drops broken ones", () => {
    const store = (value: unknown) => localStorage.setItem(studyHighlightKey("x"), JSON.stringify(value));
    store({ text: "abcdef", highlights: [h(0, 2), h(2, 2), h(-1, 1), h(4, 7), h(1.5, 3), h(3, 5, "violet"), h(3, 5, "custom:ff0000:50:Red")] });
    expect(readStudyHighlights("x", "abcdef")).toEqual([h(0, 2), h(3, 5, "custom:ff0000:50:Red")]);
    expect(readStudyHighlights("x", "abcdeg")).toEqual([]);
    localStorage.setItem(studyHighlightKey("x"), "{broken");
    expect(readStudyHighlights("x", "abcdef")).toEqual([]);
  });
});

describe("a highlightable study text", () => {
  let root: Root;
  let container: HTMLElement;
  beforeEach(() => {
    localStorage.clear();
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
  });
  afterEach(async () => {
    await act(async () => root.unmount());
    container.remove();
  });

  const render = () =>
    act(async () =>
      root.render(
        <AppPreferencesProvider>
          <HighlightableText identity="strongs/G25/definition" text="to love much" label="G25" />
          <HighlightableText identity="strongs/G25/definition" text="to love much" label="again" />
        </AppPreferencesProvider>,
      ),
    );
  const click = (element: Element | null | undefined) => act(async () => (element as HTMLElement).click());
  const button = (label: string) => container.querySelector(`button[aria-label="${label}"]`);

  it("marks the selected part in every view of the text, then clears it", async () => {
    await render();
    const text = container.querySelector("span > span")!.firstChild!.firstChild!;
    const selection = window.getSelection()!;
    const range = document.createRange();
    range.setStart(text, 3);
    range.setEnd(text, 7);
    selection.removeAllRanges();
    selection.addRange(range);
    await click(button("Highlight · G25"));
    await click(button("Yellow"));
    expect(JSON.parse(localStorage.getItem("eluvora-study-highlights:strongs/G25/definition")!)).toEqual({ text: "to love much", highlights: [h(3, 7)] });
    expect([...container.querySelectorAll("mark")].map((mark) => mark.textContent)).toEqual(["love", "love"]);

    selection.removeAllRanges();
    await click(button("Highlight · again"));
    await click([...container.querySelectorAll("button")].find((b) => b.textContent === "Clear highlights"));
    expect(localStorage.getItem("eluvora-study-highlights:strongs/G25/definition")).toBeNull();
    expect(container.querySelectorAll("mark")).toHaveLength(0);
  });

  it("draws the text's emphasis inside its highlights and measures a selection within it in characters", async () => {
    await act(async () =>
      root.render(
        <AppPreferencesProvider>
          <HighlightableText identity="strongs/G26/definition" text="to love much" label="G26" emphasis={[[3, 7, "italic"]]} />
        </AppPreferencesProvider>,
      ),
    );
    const emphasised = container.querySelector("em")!;
    expect(emphasised.textContent).toBe("love");
    // Select "ve" inside the emphasised word: characters 5 to 7 of the whole text.
    const selection = window.getSelection()!;
    const range = document.createRange();
    range.setStart(emphasised.firstChild!, 2);
    range.setEnd(emphasised.firstChild!, 4);
    selection.removeAllRanges();
    selection.addRange(range);
    await click(button("Highlight · G26"));
    await click(button("Yellow"));
    expect(JSON.parse(localStorage.getItem("eluvora-study-highlights:strongs/G26/definition")!).highlights).toEqual([h(5, 7)]);
    expect([...container.querySelectorAll("em")].map((node) => node.textContent)).toEqual(["lo", "ve"]);
    expect(container.querySelector("mark em")?.textContent).toBe("ve");
    expect(container.querySelector("span > span")!.textContent).toBe("to love much");
  });
});
