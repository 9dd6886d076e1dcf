// Note tabs in the tab workspace, with the real providers and stores and the bridge stubbed: each
// tab holds its own note editor, closing or leaving it never loses what was typed, and a PDF
// citation followed from a note reaches the resource tab at the cited page.
import type { StudyResourceItem } from "../documents/studyResource";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Note, SaveNoteRequest, Translation } from "../native/types";
import { para, verse } from "../reader/testNodes";
import { mountApp, type MountedApp } from "../test/mountApp";
import type { Handlers } from "../test/fakeHost";
import { resetWorkspaceStore } from "./workspaceStore";
// The note editor (Tiptap and Plate) is loaded lazily by the first tab that opens a note, and that
// first load takes as long as the machine's load makes it. Loaded with this file, before any test
// starts, the tests' bounded waits are for an editor to render, never for its module to arrive.
import "../notes/NoteEditor";

vi.mock("../documents/PdfViewer", () => ({
  // The viewer's selection bar, reduced to its "Quote in note" with one quoted passage.
  PdfViewer: ({ target, onQuote }: { target: { page: number; top: number } | null; onQuote?: (quotation: unknown) => void }) => (
    <div data-fake-pdf="" data-page={target?.page} data-top={target?.top}>
      {onQuote && (
        <button type="button" onClick={() => onQuote({ title: "Field manual.pdf", firstPage: 4, lastPage: 4, top: 0.5, text: "Grace upon grace.", sha256: "a".repeat(64) })}>
          Quote in note
        </button>
      )}
    </div>
  ),
}));

const books = [{ code: "JHN", name: "John", chapters: [1, 2, 3, 4, 5] }];
const kjv: Translation = { id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books };
const web: Translation = { ...kjv, id: 2, name: "World English Bible", abbreviation: "WEB" };

function savedNote(id: number, request: Pick<SaveNoteRequest, "title" | "content">): Note {
  return {
    id,
    linkKey: id.toString(16).padStart(32, "0"),
    translationId: null,
    bookCode: null,
    chapter: null,
    verses: [],
    bookName: null,
    abbreviation: null,
    language: null,
    direction: null,
    title: request.title,
    tags: [],
    notebookId: null,
    content: request.content,
    plainText: "",
    createdAt: id,
    updatedAt: id,
  };
}

/** A stored workspace of two panes, pane B focused. */
function storeWorkspace(first: unknown[], second: unknown[], closed: unknown[] = []) {
  const active = (tabs: unknown[]) => (tabs[0] as { id: string } | undefined)?.id ?? null;
  localStorage.setItem(
    "eluvora-last-workspace",
    JSON.stringify({
      version: 1,
      open: true,
      pane: "Bible",
      tabs: {
        version: 1,
        root: { kind: "split", id: "S", axis: "horizontal", ratio: 50, first: { kind: "pane", id: "A", tabs: first, active: active(first) }, second: { kind: "pane", id: "B", tabs: second, active: active(second) } },
        focusedPane: "B",
        closed,
      },
    }),
  );
}
const bibleTab = { id: "b1", title: "Bible", scroll: 0, item: { kind: "bible", position: { translationId: 1, bookCode: "JHN", chapter: 3 } } };
const noteTabOf = (id: string, noteId: number) => ({ id, title: "", scroll: 0, item: { kind: "note", noteId, draftKey: `workspace-note-${noteId}` } });
const textNote = (id: number, title: string, text: string) => savedNote(id, { title, content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] } });
const noteEditor = (tabId: string) => document.querySelector(`[data-note-tab="${tabId}"]`);
const menuItem = (text: string) => [...document.querySelectorAll<HTMLElement>("[role=menuitem]")].find((item) => item.textContent === text);

/** A library of two Bibles and a notes side that turns every titled autosave into note 9. */
function handlers(extra: Handlers = {}): Handlers {
  return {
    get_library: async () => ({ translations: [kjv, web], position: { translationId: 1, bookCode: "JHN", chapter: 3 } }),
    get_chapter: async (args) => {
      const { chapter } = args.position as { chapter: number };
      return { number: chapter, content: [para("p", verse("1"), "First.", verse("2"), "Second.")] };
    },
    autosave_note: async (args) => {
      const request = args.request as SaveNoteRequest;
      const note = request.title ? savedNote(9, request) : null;
      return { draft: { key: args.key as string, updatedAt: 1, request: { ...request, id: note ? 9 : request.id } }, note };
    },
    delete_note_draft: async () => null,
    focus_note_window: async () => false,
    ...extra,
  };
}

let app: MountedApp;
const pane = (n: number) => app.container.querySelector(`[data-pane-index="${n}"]`)!;
const tabs = () => [...app.container.querySelectorAll("[data-pane-index] [role=tab]")].map((tab) => tab.textContent);
const titleField = () => document.querySelector<HTMLInputElement>("[data-note-tab] input[aria-label='Note title']");
const saves = () => app.host.calls.filter((call) => call.command === "autosave_note").map((call) => (call.args.request as SaveNoteRequest).title);

beforeEach(() => {
  localStorage.clear();
  resetWorkspaceStore();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("note tabs", () => {
  it("keep what was typed when the tab closes, when it is reopened and when the page changes", async () => {
    app = await mountApp("#/bible/split", handlers());
    await app.press(pane(1).querySelector("button[aria-label='Add to workspace']"));
    await app.press([...document.querySelectorAll<HTMLElement>("[role=dialog] [role=tab]")].find((tab) => tab.textContent === "Notes"));
    await app.press([...document.querySelectorAll<HTMLElement>("[role=dialog] li button")].find((button) => button.textContent === "New note"));
    await vi.waitFor(() => expect(titleField()).not.toBeNull(), { timeout: 8000 });
    expect(tabs()).toEqual(["KJV · John 3", "Untitled note", "WEB · John 3"]);
    // The tab's editor is its own: the shell's sheet stays closed.
    expect(document.querySelector("[data-note-sheet]")).toBeNull();

    // Closed at once, before the autosave's timer: the close saves it, and the tab learns its note.
    await app.type(titleField(), "Seed thoughts");
    await app.press(pane(1).querySelector("[role=tab][aria-selected=true]")!.parentElement!.querySelector("button[aria-label^='Close ']"));
    await vi.waitFor(() => expect(tabs()).toEqual(["KJV · John 3", "WEB · John 3"]));
    expect(saves()).toContain("Seed thoughts");

    await act(async () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "T", ctrlKey: true, shiftKey: true })));
    await vi.waitFor(() => expect(titleField()?.value).toBe("Seed thoughts"), { timeout: 8000 });
    expect(tabs()).toEqual(["KJV · John 3", "Seed thoughts", "WEB · John 3"]);

    // Leaving the page saves the editors still waiting to, without waiting for their timers (Home
    // is shown once before, so that building it does not outlast the timer).
    const link = (route: string) => app.container.querySelector(`nav a[href='#${route}']`);
    await app.press(link("/home"));
    await app.press(link("/bible/split"));
    await app.type(titleField(), "Seed thoughts, grown");
    await app.press(link("/home"));
    expect(saves()).toContain("Seed thoughts, grown");
    await act(async () => window.dispatchEvent(new Event("pagehide")));
    const stored = JSON.parse(localStorage.getItem("eluvora-last-workspace")!);
    expect(stored.tabs.root.first.tabs[1].item).toMatchObject({ kind: "note", noteId: 9 });
  });

  it("moves its note into a dialog and back beside the reader, under one draft key, with what was typed", async () => {
    storeWorkspace([bibleTab], [noteTabOf("n1", 3)]);
    app = await mountApp("#/bible/split", handlers({ get_notes: async () => [textNote(3, "Bethesda", "Five porches.")] }));
    await vi.waitFor(() => expect(titleField()?.value).toBe("Bethesda"), { timeout: 8000 });
    const sheetTitle = () => document.querySelector<HTMLInputElement>("[data-note-sheet] input[aria-label='Note title']");
    const presentation = async (scope: string, label: string) => {
      const menu = document.querySelector<HTMLSelectElement>(`${scope} select[aria-label='Note tools']`)!;
      const option = [...menu.options].find((candidate) => candidate.value === "presentation");
      expect(option?.textContent).toBe(label);
      await act(async () => {
        menu.value = "presentation";
        menu.dispatchEvent(new Event("change", { bubbles: true }));
      });
      await app.settle();
    };

    await app.type(titleField(), "Bethesda pool");
    await presentation("[data-note-tab]", "Open in dialog");
    await vi.waitFor(() => expect(sheetTitle()?.value).toBe("Bethesda pool"), { timeout: 8000 });
    expect(tabs()).toEqual(["KJV · John 3"]);

    await app.type(sheetTitle(), "Bethesda pool, troubled");
    await presentation("[data-note-sheet]", "Open in split view");
    await vi.waitFor(() => expect(titleField()?.value).toBe("Bethesda pool, troubled"), { timeout: 8000 });
    expect(sheetTitle()).toBeNull();
    expect(tabs()).toContain("Bethesda pool, troubled");
    const keys = app.host.calls.filter((call) => call.command === "autosave_note").map((call) => call.args.key);
    expect(new Set(keys)).toEqual(new Set(["workspace-note-3"]));
    expect(saves()).toEqual(expect.arrayContaining(["Bethesda pool", "Bethesda pool, troubled"]));
    // Handed over, not closed: the draft that carries the typing is never dismissed on the way.
    expect(app.host.calls.map((call) => call.command)).not.toContain("delete_note_draft");
  });

  it("follows a PDF citation to the resource tab at the cited page, not to the resources dialog", async () => {
    const manual: StudyResourceItem = { id: 7, name: "Field manual.pdf", createdAt: 0, format: "pdf" };
    const cited = { title: "Field manual.pdf", sha256: "a".repeat(64), firstPage: 4, lastPage: 4, top: 0.5 };
    const note = savedNote(3, {
      title: "Reading notes",
      content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "pdfCitation", attrs: cited }] }] },
    });
    const resource = { id: "r1", title: "Resources", scroll: 0, item: { kind: "resource", resourceId: 7, section: 0 } };
    storeWorkspace([bibleTab, resource], [noteTabOf("n1", 3)]);
    app = await mountApp(
      "#/bible/split",
      handlers({
        get_notes: async () => [note],
        get_study_resources: async () => [manual],
        get_study_resource: async () => ({ ...manual, text: "", document: { format: "pdf", data: "JVBERi0=", sections: [] } }),
        find_cited_pdf: async () => 7,
      }),
    );
    const citation = () => document.querySelector<HTMLElement>("[data-note-tab] [data-pdf-citation]");
    await vi.waitFor(() => expect(citation()).not.toBeNull(), { timeout: 8000 });
    expect(tabs()).toEqual(["KJV · John 3", "Field manual.pdf", "Reading notes"]);

    await app.press(citation());
    await vi.waitFor(() => expect(pane(1).querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("Field manual.pdf"));
    await vi.waitFor(() => expect(document.querySelector<HTMLElement>("[data-fake-pdf]")?.dataset.page).toBe("4"));
    expect(document.querySelector<HTMLElement>("[data-fake-pdf]")?.dataset.top).toBe("0.5");
    expect(app.host.calls.find((call) => call.command === "find_cited_pdf")?.args).toEqual({ title: cited.title, sha256: cited.sha256 });
    // One resource tab, reused; the shell's study resources dialog did not open.
    expect(tabs()).toEqual(["KJV · John 3", "Field manual.pdf", "Reading notes"]);
    expect(document.querySelectorAll("[data-fake-pdf]")).toHaveLength(1);
  });

  it.each([
    ["moves the Bible tab of the cited translation in the other pane", "KJV", ["KJV · John 5", "Study notes"]],
    ["opens a Bible of another translation in the other pane", "WEB", ["KJV · John 3", "WEB · John 5", "Study notes"]],
  ])("a passage citation in a note tab %s", async (_name, abbreviation, expected) => {
    const citation = { abbreviation, language: "en", bookCode: "JHN", bookName: "John", chapter: 5, verses: ["2"] };
    // A heading keeps the note on the advanced surface, whose citations are buttons.
    const note = savedNote(3, {
      title: "Study notes",
      content: {
        type: "doc",
        content: [
          { type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: "Bethesda" }] },
          { type: "paragraph", content: [{ type: "passageCitation", attrs: citation }] },
        ],
      },
    });
    storeWorkspace([{ ...bibleTab, scroll: 0.6 }], [noteTabOf("n1", 3)]);
    // Bringing a verse into view puts it 300 px per verse number down its reader (no layout here).
    vi.spyOn(Element.prototype, "scrollIntoView").mockImplementation(function (this: Element) {
      const scroll = this.closest<HTMLElement>("[data-reader-scroll]");
      if (scroll) scroll.scrollTop = 300 * Number(this.getAttribute("data-verse-number"));
    });
    app = await mountApp("#/bible/split", handlers({ get_notes: async () => [note] }));
    const button = () => [...document.querySelectorAll<HTMLElement>("[data-note-tab] button")].find((candidate) => candidate.textContent === `John 5:2 (${abbreviation})`);
    await vi.waitFor(() => expect(button()).toBeDefined(), { timeout: 8000 });
    await app.press(button());
    await vi.waitFor(() => expect(tabs()).toEqual(expected));
    const selected = () => pane(1).querySelector("[role=tab][aria-selected=true]");
    expect(selected()?.textContent).toBe(`${abbreviation} · John 5`);
    const panel = () => document.getElementById(selected()!.getAttribute("aria-controls")!);
    await vi.waitFor(() => expect(panel()?.querySelector("[data-chapter-heading]")?.textContent).toBe("John 5"));
    // The cited verse is shown, not the top of the chapter nor the tab's old progress.
    expect(panel()?.querySelector<HTMLElement>("[data-reader-scroll]")?.scrollTop).toBe(600);
  });
});

describe("the workspace's own actions on note tabs", () => {
  const manual: StudyResourceItem = { id: 7, name: "Field manual.pdf", createdAt: 0, format: "pdf" };
  const resourceTab = { id: "r1", title: "Resources", scroll: 0, item: { kind: "resource", resourceId: 7, section: 0 } };
  const pdfHandlers: Handlers = {
    get_study_resources: async () => [manual],
    get_study_resource: async () => ({ ...manual, text: "", document: { format: "pdf", data: "JVBERi0=", sections: [] } }),
  };

  it.each([
    ["goes into the open note tab of another pane", [noteTabOf("n1", 3)], ["KJV · John 3", "Field manual.pdf", "Reading notes"]],
    ["starts a note in a tab beside the resource without one", [], ["KJV · John 3", "Field manual.pdf", "Untitled note"]],
  ])("a passage quoted from a resource tab's PDF %s", async (_name, second, expected) => {
    storeWorkspace([bibleTab, resourceTab], second);
    app = await mountApp("#/bible/split", handlers({ ...pdfHandlers, get_notes: async () => [textNote(3, "Reading notes", "My thoughts.")] }));
    const quote = () => [...document.querySelectorAll<HTMLElement>("[data-fake-pdf] button")].find((button) => button.textContent === "Quote in note");
    await app.press(pane(1).querySelector("[role=tab][aria-controls='workspace-content-r1']"));
    await vi.waitFor(() => expect(quote()).toBeDefined(), { timeout: 8000 });
    if (second.length) await vi.waitFor(() => expect(noteEditor("n1")?.querySelector("[role=textbox]")?.textContent).toBe("My thoughts."), { timeout: 8000 });
    await app.press(quote());
    const editor = () => document.querySelector("[data-note-tab]");
    await vi.waitFor(() => expect(editor()?.querySelector("[role=textbox] blockquote")?.textContent).toBe("Grace upon grace."), { timeout: 8000 });
    expect(editor()?.querySelector("[data-pdf-citation]")).not.toBeNull();
    expect(tabs()).toEqual(expected);
    expect(document.querySelectorAll("[data-note-tab]")).toHaveLength(1);
    // The study resources dialog and the shell's note sheet stayed closed.
    expect(document.querySelector("[data-note-sheet]")).toBeNull();
    expect(document.querySelectorAll("[data-fake-pdf]")).toHaveLength(1);
  });

  it("closes all tabs only when every note editor can let go, giving the others back when one cannot", async () => {
    let failing = true;
    storeWorkspace([bibleTab], [noteTabOf("n1", 3), noteTabOf("n2", 4)]);
    app = await mountApp(
      "#/bible/split",
      handlers({
        get_notes: async () => [textNote(3, "First", "One."), textNote(4, "Second", "Two.")],
        autosave_note: async (args) => {
          const request = args.request as SaveNoteRequest;
          if (failing && args.key === "workspace-note-3") throw new Error("The disk is full.");
          return { draft: { key: args.key as string, updatedAt: 1, request }, note: savedNote(request.id ?? 5, request) };
        },
      }),
    );
    const title = (tabId: string) => noteEditor(tabId)?.querySelector<HTMLInputElement>("input[aria-label='Note title']");
    await vi.waitFor(() => expect([title("n1")?.value, title("n2")?.value]).toEqual(["First", "Second"]), { timeout: 8000 });
    const closeAll = async () => {
      await app.press(pane(2).querySelector("button[aria-label='Pane and tab actions']"));
      await app.press(menuItem("Close all tabs"));
    };

    // The first note's save fails as the tabs close: every tab stays, with the reason.
    await app.type(title("n1"), "First, revised");
    await closeAll();
    await vi.waitFor(() => expect(app.container.querySelector("[data-tab-workspace] [role=status]")?.textContent).toContain("The disk is full."));
    expect(tabs()).toHaveLength(3);
    // The second editor was given back: it saves again as it is edited.
    await app.type(title("n2"), "Second, revised");
    await vi.waitFor(() => expect(saves()).toContain("Second, revised"), { timeout: 8000 });

    failing = false;
    await closeAll();
    await vi.waitFor(() => expect(tabs()).toEqual([]));
    expect(saves()).toContain("First, revised");
    expect(document.body.textContent).toContain("Start your workspace");
    // The closed tabs keep their notes: the last one comes back with its text.
    await act(async () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "T", ctrlKey: true, shiftKey: true })));
    await vi.waitFor(() => expect(tabs()).toEqual(["Second, revised"]));
  });

  it("closes the note tabs of a Bible being removed, saving them first, and keeps the others", async () => {
    let library = [kjv, web];
    const onWeb: Note = { ...textNote(3, "On WEB", "Water."), translationId: 2, bookCode: "JHN", chapter: 3, verses: ["5"], bookName: "John", abbreviation: "WEB", language: "en", direction: "ltr" };
    storeWorkspace([bibleTab, noteTabOf("n2", 4)], [noteTabOf("n1", 3)]);
    app = await mountApp(
      "#/bible/split",
      handlers({
        get_library: async () => ({ translations: library, position: { translationId: 1, bookCode: "JHN", chapter: 3 } }),
        get_notes: async () => [onWeb, textNote(4, "Unlinked", "Free.")],
        autosave_note: async (args) => {
          const request = args.request as SaveNoteRequest;
          return { draft: { key: args.key as string, updatedAt: 1, request }, note: savedNote(request.id ?? 5, request) };
        },
        get_public_content_catalog: async () => {
          throw new Error("offline");
        },
        get_bible_catalog: async () => [{ id: "web", name: "World English Bible", abbreviation: "WEB", language: "en", languageName: "English", direction: "ltr", description: "", attribution: "Public domain.", license: "Public domain", licenseUrl: "", sourceUrl: "", downloadUrl: "https://publisher.test/web.zip", format: "usx", bookCount: 66, downloadBytes: 4_200_000, installedId: library.some((t) => t.id === 2) ? 2 : null }],
        remove_bible: async () => {
          library = [kjv];
          return null;
        },
      }),
    );
    const title = () => noteEditor("n1")?.querySelector<HTMLInputElement>("input[aria-label='Note title']");
    await vi.waitFor(() => expect(title()?.value).toBe("On WEB"), { timeout: 8000 });
    await app.type(title(), "On WEB, last words");
    const go = (route: string) => app.press(app.container.querySelector(`nav a[href='#${route}']`));
    await go("/catalog");
    await vi.waitFor(() => expect(document.querySelector("[data-catalog-id='web']")).not.toBeNull(), { timeout: 8000 });
    await app.press([...document.querySelectorAll<HTMLElement>("[data-catalog-id='web'] button")].find((button) => button.textContent?.trim() === "Source & attribution"));
    await app.press(app.button("Remove Bible"));
    await app.press([...document.querySelectorAll<HTMLButtonElement>("button")].filter((button) => button.textContent === "Remove Bible").at(-1));
    await vi.waitFor(() => expect(app.host.calls.some((call) => call.command === "remove_bible")).toBe(true));
    // Saved before the Bible went, then closed; the unlinked note's tab stays.
    const at = (found: (call: (typeof app.host.calls)[number]) => boolean) => app.host.calls.findIndex(found);
    const saved = at((call) => call.command === "autosave_note" && (call.args.request as SaveNoteRequest).title === "On WEB, last words");
    expect(saved).toBeGreaterThanOrEqual(0);
    expect(saved).toBeLessThan(at((call) => call.command === "remove_bible"));
    await go("/bible/split");
    const tabIds = () => [...app.container.querySelectorAll("[data-pane-index] [role=tab]")].map((tab) => tab.getAttribute("aria-controls"));
    await vi.waitFor(() => expect(tabIds()).toEqual(["workspace-content-b1", "workspace-content-n2"]));
    await act(async () => window.dispatchEvent(new Event("pagehide")));
    const stored = JSON.parse(localStorage.getItem("eluvora-last-workspace")!);
    expect(stored.tabs.closed.map((tab: { item: unknown }) => tab.item)).toEqual([{ kind: "note", noteId: 3, draftKey: "workspace-note-3" }]);
  });
});

describe("a note open on the Notes page, before the split view was ever shown", () => {
  const citation = { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["2"] };
  const cited = savedNote(4, { title: "Cited", content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "See " }, { type: "passageCitation", attrs: citation }] }] } });
  const shownPage = () => app.container.querySelector("[data-page]")?.getAttribute("data-page");
  const row = (title: string) => [...document.querySelectorAll<HTMLElement>("[data-testid=notes-list] li button")].find((button) => button.firstElementChild?.textContent === title);
  const openFromList = async (title: string) => {
    await vi.waitFor(() => expect(row(title)).toBeDefined(), { timeout: 8000 });
    await app.press(row(title));
    await vi.waitFor(() => expect(document.querySelector("[aria-label='Note editor'] input[aria-label='Note title']")).not.toBeNull(), { timeout: 8000 });
  };

  it("follows a passage citation into the split view, with the note in a tab beside the cited chapter", async () => {
    app = await mountApp("#/notes", handlers({ get_notes: async () => [cited] }));
    await openFromList("Cited");
    const follow = () => document.querySelector<HTMLElement>("[aria-label='Note editor'] button[aria-label='Open John 3:2 (KJV)']");
    await vi.waitFor(() => expect(follow()).not.toBeNull(), { timeout: 8000 });
    await app.press(follow());
    await vi.waitFor(() => expect(shownPage()).toBe("Split view"), { timeout: 8000 });
    await vi.waitFor(() => expect(document.querySelector<HTMLInputElement>("[data-note-tab] input[aria-label='Note title']")?.value).toBe("Cited"), { timeout: 8000 });
    expect(tabs()).toContain("KJV · John 3");
    // One note, one editor: the Notes page's pane gave it up.
    expect(document.querySelector("[data-page-screen=Notes] input[aria-label='Note title']")).toBeNull();
  });

  it("leaves the note where it is when its citation cannot be resolved, saying why", async () => {
    const elsewhere = savedNote(5, { title: "Elsewhere", content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "passageCitation", attrs: { ...citation, abbreviation: "ESV" } }] }] } });
    app = await mountApp("#/notes", handlers({ get_notes: async () => [elsewhere] }));
    await openFromList("Elsewhere");
    const follow = () => document.querySelector<HTMLElement>("[aria-label='Note editor'] button[aria-label='Open John 3:2 (ESV)']");
    await vi.waitFor(() => expect(follow()).not.toBeNull(), { timeout: 8000 });
    await app.press(follow());
    await vi.waitFor(() => expect(document.body.textContent).toContain("Import ESV (en) to open this citation."));
    expect(shownPage()).toBe("Notes");
    expect(document.querySelector<HTMLInputElement>("[aria-label='Note editor'] input[aria-label='Note title']")?.value).toBe("Elsewhere");
  });

  it("shows the note a passage quoted from the study resources went into", async () => {
    const manual: StudyResourceItem = { id: 7, name: "Field manual.pdf", createdAt: 0, format: "pdf" };
    app = await mountApp(
      "#/notes",
      handlers({
        get_notes: async () => [textNote(3, "Reading notes", "My thoughts.")],
        get_study_resources: async () => [manual],
        get_study_resource: async () => ({ ...manual, text: "", document: { format: "pdf", data: "JVBERi0=", sections: [] } }),
      }),
    );
    await openFromList("Reading notes");
    await app.press(app.container.querySelector("nav a[href='#/bible']"));
    await app.press(app.container.querySelector("[data-sidebar-action=resources]"));
    const quote = () => [...document.querySelectorAll<HTMLElement>("[data-fake-pdf] button")].find((button) => button.textContent === "Quote in note");
    await vi.waitFor(() => expect(quote()).toBeDefined(), { timeout: 8000 });
    await app.press(quote());
    await vi.waitFor(() => expect(shownPage()).toBe("Split view"), { timeout: 8000 });
    const tab = () => document.querySelector("[data-note-tab]");
    await vi.waitFor(() => expect(tab()?.querySelector("[role=textbox] blockquote")?.textContent).toBe("Grace upon grace."), { timeout: 8000 });
    expect(tab()?.querySelector("[role=textbox]")?.textContent).toContain("My thoughts.");
    expect(tab()?.querySelector<HTMLInputElement>("input[aria-label='Note title']")?.value).toBe("Reading notes");
    expect(document.querySelectorAll("[aria-label='Note content']")).toHaveLength(1);
  });
});
