// The Bookmarks page's "Add bookmark" in the real shell, the bridge stubbed.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Translation } from "../native/types";
import { para, verse } from "../reader/testNodes";
import { mountApp, type MountedApp } from "../test/mountApp";
import type { PassageBookmark } from "./plans";

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
});

const web: Translation = { id: 1, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr", books: [{ code: "JHN", name: "John", chapters: [3] }] };
const kept: PassageBookmark = {
  id: "kept", title: "Love", createdAt: 5, passage: { abbreviation: "WEB", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16"] },
};
const other: PassageBookmark = { ...kept, id: "other", title: "", passage: { ...kept.passage, verses: ["1"] } };

describe("adding a bookmark from the Bookmarks page", () => {
  it.each([
    ["a new passage becomes a new, untitled bookmark at the top", "17", { title: "", verses: ["17"] }, ["John 3:17", "John 3:1", "Love"]],
    ["an already bookmarked passage is saved again and moves to the top", "16", { id: "kept", title: "Love", createdAt: 5, verses: ["16"] }, ["Love", "John 3:1"]],
  ])("%s", async (_name, label, expected, rows) => {
    const saved: PassageBookmark[] = [];
    app = await mountApp("#/bookmarks", {
      get_library: async () => ({ translations: [web], position: null }),
      get_chapter: async () => ({ number: 3, content: [para("p", verse("1"), "One. ", verse("16"), "Sixteen. ", verse("17"), "Seventeen.")] }),
      get_personal_library: async () => ({ plans: [], bookmarks: [{ ...other }, { ...kept }], sermons: [] }),
      save_personal_item: async (args) => {
        saved.push((args.entry as { item: PassageBookmark }).item);
        return null;
      },
    });
    await app.press(app.button("Add bookmark"));
    const chooser = () => document.querySelector("[role=dialog][aria-label='Choose bookmark passage']");
    await vi.waitFor(() => expect(chooser()?.querySelectorAll("input[type=checkbox]").length).toBe(3));
    const box = [...chooser()!.querySelectorAll("label")].find((element) => element.textContent?.startsWith(label))?.querySelector("input");
    await app.press(box);
    await app.press(app.button("Save 1 verse"));
    expect(saved).toHaveLength(1);
    const { passage, ...rest } = saved[0];
    expect({ ...rest, verses: passage.verses }).toMatchObject(expected);
    expect(passage).toEqual({ ...kept.passage, verses: expected.verses });
    if (!("id" in expected)) expect(rest.id).not.toMatch(/^(kept|other)$/);
    expect(chooser()).toBeNull();
    expect([...app.container.querySelectorAll("[data-bookmark] span:first-child")].map((row) => row.textContent)).toEqual(rows);
  });
});

describe("searching bookmarks", () => {
  it("matches title, passage label and abbreviation, counts what it shows, and offers to clear", async () => {
    app = await mountApp("#/bookmarks", {
      get_library: async () => ({ translations: [web], position: null }),
      get_personal_library: async () => ({ plans: [], bookmarks: [{ ...kept }, { ...other }], sermons: [] }),
    });
    const rows = () => [...app.container.querySelectorAll("[data-bookmark] span:first-child")].map((row) => row.textContent);
    const count = () => app.container.querySelector("[data-bookmark-count]")?.textContent;
    await vi.waitFor(() => expect(rows()).toEqual(["Love", "John 3:1"]));
    expect(count()).toBe("2 bookmarks");
    const search = app.container.querySelector("input[type=search]");
    for (const [query, shown, summary] of [["  LOVE ", ["Love"], "1 of 2 bookmarks"], ["john 3:1", ["Love", "John 3:1"], "2 of 2 bookmarks"], ["web", ["Love", "John 3:1"], "2 of 2 bookmarks"], ["kjv", [], "0 of 2 bookmarks"]] as const) {
      await app.type(search, query);
      expect([rows(), count()]).toEqual([shown, summary]);
    }
    expect(app.container.textContent).toContain("No matching bookmarks");
    await app.press(app.button("Clear search"));
    expect(rows()).toEqual(["Love", "John 3:1"]);
  });
});
