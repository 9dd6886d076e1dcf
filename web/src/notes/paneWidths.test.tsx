// The Notes page's pane widths: what is read back from storage, how the panes are fitted to the
// page, and the separators as a user drives them by keyboard and pointer.

import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { NotesStore } from "../stores/notesStore";
import { installFakeHost, tick, type FakeHost } from "../test/fakeHost";
import type { NoteEditorsApi } from "./NoteEditors";
import { NotesView } from "./NotesPage";
import { fittedWidths, PANE_WIDTHS_KEY, readPaneWidths } from "./paneWidths";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const storing = (text: string | null) => ({ getItem: () => text });

describe("stored pane widths", () => {
  it.each([
    ["nothing stored", null, { collections: 224, notes: 288 }],
    ["unreadable text", "{not json", { collections: 224, notes: 288 }],
    ["not an object", "42", { collections: 224, notes: 288 }],
    ["numbers as text and a missing field", '{"collections":"300"}', { collections: 224, notes: 288 }],
    ["values within bounds", '{"collections":300,"notes":400}', { collections: 300, notes: 400 }],
    ["values beyond both ends", '{"collections":10,"notes":9000}', { collections: 170, notes: 500 }],
    ["a non-finite value", '{"collections":1e999,"notes":-1e999}', { collections: 224, notes: 288 }],
  ])("%s", (_case, text, expected) => {
    expect(readPaneWidths(storing(text))).toEqual(expected);
  });
});

describe("fitting the panes to the page", () => {
  it.each([
    ["a wide page keeps the wanted widths", { width: 1400, inline: true, showCollections: true }, { collections: 300, notes: 480 }, { collections: 300, notes: 480 }],
    // 800 px without the collections pane: the notes pane may take min(500, 800 - 300 - 1).
    ["an 800 px page leaves the editor 300 px", { width: 800, inline: true, showCollections: false }, { collections: 224, notes: 500 }, { collections: 224, notes: 499 }],
    // 900 px: collections at most 900 - 220 - 300 - 2 = 378 → 360; notes at most 900 - 360 - 300 - 2 = 238.
    ["a 900 px page shrinks the notes pane first", { width: 900, inline: true, showCollections: true }, { collections: 360, notes: 400 }, { collections: 360, notes: 238 }],
    ["without the editor pane only the bounds apply", { width: 900, inline: false, showCollections: true }, { collections: 360, notes: 500 }, { collections: 360, notes: 500 }],
  ])("%s", (_case, layout, wanted, expected) => {
    expect(fittedWidths(wanted, layout)).toEqual(expected);
  });
});

describe("the separators", () => {
  let host: FakeHost;
  let root: Root;
  let container: HTMLElement;

  beforeEach(() => {
    host = installFakeHost({});
    localStorage.clear();
  });
  afterEach(async () => {
    await act(async () => root.unmount());
    container.remove();
    host.remove();
    document.documentElement.removeAttribute("dir");
  });

  async function mount(width: number) {
    const store = new NotesStore({ notes: async () => [], drafts: async () => [], notebooks: async () => [] });
    const editors = { setInlineHost: vi.fn(), open: false, activeKey: null, activeNoteId: null, flush: vi.fn(async () => {}) } as unknown as NoteEditorsApi;
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    await act(async () => {
      root.render(<AppPreferencesProvider><NotesView store={store} editors={editors} width={width} /></AppPreferencesProvider>);
      await store.reload();
    });
  }
  const separator = (label: string) => container.querySelector<HTMLElement>(`[role=separator][aria-label='${label}']`)!;
  const notesPane = () => container.querySelector<HTMLElement>("section[aria-label=Notes]")!;
  const key = (element: HTMLElement, key: string, shiftKey = false) =>
    act(async () => void element.dispatchEvent(new KeyboardEvent("keydown", { key, shiftKey, bubbles: true })));
  const stored = () => JSON.parse(localStorage.getItem(PANE_WIDTHS_KEY) ?? "null");

  it("moves by keys, goes to the bounds, resets on double-click and remembers each change", async () => {
    await mount(1400);
    const notes = separator("Notes list width");
    expect(notes.getAttribute("aria-valuenow")).toBe("288");
    expect([notes.getAttribute("aria-valuemin"), notes.getAttribute("aria-valuemax")]).toEqual(["220", "500"]);
    const steps: Array<[string, boolean, string]> = [
      ["ArrowRight", false, "298"],
      ["ArrowRight", true, "338"],
      ["ArrowLeft", false, "328"],
      ["End", false, "500"],
      ["Home", false, "220"],
    ];
    for (const [name, shift, expected] of steps) {
      await key(notes, name, shift);
      expect(notes.getAttribute("aria-valuenow")).toBe(expected);
    }
    expect(notesPane().style.width).toBe("220px");
    expect(stored()).toEqual({ collections: 224, notes: 220 });
    await act(async () => void notes.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect(notes.getAttribute("aria-valuenow")).toBe("288");

    await key(separator("Collections width"), "ArrowLeft", true);
    expect(stored()).toEqual({ collections: 184, notes: 288 });
  });

  it("mirrors the arrow keys and the drag in a right-to-left page, and commits a drag on release", async () => {
    document.documentElement.setAttribute("dir", "rtl");
    await mount(1400);
    const notes = separator("Notes list width");
    await key(notes, "ArrowLeft");
    expect(notes.getAttribute("aria-valuenow")).toBe("298");

    const pointer = (type: string, clientX: number) =>
      act(async () => {
        notes.dispatchEvent(new MouseEvent(type, { clientX, button: 0, bubbles: true }));
        await new Promise((resolve) => requestAnimationFrame(resolve));
        await tick();
      });
    await pointer("pointerdown", 600);
    await pointer("pointermove", 550);
    expect(notesPane().style.width).toBe("348px");
    expect(stored().notes).toBe(298);
    await pointer("pointerup", 550);
    expect(stored().notes).toBe(348);
    expect(notes.getAttribute("aria-valuenow")).toBe("348");
  });

  it("reads the remembered widths and shows no separators on a one-column page", async () => {
    localStorage.setItem(PANE_WIDTHS_KEY, JSON.stringify({ collections: 250, notes: 333 }));
    await mount(1400);
    expect(separator("Collections width").getAttribute("aria-valuenow")).toBe("250");
    expect(notesPane().style.width).toBe("333px");
    await act(async () => root.unmount());
    container.remove();
    await mount(500);
    expect(container.querySelector("[role=separator]")).toBeNull();
  });
});
