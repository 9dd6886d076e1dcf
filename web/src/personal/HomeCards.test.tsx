// Home's "Recent notes" and "Your highlights" cards in the real shell, the bridge stubbed.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HighlightEntry, Note, Translation } from "../native/types";
import { para, verse } from "../reader/testNodes";
import { mountApp, type MountedApp } from "../test/mountApp";
import { rememberActivity } from "../preferences/lastActivity";

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
});

const note = (id: number, title: string, updatedAt: number, more: Partial<Note> = {}): Note => ({
  id, linkKey: `k${id}`, title, updatedAt, translationId: null, bookCode: null, chapter: null, verses: [], bookName: null, abbreviation: null, language: null,
  direction: null, tags: [], notebookId: null, content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: `Words of ${id}` }] }] },
  plainText: `Words of ${id}`, createdAt: 1, ...more,
});
const web: Translation = { id: 1, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr", books: [{ code: "JHN", name: "John", chapters: [1, 2, 3] }] };
const highlight: HighlightEntry = {
  translationId: 1, bookCode: "JHN", chapter: 3, bookName: "John", abbreviation: "WEB", language: "en", direction: "ltr", verse: "16", text: "For God so loved the world", color: "yellow",
};
const region = (title: string) => [...app.container.querySelectorAll("[role=region]")].find((element) => element.querySelector("h3")?.textContent === title);

describe("Home's recent notes", () => {
  it("lists the two latest notes (equal times: higher id first) with their collection or passage, and opens one", async () => {
    app = await mountApp("#/home", {
      get_notes: async () => [
        note(1, "Oldest", 10),
        note(2, "", 30, { notebookId: 5 }),
        note(3, "Grace", 30, { translationId: 1, bookCode: "JHN", chapter: 3, verses: ["16"], bookName: "John", abbreviation: "WEB", language: "en", direction: "ltr" }),
        note(4, "Lost collection", 20, { notebookId: 99 }),
      ],
      get_notebooks: async () => [{ id: 5, name: "Sermon prep", createdAt: 1, updatedAt: 1 }],
      focus_note_window: async () => false,
    });
    const entries = () => [...(region("Recent notes")?.querySelectorAll("[data-home-note]") ?? [])].map((entry) => [...entry.children].map((part) => part.textContent));
    expect(entries()).toEqual([
      ["Grace", "Unfiled · John 3:16"],
      ["Untitled note", "Sermon prep"],
    ]);
    await app.press(region("Recent notes")?.querySelector("[data-home-note='3']"));
    await vi.waitFor(() => expect(document.querySelector<HTMLInputElement>("[data-note-sheet] input[aria-label='Note title']")?.value).toBe("Grace"), { timeout: 15_000 });
  });

  it("is left out without notes", async () => {
    app = await mountApp("#/home", {});
    expect(region("Recent notes")).toBeUndefined();
  });

  it("after a failure offers a retry that brings the notes in", async () => {
    let fail = true;
    app = await mountApp("#/home", {
      get_notes: async () => {
        if (fail) throw new Error("no such table: notes");
        return [note(1, "Grace", 10)];
      },
    });
    expect(region("Recent notes")?.textContent).toContain("Could not load notes");
    fail = false;
    await app.press(region("Recent notes")?.querySelector("button"));
    expect(region("Recent notes")?.querySelector("[data-home-note='1']")?.textContent).toContain("Grace");
  });
});

describe("Home's highlights", () => {
  it("shows the first highlight and opens its verse in the reader", async () => {
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [web], position: null }),
      get_chapter: async () => ({ number: 3, content: [para("p", verse("16"), "For God so loved the world")] }),
      get_highlights: async () => [highlight, { ...highlight, verse: "17", text: "For God did not send his Son" }],
    });
    expect(region("Your highlights")?.textContent).toContain("For God so loved the world");
    expect(region("Your highlights")?.textContent).not.toContain("did not send");
    await app.press(region("Your highlights")?.querySelector("[data-home-highlight]"));
    expect(app.container.querySelector("[data-page]")?.getAttribute("data-page")).toBe("Bible");
  });

  it("after a failure offers a retry that brings the highlight in", async () => {
    let fail = true;
    app = await mountApp("#/home", {
      get_highlights: async () => {
        if (fail) throw new Error("database is locked");
        return [highlight];
      },
    });
    expect(region("Your highlights")?.textContent).toContain("Highlights could not be loaded.");
    fail = false;
    await app.press(app.button("Retry highlights"));
    expect(region("Your highlights")?.textContent).toContain("John 3:16 · WEB");
  });

  it("is left out when the Home switch is off", async () => {
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ homeHighlights: false }));
    app = await mountApp("#/home", { get_highlights: async () => [highlight] });
    expect(region("Your highlights")).toBeUndefined();
  });
});

describe("Home's listening card", () => {
  it("offers an unfinished recording first, with its paused time, and reading instead", async () => {
    rememberActivity({ kind: "audio", name: "John 3 · KJV audio", at: 1, passage: { abbreviation: "WEB", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: [] }, sourceId: "kjv-JHN-3", seconds: 125.7, completed: false });
    app = await mountApp("#/home", { get_library: async () => ({ translations: [web], position: null }) });
    const card = () => app.container.querySelector("[data-home-listening]");
    await vi.waitFor(() => expect(card()?.textContent).toContain("Paused at 2:05"));
    expect([...card()!.querySelectorAll("button")].map((button) => button.textContent)).toEqual(["Continue listening", "Read instead"]);
  });
});
