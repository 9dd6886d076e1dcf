// Find marks in a text layer built like pdf.js's: one span per text item, line ends as <br>.
import { describe, expect, it } from "vitest";
import { clearMarks, markMatches } from "./pdfMarks";

function layerOf(items: string[]): HTMLElement {
  const layer = document.createElement("div");
  for (const item of items) {
    if (item === "\n") layer.append(document.createElement("br"));
    else {
      const span = document.createElement("span");
      span.textContent = item;
      layer.append(span);
    }
  }
  return layer;
}

describe("marking find matches in a page's text layer", () => {
  it.each([
    { name: "every match in one item, case ignored", items: ["And God said, Let there be light: and there was light."], query: "LIGHT", want: ["light", "light"] },
    { name: "a match across items joined by the search's space", items: ["face of the", "\n", "deep. And"], query: "the deep", want: ["the", "deep"] },
    { name: "whitespace runs in the query and the text collapsed", items: ["without   form,", " ", "and void"], query: "form,  and", want: ["form,", "and"] },
    { name: "nothing for an absent word", items: ["In the beginning"], query: "earth", want: [] },
    { name: "nothing for a blank query", items: ["In the beginning"], query: "   ", want: [] },
  ])("$name", ({ items, query, want }) => {
    const layer = layerOf(items);
    const text = layer.textContent;
    markMatches(layer, query);
    expect(Array.from(layer.querySelectorAll("mark")).map((mark) => mark.textContent)).toEqual(want);
    expect(layer.textContent).toBe(text);
  });

  it("keeps the marks inside the items' spans and selects only the first match", () => {
    const layer = layerOf(["light and light"]);
    const first = markMatches(layer, "light");
    expect(first.map((mark) => mark.textContent)).toEqual(["light"]);
    expect(first[0].hasAttribute("data-selected")).toBe(true);
    expect(layer.querySelectorAll("mark[data-selected]").length).toBe(1);
    expect(Array.from(layer.querySelectorAll("mark")).every((mark) => mark.parentElement?.tagName === "SPAN")).toBe(true);
  });

  it("clears the marks of the last search, so a new query is marked on the original text", () => {
    const layer = layerOf(["In the beginning God created"]);
    markMatches(layer, "beginning");
    markMatches(layer, "in the beginning god");
    expect(Array.from(layer.querySelectorAll("mark")).map((mark) => mark.textContent)).toEqual(["In the beginning God"]);
    clearMarks(layer);
    expect(layer.querySelector("mark")).toBeNull();
    expect(layer.querySelector("span")!.childNodes.length).toBe(1);
  });
});
