// @vitest-environment node
import { describe, expect, it } from "vitest";
import { deferred } from "../test/fakeHost";
import type { PersonalLibrary } from "../native/types";
import { PersonalLibraryStore } from "./personalLibraryStore";

const empty: PersonalLibrary = { plans: [], bookmarks: [], sermons: [] };

describe("PersonalLibraryStore", () => {
  it("a load answered after a save does not bring back the state from before it", async () => {
    const load = deferred<PersonalLibrary>();
    const store = new PersonalLibraryStore(() => load.promise, async () => null, async () => null);
    const reloading = store.reload();
    await store.save({ kind: "bookmark", item: { id: "b1", title: "new" } });
    load.resolve(empty);
    await reloading;
    expect(store.getSnapshot().bookmarks.map((b) => b.id)).toEqual(["b1"]);
  });

  it("a saved plan keeps its place; a saved bookmark moves to the top", async () => {
    const store = new PersonalLibraryStore(
      async () => ({ plans: [{ id: "p1", v: 1 }, { id: "p2", v: 1 }], bookmarks: [{ id: "b1" }, { id: "b2" }], sermons: [] }),
      async () => null,
      async () => null,
    );
    await store.reload();
    await store.save({ kind: "plan", item: { id: "p2", v: 2 } });
    await store.save({ kind: "bookmark", item: { id: "b2", v: 2 } });
    await store.remove("plan", "p1");
    expect(store.getSnapshot().plans).toEqual([{ id: "p2", v: 2 }]);
    expect(store.getSnapshot().bookmarks).toEqual([{ id: "b2", v: 2 }, { id: "b1" }]);
  });

  it("refuses a second change while one runs and keeps the list on failure", async () => {
    const saving = deferred<null>();
    const store = new PersonalLibraryStore(async () => empty, () => saving.promise, async () => {
      throw new Error("database is locked");
    });
    const first = store.save({ kind: "plan", item: { id: "p1" } });
    await expect(store.remove("plan", "p1")).rejects.toThrow("A save is still in progress. Try again in a moment.");
    saving.resolve(null);
    await first;
    await expect(store.remove("plan", "p1")).rejects.toThrow("database is locked");
    expect(store.getSnapshot()).toMatchObject({ busy: false, plans: [{ id: "p1" }] });
  });
});
