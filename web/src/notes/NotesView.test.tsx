// The Notes page as a reader uses it, with the store fed by stubbed commands: the list's
// filtering and ordering, the collections and their dialogs, and "Continue writing".

import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Note, NoteDraft, Notebook } from "../native/types";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { NotesStore, type NotesSource } from "../stores/notesStore";
import { deferred, installFakeHost, tick, type FakeHost, type Handlers } from "../test/fakeHost";
import { savedNote } from "../test/notes";
import type { NoteEditorsApi } from "./NoteEditors";
import { NotesView } from "./NotesPage";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// Each row shows its note's excerpt: the excerpts made tell how many rows were drawn.
const excerpts = vi.hoisted(() => ({ made: 0 }));
vi.mock("./noteList", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./noteList")>();
  return { ...actual, excerpt: (text: string, limit?: number) => ((excerpts.made += 1), actual.excerpt(text, limit)) };
});

const note = savedNote;

const john = { translationId: 1, bookCode: "JHN", chapter: 3, bookName: "John", abbreviation: "KJV", language: "en", direction: "ltr" };

let host: FakeHost;
let root: Root;
let container: HTMLElement;
let editors: NoteEditorsApi;

function fakeEditors(): NoteEditorsApi {
  return {
    openNote: vi.fn(async () => {}),
    openSavedNote: vi.fn(async () => {}),
    addNote: vi.fn(async () => {}),
    quoteVerses: vi.fn(async () => {}),
    quoteBlocks: vi.fn(async () => {}),
    resumeDraft: vi.fn(async () => {}),
    openLinkedNote: vi.fn(async () => {}),
    canOpenInSplit: true,
    openInSplit: vi.fn(async () => {}),
    flush: vi.fn(async () => {}),
    closeNote: vi.fn(async () => {}),
    closeForTranslation: vi.fn(async () => {}),
    setInlineHost: vi.fn(),
    setSplitHost: vi.fn(),
    presentation: null,
    besidePassage: null,
    registerOwner: vi.fn(() => () => {}),
    open: false,
    activeKey: "open-key",
    activeNoteId: null,
  };
}

async function mount(lists: { notes: Note[]; notebooks?: Notebook[]; drafts?: NoteDraft[] }, source: Partial<NotesSource> = {}, width = 1200) {
  const store = new NotesStore({ notes: async () => lists.notes, drafts: async () => lists.drafts ?? [], notebooks: async () => lists.notebooks ?? [], ...source });
  editors = fakeEditors();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => {
    root.render(
      <AppPreferencesProvider>
        <NotesView store={store} editors={editors} width={width} />
      </AppPreferencesProvider>,
    );
    await store.reload();
  });
  return store;
}

const rows = () => [...container.querySelectorAll("[data-testid=notes-list] li")].map((row) => row.querySelector("span")!.textContent);
// Dialogs are drawn outside the page's container, so buttons are looked for in the whole document.
const button = (name: string) => [...document.querySelectorAll("button")].find((b) => b.textContent?.trim().startsWith(name)) as HTMLButtonElement;
async function type(input: HTMLInputElement, value: string) {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
async function choose(select: HTMLSelectElement, value: string) {
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}
async function click(element: Element) {
  await act(async () => {
    (element as HTMLElement).click();
    await tick();
  });
}

/** Opens a "⋯" menu and answers its items (the menu is drawn outside the page's container). */
async function openMenu(label: string) {
  await click(container.querySelector(`button[aria-label='${label}']`)!);
  return [...document.querySelectorAll<HTMLElement>("[role=menuitem]")];
}
async function closeMenu(label: string) {
  await click(container.querySelector(`button[aria-label='${label}']`)!);
}
async function chooseFrom(label: string, text: string) {
  const item = (await openMenu(label)).find((candidate) => candidate.textContent === text);
  if (!item) throw new Error(`no ${text} in ${label}`);
  await click(item);
}
/** The menu's items as [text, disabled]. */
async function menuItems(label: string) {
  const items = (await openMenu(label)).map((item) => [item.textContent, item.hasAttribute("data-disabled")] as const);
  await closeMenu(label);
  return items;
}

let handlers: Handlers = {};
beforeEach(() => {
  handlers = {};
  host = installFakeHost(handlers);
  localStorage.clear();
});
afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host.remove();
});

describe("the notes list", () => {
  it("lists newest first (then by id) and searches every word in title, text, passage and per-verse references", async () => {
    await mount({
      notes: [
        note(1, { updatedAt: 5, title: "Older" }),
        note(2, { updatedAt: 9, title: "Love", ...john, verses: ["14", "15", "16", "17"], plainText: "God so loved" }),
        note(3, { updatedAt: 9, title: "Same time, higher id" }),
      ],
    });
    expect(rows()).toEqual(["Same time, higher id", "Love", "Older"]);
    expect(container.textContent).toContain("John 3:14–17");

    const search = container.querySelector<HTMLInputElement>("input[type=search]")!;
    await type(search, "3:16");
    expect(rows()).toEqual(["Love"]);
    await type(search, "LOVED kjv");
    expect(rows()).toEqual(["Love"]);
    await type(search, "loved nothing");
    expect(rows()).toEqual([]);
    expect(container.textContent).toContain("No notes match");
    await click(button("Clear filters"));
    expect(rows()).toHaveLength(3);
    expect(container.querySelector<HTMLInputElement>("input[type=search]")!.value).toBe("");
  });

  it("keeps only the rows in view of a long list in the page, and search still reaches every note", async () => {
    await mount({ notes: Array.from({ length: 2000 }, (_, index) => note(index + 1)) });
    expect(container.querySelector("[data-testid=notes-summary]")!.textContent).toBe("2000 notes");
    expect(rows().length).toBeGreaterThan(5);
    expect(rows().length).toBeLessThan(40);
    expect(rows()[0]).toBe("Note 2000");
    await type(container.querySelector<HTMLInputElement>("input[type=search]")!, "note 7");
    expect(container.querySelector("[data-testid=notes-summary]")!.textContent).toBe("542 notes");
    await type(container.querySelector<HTMLInputElement>("input[type=search]")!, "note 1999");
    expect(container.querySelector("[data-testid=notes-summary]")!.textContent).toBe("1 note");
    expect(rows()).toEqual(["Note 1999"]);
  });

  // A key typed into the search draws the rows only when the notes listed change, and then each
  // shown row once (the field's own render leaves the rows alone).
  it("draws the rows again only when a key changes the notes listed, and then once each", async () => {
    await mount({ notes: Array.from({ length: 40 }, (_, index) => note(index + 1, { plainText: `grace and truth, ${index % 2 ? "odd" : "even"}` })) });
    const search = container.querySelector<HTMLInputElement>("input[type=search]")!;
    const drawn = async (value: string) => {
      excerpts.made = 0;
      await type(search, value);
      return { rows: rows().length, drawn: excerpts.made };
    };
    const all = rows().length;
    expect(all).toBeGreaterThan(5);
    expect(await drawn("g")).toEqual({ rows: all, drawn: 0 });
    expect(await drawn("grace and")).toEqual({ rows: all, drawn: 0 });
    // Every title holds an "o" ("Note 1"): only "od" narrows the list.
    expect(await drawn("grace and o")).toEqual({ rows: all, drawn: 0 });
    const odd = await drawn("grace and od");
    expect(odd.rows).toBeGreaterThan(5);
    expect(odd.drawn).toBe(odd.rows);
    expect(await drawn("grace and odd")).toEqual({ rows: odd.rows, drawn: 0 });
    expect(container.querySelector("[data-testid=notes-summary]")!.textContent).toBe("20 notes");
  });

  it("offers one tag choice for tags differing in case and filters on either spelling", async () => {
    await mount({ notes: [note(1, { tags: ["Prayer"] }), note(2, { tags: ["prayer", "hope"] }), note(3)] });
    const tagFilter = container.querySelector<HTMLSelectElement>("select[aria-label='Filter notes by tag']")!;
    expect([...tagFilter.options].map((o) => o.value)).toEqual(["all", "tag:hope", "tag:prayer"]);
    await choose(tagFilter, "tag:prayer");
    expect(rows()).toEqual(["Note 2", "Note 1"]);
  });

  it("shows the load failure with a retry", async () => {
    let fail = true;
    await mount({ notes: [note(1)] }, { notes: async () => (fail ? Promise.reject(new Error("no such table: notes")) : [note(1)]) });
    expect(container.textContent).toContain("Could not load notes: no such table: notes");
    fail = false;
    await click(button("Retry"));
    await act(async () => await tick());
    expect(rows()).toEqual(["Note 1"]);
  });
});

describe("collections", () => {
  it("counts notes per collection, creates one and switches to it", async () => {
    const save = vi.fn(async (_id: number | null, name: string) => ({ id: 9, name }));
    await mount({ notes: [note(1, { notebookId: 4 }), note(2)], notebooks: [{ id: 4, name: "Sermons" }] }, { saveNotebook: save });
    const nav = container.querySelector("nav")!;
    expect(nav.textContent).toContain("All notes2");
    expect(nav.textContent).toContain("Unfiled1");
    expect(nav.textContent).toContain("Sermons1");

    await click(button("New collection"));
    const name = document.querySelector<HTMLInputElement>("[role=dialog] input")!;
    await type(name, "  Prayer  ");
    await click(button("Create collection"));
    expect(save).toHaveBeenCalledWith(null, "Prayer");
    expect(container.querySelector("h2")!.textContent).toBe("Prayer");
    expect(rows()).toEqual([]);
    expect(container.textContent).toContain("A place for your thoughts");
  });

  it("deleting the shown collection moves to Unfiled, where its notes now appear", async () => {
    await mount({ notes: [note(1, { notebookId: 4 }), note(2)], notebooks: [{ id: 4, name: "Sermons" }] }, { removeNotebook: async () => null });
    await click(button("Sermons"));
    expect(rows()).toEqual(["Note 1"]);
    await chooseFrom("Collection actions: Sermons", "Delete collection");
    expect(document.querySelector("[role=dialog]")!.textContent).toContain("Sermons. Your notes and recovery drafts will stay in Unfiled.");
    await click(document.querySelector("[role=dialog] button:last-child")!);
    expect(editors.flush).toHaveBeenCalled();
    expect(container.querySelector("h2")!.textContent).toBe("Unfiled");
    expect(rows()).toEqual(["Note 2", "Note 1"]);
  });

  it("shows native notebook sentences in the collection wording, inside the dialog", async () => {
    await mount({ notes: [], notebooks: [] }, { saveNotebook: async () => Promise.reject(new Error("A notebook with this name already exists.")) });
    await click(button("New collection"));
    await type(document.querySelector<HTMLInputElement>("[role=dialog] input")!, "Dup");
    await click(button("Create collection"));
    expect(document.querySelector("[role=dialog] [role=alert]")!.textContent).toBe("A collection with this name already exists.");
  });

  it("moves selected notes in bulk", async () => {
    const move = vi.fn(async (ids: number[], notebookId: number | null) => ids.map((id) => note(id, { notebookId })));
    await mount({ notes: [note(1), note(2), note(3)], notebooks: [{ id: 4, name: "Sermons" }] }, { move });
    await click(button("Select"));
    await click(button("Select all notes"));
    expect(container.textContent).toContain("3 selected");
    await click(button("Move to…"));
    await choose(document.querySelector<HTMLSelectElement>("[role=dialog] select")!, "4");
    await click(button("Move notes"));
    expect(move).toHaveBeenCalledWith([3, 2, 1], 4);
    expect(container.querySelector("nav")!.textContent).toContain("Sermons3");
  });
});

describe("collections below 850 px", () => {
  const sheet = () => document.querySelector<HTMLElement>("[data-collections-sheet]");
  const sheetButton = (name: string) => [...(sheet()?.querySelectorAll("button") ?? [])].find((b) => b.textContent?.trim().startsWith(name)) as HTMLButtonElement;
  const openSheet = async () => {
    await click(button("Collections"));
    await vi.waitFor(() => expect(sheet()).not.toBeNull());
  };

  it("open from the list header as a side sheet with counts; a choice closes it", async () => {
    await mount({ notes: [note(1, { notebookId: 4 }), note(2, { notebookId: 4 }), note(3)], notebooks: [{ id: 4, name: "Sermons" }] }, {}, 800);
    expect(container.querySelector("nav[aria-label=Collections]")).toBeNull();
    await openSheet();
    const nav = sheet()!.querySelector("nav[aria-label=Collections]")!;
    expect(nav.textContent).toContain("All notes3");
    expect(nav.textContent).toContain("Unfiled1");
    expect(nav.textContent).toContain("Sermons2");
    await click(sheetButton("Sermons"));
    await vi.waitFor(() => expect(sheet()).toBeNull());
    expect(container.querySelector("h2")!.textContent).toBe("Sermons");
    expect(rows()).toEqual(["Note 2", "Note 1"]);
  });

  it("offer each collection's row menu there, whose action opens its dialog over the page", async () => {
    await mount({ notes: [note(1, { notebookId: 4 })], notebooks: [{ id: 4, name: "Sermons" }] }, {}, 800);
    await openSheet();
    await click(sheet()!.querySelector("button[aria-label='Collection actions: Sermons']")!);
    const rename = [...document.querySelectorAll<HTMLElement>("[role=menuitem]")].find((item) => item.textContent === "Rename collection");
    await click(rename!);
    await vi.waitFor(() => expect(sheet()).toBeNull());
    expect(document.querySelector("[role=dialog]")?.getAttribute("aria-label")).toBe("Rename collection");
    expect(document.querySelector<HTMLInputElement>("[role=dialog] input")?.value).toBe("Sermons");
  });
});

describe("a note's row", () => {
  it("offers the row menu's actions and deletes the note after asking, its editor closing first", async () => {
    const remove = vi.fn(async () => null);
    await mount({ notes: [note(1, { title: "Grace", ...john }), note(2, { title: "Hope", translationId: null })] }, { remove });
    expect((await menuItems("Note actions: Grace")).map(([text]) => text)).toEqual(["Edit note", "Move to collection", "Open in split view", "Read chapter", "Delete note"]);
    expect((await menuItems("Note actions: Hope")).map(([text]) => text)).not.toContain("Read chapter");

    await chooseFrom("Note actions: Grace", "Open in split view");
    expect(editors.openInSplit).toHaveBeenCalledWith(expect.objectContaining({ id: 1 }));
    await chooseFrom("Note actions: Grace", "Delete note");
    expect(document.querySelector("[role=dialog]")!.textContent).toContain("This note will be permanently removed from this device.");
    await click(document.querySelector("[role=dialog] button:last-child")!);
    expect(editors.closeNote).toHaveBeenCalledWith({ noteId: 1 });
    expect(remove).toHaveBeenCalledWith(1);
    expect(rows()).toEqual(["Hope"]);
  });

  it("shows a clamped excerpt of a long note", async () => {
    const long = Array.from({ length: 400 }, (_, i) => `word${i}`).join(" ");
    await mount({ notes: [note(1, { plainText: long })] });
    const shown = container.querySelector("[data-note-excerpt]")!;
    expect(shown.textContent!.length).toBeLessThanOrEqual(241);
    expect(shown.textContent).toMatch(/^word0 word1 .*…$/);
    expect(shown.classList.contains("block")).toBe(false);
  });
});

describe("the notes actions menu", () => {
  it("renames and deletes the shown collection, selects every listed note and opens the drafts", async () => {
    const save = vi.fn(async (id: number | null, name: string) => ({ id: id ?? 0, name }));
    const draft: NoteDraft = { key: "d", updatedAt: 1, request: { id: null, position: null, verses: [], title: "Outline", content: { type: "doc", content: [{ type: "paragraph" }] }, notebookId: null, tags: [] } };
    await mount({ notes: [note(1, { notebookId: 4 }), note(2, { notebookId: 4 }), note(3)], notebooks: [{ id: 4, name: "Sermons" }], drafts: [draft] }, { saveNotebook: save });
    const labels = async () => (await menuItems("Notes actions")).map(([text]) => text);
    expect(await labels()).toEqual(["New collection", "Select all notes", "Continue writing (1)", "Export and backup"]);

    await click(button("Sermons"));
    expect(await labels()).toContain("Rename collection");
    await chooseFrom("Notes actions", "Rename collection");
    const name = document.querySelector<HTMLInputElement>("[role=dialog] input")!;
    expect(name.value).toBe("Sermons");
    await type(name, "Preaching");
    await click(button("Save changes"));
    expect(save).toHaveBeenCalledWith(4, "Preaching");
    expect(container.querySelector("h2")!.textContent).toBe("Preaching");

    await chooseFrom("Notes actions", "Select all notes");
    expect(container.textContent).toContain("2 selected");
    expect([...container.querySelectorAll<HTMLInputElement>("[data-testid=notes-list] input[type=checkbox]")].every((box) => box.checked)).toBe(true);

    await chooseFrom("Notes actions", "Delete collection");
    expect(document.querySelector("[role=dialog]")!.textContent).toContain("Preaching. Your notes and recovery drafts will stay in Unfiled.");
    await click(button("Cancel"));

    await chooseFrom("Notes actions", "Continue writing (1)");
    expect(document.querySelector("[role=dialog]")!.textContent).toContain("Outline");
  });

  it("disables the changing actions until notes and collections have loaded", async () => {
    const notes = deferred<Note[]>();
    const store = new NotesStore({ notes: () => notes.promise, drafts: async () => [], notebooks: async () => [] });
    editors = fakeEditors();
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    await act(async () => root.render(<AppPreferencesProvider><NotesView store={store} editors={editors} width={1200} /></AppPreferencesProvider>));
    await act(async () => {
      void store.reload();
      await tick();
    });
    expect((await menuItems("Notes actions")).every(([, disabled]) => disabled)).toBe(true);
    await act(async () => {
      notes.resolve([note(1)]);
      await tick();
    });
    expect((await menuItems("Notes actions")).some(([, disabled]) => disabled)).toBe(false);
  });
});

describe("the detail pane", () => {
  it.each([
    ["a docked editor on one column takes the page", false, { list: false, pane: true }],
    ["a floating editor on one column leaves the list and keeps its host shown", true, { list: true, pane: true }],
  ])("%s", async (_case, floating, shown) => {
    const store = new NotesStore({ notes: async () => [note(1)], drafts: async () => [], notebooks: async () => [] });
    editors = { ...fakeEditors(), open: true, floating };
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    await act(async () => {
      root.render(<AppPreferencesProvider><NotesView store={store} editors={editors} width={500} /></AppPreferencesProvider>);
      await store.reload();
    });
    const pane = container.querySelector<HTMLElement>("[aria-label='Note editor']")!;
    expect({ list: !!container.querySelector("section[aria-label=Notes]"), pane: !pane.classList.contains("hidden") }).toEqual(shown);
  });
});

describe("the page's width", () => {
  it("lays out the first frame for the width the page has, before any resize is observed", async () => {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(() => ({ x: 0, y: 0, top: 0, left: 0, right: 544, bottom: 560, width: 544, height: 560, toJSON: () => ({}) }));
    const store = new NotesStore({ notes: async () => [note(1)], drafts: async () => [], notebooks: async () => [] });
    editors = fakeEditors();
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    const observed = vi.fn();
    vi.stubGlobal("ResizeObserver", class { observe = observed; disconnect() {} });
    try {
      act(() => root.render(<AppPreferencesProvider><NotesView store={store} editors={editors} shown /></AppPreferencesProvider>));
      // 544 px shows one column and no collections.
      expect(container.querySelector("nav[aria-label=Collections]")).toBeNull();
      expect(observed).toHaveBeenCalled();
    } finally {
      vi.unstubAllGlobals();
      vi.restoreAllMocks();
    }
  });
});

describe("continue writing", () => {
  const draft = (key: string, title: string): NoteDraft => ({
    key,
    updatedAt: 1,
    request: { id: null, position: null, verses: [], title, content: { type: "doc", content: [{ type: "paragraph" }] }, notebookId: null, tags: [] },
  });

  it("lists the other drafts, resumes one and dismisses another", async () => {
    const dismiss = vi.fn(async () => null);
    await mount({ notes: [], drafts: [draft("open-key", "Being edited"), draft("a", "Sermon outline"), draft("b", "")] }, { dismissDraft: dismiss });
    await click(button("Continue writing (2)"));
    const dialog = () => document.querySelector("[role=dialog]")!;
    expect(dialog().textContent).not.toContain("Being edited");
    expect(dialog().textContent).toContain("Untitled draft");
    await click(dialog().querySelector("[aria-label='Dismiss draft Untitled draft']")!);
    expect(dismiss).toHaveBeenCalledWith("b");
    expect(dialog().textContent).not.toContain("Untitled draft");
    await click(button("Sermon outline"));
    expect(editors.resumeDraft).toHaveBeenCalledWith(expect.objectContaining({ key: "a" }));
  });

  it("keeps a dismissal failure under the list", async () => {
    await mount({ notes: [], drafts: [draft("a", "One")] }, { dismissDraft: async () => Promise.reject(new Error("database is locked")) });
    await click(button("Continue writing (1)"));
    await click(document.querySelector("[aria-label='Dismiss draft One']")!);
    expect(document.querySelector("[role=dialog] [role=alert]")!.textContent).toBe("database is locked");
  });
});

describe("export and backup", () => {
  it("saves the latest edits first, then every note as Markdown into a dated file", async () => {
    const order: string[] = [];
    handlers.get_notes = () => {
      order.push("read");
      return [note(2, { title: "Love", content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "God so loved" }] }] } })];
    };
    handlers.save_export = () => "/home/u/Downloads/eluvora-notes.md";
    await mount({ notes: [note(1)] });
    vi.mocked(editors.flush).mockImplementation(async () => void order.push("flush"));
    await chooseFrom("Notes actions", "Export and backup");
    expect(document.querySelector("[role=dialog]")!.textContent).toContain("Keep a copy of your notes.");
    await click(button("Export Markdown"));
    expect(order).toEqual(["flush", "read"]);
    const saved = host.calls.find((call) => call.command === "save_export")!.args;
    expect(saved.name).toMatch(/^eluvora-notes-\d{4}-\d{2}-\d{2}\.md$/);
    expect(saved.contents).toBe("# Love\n\nGeneral note\n\nGod so loved\n");
  });

  it("cannot be closed while a backup is being written", async () => {
    const written = deferred<string>();
    handlers.get_notes_backup = () => ({ format: "eluvora-notes", version: 1, notes: [] });
    handlers.save_export = () => written.promise;
    await mount({ notes: [note(1)] });
    await chooseFrom("Notes actions", "Export and backup");
    await click(button("Back up notes"));
    const done = [...document.querySelectorAll<HTMLButtonElement>("[role=dialog] button")].find((b) => b.textContent === "Done")!;
    expect(done.disabled).toBe(true);
    await act(async () => document.querySelector("[role=dialog]")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(document.querySelector("[role=dialog]")).not.toBeNull();
    expect(String(host.calls.find((call) => call.command === "save_export")!.args.name)).toMatch(/\.json$/);
    await act(async () => {
      written.resolve("/home/u/Downloads/eluvora-notes.json");
      await tick();
    });
    expect(done.disabled).toBe(false);
    await click(done);
    expect(document.querySelector("[role=dialog]")).toBeNull();
  });
});
