// The home screen's "Continue writing" card in the real shell, the bridge stubbed: it lists the
// autosaved drafts, resumes one in the note editor and dismisses another.
import type { SaveNoteRequest } from "../native/types";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NoteDraft } from "../native/types";
import { mountApp, type MountedApp } from "../test/mountApp";

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
});

const draft = (key: string, title: string): NoteDraft => ({
  key,
  updatedAt: 1,
  request: { id: null, position: null, verses: [], title, content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "Kept words" }] }] }, notebookId: null, tags: [] },
});

describe("continue writing on Home", () => {
  it("shows nothing without drafts", async () => {
    app = await mountApp("#/home", {});
    expect(app.container.querySelector("[aria-label='Continue writing']")).toBeNull();
  });

  it("dismisses one draft and resumes another in the note editor", async () => {
    app = await mountApp("#/home", {
      get_note_drafts: async () => [draft("a", "Sermon outline"), draft("b", "")],
      delete_note_draft: async () => null,
      autosave_note: async (args) => ({ draft: { key: args.key as string, updatedAt: 2, request: args.request as SaveNoteRequest }, note: null }),
      focus_note_window: async () => false,
    });
    const card = () => app.container.querySelector("[aria-label='Continue writing']")!;
    expect(card().textContent).toContain("Sermon outline");
    await app.press(card().querySelector("[aria-label='Dismiss draft Untitled draft']"));
    expect(app.host.calls.find((call) => call.command === "delete_note_draft")?.args).toEqual({ key: "b" });
    expect(card().textContent).not.toContain("Untitled draft");

    await app.press(app.button("Sermon outline"));
    await vi.waitFor(
      () => {
        expect(document.querySelector<HTMLInputElement>("[data-note-sheet] input[aria-label='Note title']")?.value).toBe("Sermon outline");
        expect(document.querySelector("[data-note-sheet] [aria-label='Note content']")?.textContent).toContain("Kept words");
      },
      { timeout: 8000 },
    );
    // The draft being edited is not offered again.
    expect(app.container.querySelector("[aria-label='Continue writing']")).toBeNull();
  });
});
