// The selection inside a PDF viewer's pages, as the quotation, its place and its rectangles.

import { useEffect, useState, type RefObject } from "react";
import { selectionPages, type PdfHighlightPage } from "./pdfHighlights";

export interface PdfSelection {
  text: string;
  pages: number[];
  top: number;
  geometry: PdfHighlightPage[];
}

/** Follows the selection under `scroller` while `active`; `onSelected` is told of each new one. */
export function usePdfSelection(active: boolean, scroller: RefObject<HTMLDivElement | null>, onSelected: () => void) {
  const [selection, setSelection] = useState<PdfSelection | null>(null);
  // The selection inside the pages, as the quotation, its place and its rectangles, once it has
  // been still for a moment (longer after a touch) and no button or Shift-arrow still extends it.
  useEffect(() => {
    if (!active) return setSelection(null);
    let timer = 0;
    let holding = false;
    let touched = false;
    const update = () => {
      const current = document.getSelection();
      const root = scroller.current;
      if (!current || current.isCollapsed || !root || !current.anchorNode || !root.contains(current.anchorNode)) return setSelection(null);
      const text = current.toString().trim();
      if (!text) return setSelection(null);
      const pages = new Set<number>();
      let top = 1;
      const range = current.getRangeAt(0);
      for (const element of Array.from(root.querySelectorAll<HTMLElement>("[data-pdf-page]"))) {
        if (!range.intersectsNode(element)) continue;
        const number = Number(element.dataset.pdfPage);
        pages.add(number);
        if (number === Math.min(...pages)) {
          const box = element.getBoundingClientRect();
          const rects = Array.from(range.getClientRects()).filter((rect) => rect.bottom > box.top && rect.top < box.bottom);
          if (rects.length) top = Math.max(0, Math.min(1, (Math.min(...rects.map((rect) => rect.top)) - box.top) / box.height));
        }
      }
      const geometry = selectionPages(range, Array.from(root.querySelectorAll<HTMLElement>("[data-pdf-page]")));
      if (pages.size) {
        setSelection({ text, pages: [...pages].sort((a, b) => a - b), top, geometry });
        onSelected();
      }
    };
    const schedule = () => {
      clearTimeout(timer);
      if (!holding) timer = window.setTimeout(update, touched ? 180 : 65);
    };
    const onDown = (event: PointerEvent) => {
      touched = event.pointerType === "touch";
      if (event.pointerType === "mouse") holding = true;
    };
    const onUp = () => {
      holding = false;
      schedule();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.shiftKey && event.key.startsWith("Arrow")) holding = true;
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (holding && (event.key === "Shift" || event.key.startsWith("Arrow"))) onUp();
    };
    document.addEventListener("selectionchange", schedule);
    document.addEventListener("pointerdown", onDown, true);
    document.addEventListener("pointerup", onUp, true);
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("keyup", onKeyUp, true);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("selectionchange", schedule);
      document.removeEventListener("pointerdown", onDown, true);
      document.removeEventListener("pointerup", onUp, true);
      document.removeEventListener("keydown", onKeyDown, true);
      document.removeEventListener("keyup", onKeyUp, true);
    };
    // onSelected is read as it is when a selection comes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active]);
  return selection;
}
