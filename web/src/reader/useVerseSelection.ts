// Verse selection in the chapter text: toggling verses, the verse context menu's target, copying
// a text selection with its reference, and applying a highlight colour. An outside press or
// Escape empties the selection.

import { useCallback, useEffect, useMemo, useState, type RefObject } from "react";
import type { HighlightStore } from "../stores/highlightStore";
import type { ChapterLocation } from "./ChapterText";
import { selectedVerses, selectionCopyText, versesCopyText, type SelectedVerse } from "./verseActions";
import { contextMenuLabels, type VerseMenuTarget } from "./VerseContextMenu";
import type { VerseIndex } from "./verseIndex";

export interface SelectionInput {
  textView: RefObject<HTMLDivElement | null>;
  highlights: HighlightStore;
  location: ChapterLocation | null;
  index: VerseIndex;
}

/** The verse spans a text selection inside `view` touches, with the selected part of each. */
function selectedPieces(view: HTMLElement | null) {
  const selected = window.getSelection();
  if (!selected || selected.rangeCount === 0 || selected.isCollapsed || !view) return [];
  const range = selected.getRangeAt(0);
  if (!view.contains(range.commonAncestorContainer)) return [];
  const pieces: Array<{ label: string; text: string; block: unknown }> = [];
  for (const span of view.querySelectorAll<HTMLElement>("[data-verse]")) {
    if (!range.intersectsNode(span)) continue;
    const part = document.createRange();
    part.selectNodeContents(span);
    if (range.compareBoundaryPoints(Range.START_TO_START, part) > 0) part.setStart(range.startContainer, range.startOffset);
    if (range.compareBoundaryPoints(Range.END_TO_END, part) < 0) part.setEnd(range.endContainer, range.endOffset);
    pieces.push({ label: span.dataset.verse!, text: part.toString(), block: span.closest("[data-block]") });
  }
  return pieces;
}

export function useVerseSelection({ textView, highlights, location, index }: SelectionInput) {
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [menuTarget, setMenuTarget] = useState<VerseMenuTarget | null>(null);
  // An empty selection stays the same object, so a new chapter does not draw its verses twice.
  const clear = useCallback(() => setSelection((value) => (value.size === 0 ? value : new Set())), []);

  const toggleVerse = useCallback(
    (label: string) => {
      if (highlights.getSnapshot().saving) return;
      setSelection((value) => {
        const next = new Set(value);
        if (next.has(label)) next.delete(label);
        else next.add(label);
        return next;
      });
    },
    [highlights],
  );

  useEffect(() => {
    if (selection.size === 0) return;
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (!target || textView.current?.contains(target) || target.closest?.("[data-selection-bar],[data-verse-menu]")) return;
      setSelection(new Set());
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !event.defaultPrevented && menuTarget === null) setSelection(new Set());
    };
    document.addEventListener("pointerdown", onPointer);
    window.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPointer);
      window.removeEventListener("keydown", onKey);
    };
  }, [selection, menuTarget, textView]);

  const verses = useMemo(() => (location ? selectedVerses(selection, index, location) : []), [selection, index, location]);

  // Ctrl+C (⌘C) with verses selected and no text selected copies those verses with their
  // reference, wherever the focus is (a verse number, the selection bar); a field keeps its own copy.
  useEffect(() => {
    if (verses.length === 0) return;
    const onCopyVerses = (event: ClipboardEvent) => {
      if (event.defaultPrevented || !event.clipboardData) return;
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest("input,textarea,[contenteditable]")) return;
      if (!(window.getSelection()?.isCollapsed ?? true)) return;
      event.preventDefault();
      event.clipboardData.setData("text/plain", versesCopyText(verses));
    };
    document.addEventListener("copy", onCopyVerses);
    return () => document.removeEventListener("copy", onCopyVerses);
  }, [verses]);

  /** A plain click on a verse toggles it; a click beside the verses empties the selection. */
  const onTextClick = (event: React.MouseEvent) => {
    if (!location) return;
    const target = event.target as Element;
    if (target.closest("[data-verse-action],[data-verse-number-button],button,a,input")) return;
    const span = target.closest<HTMLElement>("[data-verse]");
    if (!span) {
      if (selection.size > 0) clear();
      return;
    }
    const textSelected = !(window.getSelection()?.isCollapsed ?? true);
    if (event.detail !== 1 || textSelected) return;
    toggleVerse(span.dataset.verse!);
  };

  const onCopy = (event: React.ClipboardEvent) => {
    if (!location || (event.target as Element).closest?.("input,textarea")) return;
    const text = selectionCopyText(selectedPieces(textView.current), location);
    if (!text) return;
    event.preventDefault();
    event.clipboardData.setData("text/plain", text);
  };

  const onContextMenu = (event: React.MouseEvent) => {
    if (!location) return;
    const target = event.target as Element;
    if (target.closest("[data-verse-action]")) return;
    const label = target.closest<HTMLElement>("[data-verse]")?.dataset.verse ?? target.closest<HTMLElement>("[data-verse-number-button]")?.dataset.verseNumberButton;
    if (!label || !index.texts.has(label)) return;
    event.preventDefault();
    event.stopPropagation();
    const touched = [...new Set(selectedPieces(textView.current).filter((piece) => piece.text).map((piece) => piece.label))];
    setMenuTarget({ x: event.clientX, y: event.clientY, verses: selectedVerses(contextMenuLabels(label, selection, touched), index, location) });
  };

  const applyColor = async (chosen: SelectedVerse[], color: string | null) => {
    const done = await highlights.saveMany(chosen, color);
    if (done) clear();
    return done;
  };

  /** Selects these verses in place of the selection (a typed range arrived at). */
  const select = useCallback((labels: readonly string[]) => setSelection(new Set(labels)), []);

  return { selection, verses, menuTarget, closeMenu: () => setMenuTarget(null), clear, select, toggleVerse, onTextClick, onCopy, onContextMenu, applyColor };
}
