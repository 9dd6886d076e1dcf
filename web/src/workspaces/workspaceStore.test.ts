// The workspace store over local storage: debounced, unchanged-skipping writes of the last
// snapshot; the saved list's limits and messages; failed writes that keep the old values.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "./model";
import { FULL_MESSAGE, IMPORT_FULL_MESSAGE, NAME_MESSAGE, REMEMBER_FAILED_MESSAGE, SAVE_FAILED_MESSAGE, WorkspaceStore, readSavedList } from "./workspaceStore";

const snapshot = emptySnapshot();

/** A local storage of its own for each test, whose writes are counted and can fail as a full
 * storage does. */
class TestStorage {
  values = new Map<string, string>();
  writes = 0;
  failing = false;
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.writes += 1;
    if (this.failing) throw new Error("The quota has been exceeded.");
    this.values.set(key, value);
  }
}
let storage: TestStorage;
const original = Object.getOwnPropertyDescriptor(window, "localStorage")!;

beforeEach(() => {
  storage = new TestStorage();
  Object.defineProperty(window, "localStorage", { value: storage, configurable: true });
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  Object.defineProperty(window, "localStorage", original);
});

describe("the last snapshot", () => {
  it("is written 150 ms after the last change, and not again when its text is unchanged", () => {
    const store = new WorkspaceStore();
    const writes = storage;
    store.remember({ ...snapshot, width: 40 });
    vi.advanceTimersByTime(100);
    store.remember({ ...snapshot, width: 45 });
    vi.advanceTimersByTime(149);
    expect(writes.writes).toBe(0);
    vi.advanceTimersByTime(1);
    expect(writes.writes).toBe(1);
    expect(JSON.parse(storage.getItem("eluvora-last-workspace")!).width).toBe(45);
    store.remember({ ...snapshot, width: 45 });
    store.flush();
    expect(writes.writes).toBe(1);
    expect(new WorkspaceStore().initial?.width).toBe(45);
  });

  it.each([["not JSON", "{"], ["another version", JSON.stringify({ ...snapshot, version: 3 })]])("reads as none when %s", (_name, text) => {
    storage.setItem("eluvora-last-workspace", text);
    expect(new WorkspaceStore().initial).toBeNull();
  });

  it("keeps the old snapshot and says so when the write fails", () => {
    const store = new WorkspaceStore();
    storage.failing = true;
    store.remember(snapshot);
    store.flush();
    expect(store.getSnapshot().error).toBe(REMEMBER_FAILED_MESSAGE);
    expect(storage.getItem("eluvora-last-workspace")).toBeNull();
  });
});

describe("saved workspaces", () => {
  it.each([
    ["81 characters", "x".repeat(81), NAME_MESSAGE],
    ["spaces only", "   ", NAME_MESSAGE],
    ["80 characters after trimming", `  ${"y".repeat(80)}  `, null],
  ])("a name of %s", (_name, name, message) => {
    const outcome = new WorkspaceStore().save(name, snapshot);
    expect(outcome.ok ? null : outcome.message).toBe(message);
  });

  it("refuses a 51st workspace and stores each saved one as open", () => {
    const store = new WorkspaceStore();
    for (let i = 0; i < 50; i += 1) expect(store.save(`W${i}`, snapshot).ok).toBe(true);
    expect(store.save("W50", snapshot)).toEqual({ ok: false, message: FULL_MESSAGE });
    const reread = new WorkspaceStore().getSnapshot().saved;
    expect(reread).toHaveLength(50);
    expect(reread[0].snapshot.open).toBe(true);
  });

  it("renames and removes, and a failed write leaves the list as it was", () => {
    const store = new WorkspaceStore();
    store.save("First", snapshot);
    const { id } = store.getSnapshot().saved[0];
    expect(store.rename(id, " Gospels ").ok).toBe(true);
    expect(store.getSnapshot().saved[0].name).toBe("Gospels");
    storage.failing = true;
    expect(store.remove(id)).toEqual({ ok: false, message: SAVE_FAILED_MESSAGE });
    expect(store.getSnapshot().saved).toHaveLength(1);
  });

  it("drops invalid stored entries one by one and reads at most 50", () => {
    const good = (i: number) => ({ id: `w${i}`, name: `W${i}`, snapshot });
    const list = [good(0), { id: "bad", name: "", snapshot }, { id: "worse", name: "X", snapshot: { version: 2 } }, ...Array.from({ length: 60 }, (_, i) => good(i + 1))];
    const read = readSavedList(JSON.parse(JSON.stringify(list)));
    expect(read).toHaveLength(48);
    expect(read[0].id).toBe("w0");
  });

  it("imports only layouts it does not hold already, and refuses going over 50", () => {
    const store = new WorkspaceStore();
    store.save("Gospels", snapshot);
    const existing = store.getSnapshot().saved[0];
    expect(store.importLayouts([{ ...existing, id: "restored-b-0" }, { id: existing.id, name: "Other", snapshot }])).toEqual({ ok: true, added: 0 });
    expect(store.importLayouts([{ id: "restored-b-1", name: "Letters", snapshot }])).toEqual({ ok: true, added: 1 });
    const many = Array.from({ length: 49 }, (_, i) => ({ id: `restored-c-${i}`, name: `R${i}`, snapshot }));
    expect(store.importLayouts(many)).toEqual({ ok: false, message: IMPORT_FULL_MESSAGE });
    expect(store.getSnapshot().saved).toHaveLength(2);
  });
});
