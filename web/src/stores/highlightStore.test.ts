import { afterEach, describe, expect, test } from "vitest";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import { HighlightStore, type HighlightVerse } from "./highlightStore";
import type { HighlightEntry } from "../native/types";

const verse = (label: string, chapter = 3): HighlightVerse => ({
  translationId: 1, bookCode: "JHN", chapter, bookName: "John", abbreviation: "KJV", language: "en", direction: "ltr", verse: label, text: `text ${label}`,
});
const entry = (label: string, color: string): HighlightEntry => ({ ...verse(label), color });

let host: FakeHost | undefined;
afterEach(() => host?.remove());

async function loadedStore(initial: HighlightEntry[], failWith?: string) {
  host = installFakeHost({
    get_highlights: () => initial,
    set_highlight: () => {
      if (failWith) throw new Error(failWith);
      return null;
    },
    set_highlights: () => null,
  });
  const store = new HighlightStore();
  await store.reload();
  return store;
}

describe("HighlightStore.saveMany", () => {
  test("one verse sends set_highlight, several send one set_highlights; the newest go in front", async () => {
    const store = await loadedStore([entry("16", "pink"), entry("1", "blue")]);
    expect(await store.saveMany([verse("16"), verse("17"), verse("18")], "yellow")).toBe(true);
    expect(host!.calls.at(-1)).toEqual({ command: "set_highlights", args: { position: { translationId: 1, bookCode: "JHN", chapter: 3 }, verses: ["16", "17", "18"], color: "yellow" } });
    expect(store.getSnapshot().highlights.map((h) => [h.verse, h.color])).toEqual([["16", "yellow"], ["17", "yellow"], ["18", "yellow"], ["1", "blue"]]);
    expect(await store.save(verse("1"), null)).toBe(true);
    expect(host!.calls.at(-1)).toEqual({ command: "set_highlight", args: { position: { translationId: 1, bookCode: "JHN", chapter: 3 }, verse: "1", color: null } });
    expect(store.getSnapshot().highlights.map((h) => h.verse)).toEqual(["16", "17", "18"]);
    expect(store.getSnapshot().saving).toBe(false);
  });

  test("refuses without a call: no verses, while a save runs, after a load error", async () => {
    const store = await loadedStore([]);
    expect(await store.saveMany([], "yellow")).toBe(false);
    const first = store.saveMany([verse("1")], "green");
    expect(await store.saveMany([verse("2")], "green")).toBe(false);
    await first;
    host!.remove();
    host = installFakeHost({ get_highlights: () => { throw new Error("no such table: highlights"); } });
    const broken = new HighlightStore();
    await broken.reload();
    expect(await broken.saveMany([verse("1")], "green")).toBe(false);
    expect(host.calls.map((call) => call.command)).toEqual(["get_highlights"]);
  });

  test("verses of two chapters are refused; a native failure leaves the list as it was", async () => {
    const store = await loadedStore([entry("1", "blue")], "Choose one of the available highlight colors.");
    await expect(store.saveMany([verse("1"), verse("1", 4)], "yellow")).rejects.toThrow("Select verses from the same chapter and translation.");
    await expect(store.saveMany([verse("1")], "purple")).rejects.toThrow("Choose one of the available highlight colors.");
    expect(store.getSnapshot().highlights).toEqual([entry("1", "blue")]);
    expect(store.getSnapshot().saving).toBe(false);
  });
});
