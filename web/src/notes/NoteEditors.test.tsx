// The shell's note editor in the mobile layout (a narrow window), with the real providers and
// stores and the bridge stubbed: its presentation switch puts the note beside the reader in the
// split view's notes pane and back into its full-window sheet, moving the one editor it is, so
// what was typed goes along under one draft key.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Note, SaveNoteRequest, Translation } from "../native/types";
import type { UiLanguage } from "../preferences/appPreferences";
import { translate } from "../preferences/i18n";
import { para, verse } from "../reader/testNodes";
import { mountApp, type MountedApp } from "../test/mountApp";
import { resetWorkspaceStore } from "../workspaces/workspaceStore";
// Loaded with the file, so the bounded waits below are for the editor to render, not for its module.
import "./NoteEditor";

const books = [{ code: "JHN", name: "John", chapters: [1, 2, 3, 4, 5] }];
const kjv: Translation = { id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books };

const bethesda: Note = {
  id: 3,
  linkKey: "3".padStart(32, "0"),
  translationId: 1,
  bookCode: "JHN",
  chapter: 5,
  verses: ["2"],
  bookName: "John",
  abbreviation: "KJV",
  language: "en",
  direction: "ltr",
  title: "Bethesda",
  tags: [],
  notebookId: null,
  content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "Five porches." }] }] },
  plainText: "Five porches.",
  createdAt: 1,
  updatedAt: 1,
};

let app: MountedApp;
beforeEach(() => {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: query === "(max-width: 767px)", media: query, addEventListener() {}, removeEventListener() {} }));
  localStorage.clear();
  resetWorkspaceStore();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
});

let language: UiLanguage = "en";
const titleIn = (scope: string) => document.querySelector<HTMLInputElement>(`${scope} input[aria-label='${translate("Note title", language)}']`);
async function choosePresentation(scope: string, label: string) {
  const menu = document.querySelector<HTMLSelectElement>(`${scope} select[aria-label='${translate("Note tools", language)}']`)!;
  const option = [...menu.options].find((candidate) => candidate.value === "presentation");
  expect(option?.textContent).toBe(label);
  await act(async () => {
    menu.value = "presentation";
    menu.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await app.settle();
}

describe("the shell's note editor in the mobile layout", () => {
  it.each([
    ["en", "Read beside", "Open full screen"],
    ["am", "ጎን ለጎን አንብብ", "በሙሉ ማያ ገጽ ክፈት"],
  ] as const)("in %s moves beside the reader and back to full screen with what was typed, under one draft key", async (shown, beside, fullScreen) => {
    language = shown;
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, uiLanguage: language }));
    const autosaves: Array<{ key: string; title: string }> = [];
    app = await mountApp("#/notes", {
      get_library: async () => ({ translations: [kjv], position: { translationId: 1, bookCode: "JHN", chapter: 3 } }),
      get_chapter: async (args) => {
        const { chapter } = args.position as { chapter: number };
        return { number: chapter, content: [para("p", verse("1"), "First.", verse("2"), "Second.")] };
      },
      get_notes: async () => [bethesda],
      autosave_note: async (args) => {
        const request = args.request as SaveNoteRequest;
        autosaves.push({ key: args.key as string, title: request.title });
        return { draft: { key: args.key as string, updatedAt: 2, request: { ...request, id: 3 } }, note: { ...bethesda, title: request.title } };
      },
      delete_note_draft: async () => null,
      focus_note_window: async () => false,
    });
    const row = await vi.waitFor(() => {
      const found = [...app.container.querySelectorAll<HTMLElement>("button")].find((button) => button.textContent?.startsWith("Bethesda"));
      expect(found).toBeDefined();
      return found;
    });
    await app.press(row);
    const field = await vi.waitFor(
      () => {
        const found = titleIn("[data-note-sheet]");
        expect(found).not.toBeNull();
        return found!;
      },
      { timeout: 8000 },
    );
    await app.type(field, "Bethesda pool");

    // Beside the reader: the split view shows the note in its notes pane, the reader its passage.
    await choosePresentation("[data-note-sheet]", beside);
    await vi.waitFor(() => expect(titleIn("[data-note-beside]")).not.toBeNull());
    expect(window.location.hash).toBe("#/bible/split");
    expect(document.querySelector("[data-note-sheet]")).toBeNull();
    expect(titleIn("[data-note-beside]")).toBe(field);
    expect(field.value).toBe("Bethesda pool");
    expect(document.querySelector<HTMLSelectElement>("[role=toolbar] select")?.value).toBe("Notes");
    await vi.waitFor(() => expect(app.host.calls.some((call) => call.command === "get_chapter" && (call.args.position as { chapter: number }).chapter === 5)).toBe(true));

    await app.type(field, "Bethesda pool, troubled");
    await choosePresentation("[data-note-beside]", fullScreen);
    await vi.waitFor(() => expect(titleIn("[data-note-sheet]")).toBe(field));
    expect(document.querySelector("[data-note-beside]")).toBeNull();
    expect(field.value).toBe("Bethesda pool, troubled");

    // Done saves what was typed last, under the key the editor opened with.
    await app.press([...document.querySelectorAll<HTMLButtonElement>("[data-note-sheet] button")].find((button) => button.textContent === translate("Done", language)));
    await vi.waitFor(() => expect(document.querySelector("[data-note-sheet]")).toBeNull());
    expect(autosaves.at(-1)?.title).toBe("Bethesda pool, troubled");
    expect(new Set(autosaves.map((save) => save.key)).size).toBe(1);
  });
});

describe("the shell's note editor in a wide window", () => {
  const seed = { key: "d1", updatedAt: 1, request: { id: null, position: null, verses: [], title: "Seed", content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "Kept words" }] }] }, notebookId: null, tags: [] } };
  const quiet = {
    get_note_drafts: async () => [seed],
    delete_note_draft: async () => null,
    autosave_note: async (args: Record<string, unknown>) => ({ draft: { key: args.key as string, updatedAt: 2, request: args.request as SaveNoteRequest }, note: null }),
    focus_note_window: async () => false,
  };
  const sheetTitle = () =>
    vi.waitFor(
      () => {
        const found = titleIn("[data-note-sheet]");
        expect(found).not.toBeNull();
        return found!;
      },
      { timeout: 8000 },
    );

  it("opens as a sheet on another page while the Notes page, shown before, is hidden", async () => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: false, media: query, addEventListener() {}, removeEventListener() {} }));
    language = "en";
    app = await mountApp("#/notes", quiet);
    await vi.waitFor(() => expect(app.container.querySelector("[aria-label='Note editor']")).not.toBeNull(), { timeout: 8000 });
    await app.press(app.container.querySelector("nav a[href='#/home']"));
    await app.press(app.button("Seed"));
    expect((await sheetTitle()).value).toBe("Seed");
    expect(app.container.querySelector("[data-page-screen=Notes] input[aria-label='Note title']")).toBeNull();
  });

  it("moves from its sheet into the Notes page's detail pane with what was typed, not rebuilt from the draft it opened with", async () => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: false, media: query, addEventListener() {}, removeEventListener() {} }));
    language = "en";
    const draft = { key: "d1", updatedAt: 1, request: { id: null, position: null, verses: [], title: "Seed", content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "Kept words" }] }] }, notebookId: null, tags: [] } };
    app = await mountApp("#/home", {
      get_note_drafts: async () => [draft],
      delete_note_draft: async () => null,
      autosave_note: async (args) => ({ draft: { key: args.key as string, updatedAt: 2, request: args.request as SaveNoteRequest }, note: null }),
      focus_note_window: async () => false,
    });
    await app.press(app.button("Seed"));
    const field = await vi.waitFor(
      () => {
        const found = titleIn("[data-note-sheet]");
        expect(found).not.toBeNull();
        return found!;
      },
      { timeout: 8000 },
    );
    await app.type(field, "Seed, grown");
    await app.press(app.container.querySelector("nav a[href='#/notes']"));
    await vi.waitFor(() => expect(titleIn("[aria-label='Note editor']")?.value).toBe("Seed, grown"), { timeout: 8000 });
    expect(document.querySelector("[data-note-sheet]")).toBeNull();
  });
});
