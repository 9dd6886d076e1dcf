// @vitest-environment node
import { describe, expect, it } from "vitest";
import { LibraryStore } from "./libraryStore";
import { NotesStore, type NotesSource } from "./notesStore";
import { deferred, tick } from "../test/fakeHost";
import type { Library, Note } from "../native/types";

const library = (name: string): Library => ({
  translations: [{ id: 1, name, abbreviation: "X", language: "en", attribution: "", direction: "ltr", books: [] }],
  position: null,
});

describe("LibraryStore", () => {
  it("applies only the newest request's reply", async () => {
    const replies = [deferred<Library>(), deferred<Library>()];
    let call = 0;
    const store = new LibraryStore(() => replies[call++].promise);
    const older = store.reload();
    const newer = store.reload();
    replies[1].resolve(library("newer"));
    await newer;
    replies[0].resolve(library("older"));
    await older;
    expect(store.getSnapshot().library.translations[0].name).toBe("newer");
    expect(store.getSnapshot().loading).toBe(false);
  });

  it("stores the error sentence and rejects", async () => {
    const store = new LibraryStore(() => Promise.reject(new Error("Bundled Bible initialization is unavailable.")));
    await expect(store.reload()).rejects.toThrow("Bundled Bible initialization is unavailable.");
    expect(store.getSnapshot()).toMatchObject({ loading: false, error: "Bundled Bible initialization is unavailable." });
  });
});

class TestNotesStore extends NotesStore {
  localChange() {
    this.changed({});
  }
}

describe("NotesStore loading", () => {
  it("discards a load that overlaps a local change and loads again", async () => {
    const first = deferred<Note[]>();
    let loads = 0;
    const source: Partial<NotesSource> = {
      notes: () => (++loads === 1 ? first.promise : Promise.resolve([{ id: 2 } as Note])),
      drafts: async () => [],
      notebooks: async () => [],
    };
    const store = new TestNotesStore(source);
    const loading = store.reload();
    store.localChange();
    first.resolve([{ id: 1 } as Note]);
    await loading;
    expect(loads).toBe(2);
    expect(store.getSnapshot().notes.map((note) => note.id)).toEqual([2]);
    expect(store.getSnapshot()).toMatchObject({ loading: false, notebooksReady: true });
  });

  it("keeps the error of a failed load and the lists it had", async () => {
    const store = new NotesStore({ notes: () => Promise.reject(new Error("no such table: notes")), drafts: async () => [], notebooks: async () => [] });
    await store.reload();
    expect(store.getSnapshot()).toMatchObject({ loading: false, error: "no such table: notes", notebooksReady: false });
  });

  it("ignores a load that ends after the store was discarded", async () => {
    const notes = deferred<Note[]>();
    const store = new NotesStore({ notes: () => notes.promise, drafts: async () => [], notebooks: async () => [] });
    const loading = store.reload();
    store.dispose();
    notes.resolve([{ id: 1 } as Note]);
    await loading;
    await tick();
    expect(store.getSnapshot().notes).toEqual([]);
  });
});
