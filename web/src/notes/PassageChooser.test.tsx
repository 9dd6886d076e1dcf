// The passage chooser with its chapter loader stubbed: the 200-verse cap, the action wording,
// chapter order of the chosen verses, and a failing choice keeping the dialog open.

import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Translation } from "../native/types";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import type { Chapter } from "../reader/content";
import { para, verse } from "../reader/testNodes";
import { PassageChooser, type ChooserPosition } from "./PassageChooser";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const web: Translation = {
  id: 7,
  name: "World English Bible",
  abbreviation: "WEB",
  language: "en",
  attribution: "",
  direction: "ltr",
  books: [
    { code: "PSA", name: "Psalms", chapters: [119] },
    { code: "JHN", name: "John", chapters: [1, 2] },
  ],
};

function chapterOf(count: number): Chapter {
  const children = Array.from({ length: count }, (_, i) => [verse(String(i + 1)), `Verse text ${i + 1}. `]).flat();
  return { number: 1, content: [para("p", ...children)] };
}

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

async function mount(props: { onChoose: Parameters<typeof PassageChooser>[0]["onChoose"]; chapters?: Record<string, number>; mode?: "sermon" | "link" }) {
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  const onClose = vi.fn();
  const load = vi.fn(async (p: ChooserPosition) => chapterOf(props.chapters?.[`${p.bookCode} ${p.chapter}`] ?? 5));
  await act(async () => {
    root!.render(
      <AppPreferencesProvider>
        <PassageChooser translations={[web]} mode={props.mode} onChoose={props.onChoose} onClose={onClose} loadChapter={load} />
      </AppPreferencesProvider>,
    );
  });
  await act(async () => {});
  // The dialog draws in its own layer at the end of the page.
  return { container: document.body, onClose, load };
}

const boxes = (c: HTMLElement) => [...c.querySelectorAll<HTMLInputElement>("input[type=checkbox]")];
const action = (c: HTMLElement) => [...c.querySelectorAll("button")].at(-1) as HTMLButtonElement;
const click = (element: HTMLElement) => act(async () => element.click());

describe("passage chooser", () => {
  it("starts at the first book's first chapter and never allows a 201st verse", async () => {
    const { container, load } = await mount({ onChoose: async () => {}, chapters: { "PSA 119": 201 } });
    expect(load).toHaveBeenCalledWith({ translationId: 7, bookCode: "PSA", chapter: 119 });
    const all = boxes(container);
    expect(all).toHaveLength(201);
    for (const box of all.slice(0, 200)) await click(box);
    expect(all[200].disabled).toBe(true);
    await click(all[200]);
    expect(all.filter((box) => box.checked)).toHaveLength(200);
    expect(action(container).textContent).toBe("Link 200 verses");
  });

  it("hands over the checked verses in chapter order and closes", async () => {
    const onChoose = vi.fn(async () => {});
    const { container, onClose } = await mount({ onChoose, mode: "sermon" });
    expect(action(container).textContent).toBe("Add selected verses");
    expect(action(container).disabled).toBe(true);
    const all = boxes(container);
    await click(all[3]);
    expect(action(container).textContent).toBe("Add 1 verse");
    await click(all[0]);
    await click(action(container));
    const [passage, verses] = (onChoose.mock.calls[0] as unknown as [{ verses: string[]; bookName: string; abbreviation: string }, { verse: string; text: string }[]]);
    expect(passage).toMatchObject({ bookName: "Psalms", abbreviation: "WEB", verses: ["1", "4"] });
    expect(verses.map((v) => [v.verse, v.text])).toEqual([["1", "Verse text 1."], ["4", "Verse text 4."]]);
    expect(onClose).toHaveBeenCalled();
  });

  it("keeps the dialog open with the failure when the choice fails, and clears the selection on a new chapter", async () => {
    const { container, onClose, load } = await mount({ onChoose: async () => Promise.reject(new Error("A save is still in progress. Try again in a moment.")) });
    await click(boxes(container)[0]);
    await click(action(container));
    expect(container.querySelector("[role=alert]")?.textContent).toBe("A save is still in progress. Try again in a moment.");
    expect(onClose).not.toHaveBeenCalled();
    const book = container.querySelector<HTMLSelectElement>("select[aria-label='Passage book']")!;
    await act(async () => {
      book.value = "JHN";
      book.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await act(async () => {});
    expect(load).toHaveBeenLastCalledWith({ translationId: 7, bookCode: "JHN", chapter: 1 });
    expect(boxes(container).some((box) => box.checked)).toBe(false);
  });
});
