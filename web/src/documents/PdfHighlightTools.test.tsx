// The PDF viewer's highlight tools over a page box, as the viewer wires them: a selection is
// highlighted and stored under the PDF's key, drawn on its page, shown again when the viewer
// opens anew, listed in "Page highlights", removed from the selection or the list, and reloaded
// when another window changes the list.
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { notify } from "../shared/notifications";
import { PdfHighlightRects, PdfPageHighlights, PdfSelectionBar, usePdfHighlights } from "./PdfHighlightTools";
import type { PdfHighlight, PdfSelection } from "./pdfHighlights";

const KEY = "eluvora-pdf-highlights:fingerprint-2";
const selection: PdfSelection = { text: "In the beginning ", pages: [{ page: 1, rects: [{ left: 0.1, top: 0.2, width: 0.4, height: 0.02 }] }] };

function Viewer({ selected }: { selected: PdfSelection | null }) {
  const { list, save } = usePdfHighlights(KEY);
  const [picked, setPicked] = useState<PdfHighlight | null>(null);
  return (
    <div data-pdf-page={1}>
      <PdfHighlightRects list={list} page={1} />
      <PdfSelectionBar list={list} save={save} selection={selected} picked={picked} onPicked={setPicked} shown onShow={() => {}} onQuote={() => {}} />
      <PdfPageHighlights list={list} save={save} page={1} onClose={() => {}} />
    </div>
  );
}

let root: Root;
let container: HTMLDivElement;
const mount = async (selected: PdfSelection | null) => {
  await act(async () => root.render(<AppPreferencesProvider><Viewer selected={selected} /></AppPreferencesProvider>));
};
const button = (text: string, within: Element = container) => {
  const found = Array.from(within.querySelectorAll("button")).find((candidate) => candidate.textContent === text);
  if (!found) throw new Error(`no button ${text}`);
  return found;
};
const click = (element: Element) => act(async () => element.dispatchEvent(new MouseEvent("click", { bubbles: true })));
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? "null");
const drawn = () => Array.from(container.querySelectorAll<HTMLElement>("[data-pdf-highlight]"));

beforeEach(() => {
  localStorage.clear();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  vi.restoreAllMocks();
});

describe("PDF highlight tools", () => {
  it("highlights a selection, keeps it for the next opening, and removes it", async () => {
    await mount(selection);
    const bar = container.querySelector('[aria-label="PDF text selection"]')!;
    expect(() => button("Remove highlight", bar)).toThrow(); // nothing under the selection yet
    await click(button("Highlight", bar));
    expect(stored()).toEqual([{ id: expect.any(String), text: "In the beginning", pages: selection.pages, color: "yellow" }]);
    expect(drawn().map((rect) => [rect.style.left, rect.style.top, rect.style.width])).toEqual([["10%", "20%", "40%"]]);

    // Opened again, without a selection: drawn and listed, with its colour's name.
    await act(async () => root.unmount());
    root = createRoot(container);
    await mount(null);
    expect(drawn()).toHaveLength(1);
    expect(container.querySelector('[aria-label="PDF text selection"]')).toBeNull();
    const listed = container.querySelector('[data-pdf-page-highlights] li')!;
    expect(listed.textContent).toContain("Yellow");
    expect(listed.textContent).toContain("In the beginning");

    // Recoloured from the list, then removed by a selection over it.
    await click(button("Edit highlight", listed));
    await click(container.querySelector('[aria-label="Highlight color"] [aria-label="Blue"]')!);
    expect(stored()[0].color).toBe("blue");
    await mount(selection);
    await click(button("Remove highlight", container.querySelector('[aria-label="PDF text selection"]')!));
    expect(stored()).toEqual([]);
    expect(drawn()).toHaveLength(0);
    expect(container.textContent).toContain("This page has no highlights.");
  });

  it("reloads when another window changes the list, and tells of a failed write", async () => {
    await mount(selection);
    localStorage.setItem(KEY, JSON.stringify([{ id: "x", text: "Elsewhere", pages: [{ page: 1, rects: [{ left: 0, top: 0, width: 0.5, height: 0.1 }] }], color: "#ffcc0080" }]));
    await act(async () => window.dispatchEvent(new StorageEvent("storage", { key: KEY })));
    expect(drawn()).toHaveLength(1);
    expect(container.querySelector("[data-pdf-page-highlights] li")!.textContent).toContain("PDF highlight");

    const error = vi.spyOn(notify, "error").mockImplementation(() => "");
    vi.spyOn(window.localStorage, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    await click(button("Highlight", container.querySelector('[aria-label="PDF text selection"]')!));
    expect(error).toHaveBeenCalledWith("The PDF highlights could not be saved.");
    expect(drawn()).toHaveLength(1); // the list stays as it was
  });
});
