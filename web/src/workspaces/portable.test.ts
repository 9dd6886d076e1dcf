// @vitest-environment node
// The portable form inside study backups: ids become keys on the way out, every rule is checked on
// the way in with its own message, and keys become the restore's new ids afterwards.
import { describe, expect, it } from "vitest";
import { panesOf, readSnapshot, type WorkspaceSnapshot } from "./model";
import { checkPortableSnapshot, fromPortable, restoredLayouts, toPortable, type BackupKeys, type RestoreMaps } from "./portable";

const keys: BackupKeys = {
  translations: new Set(["bible-1", "bible-2"]),
  resources: new Set(["resource-5"]),
  notes: new Set(["note-9"]),
  drafts: new Set(["draft-a"]),
};
const tab = (id: string, item: unknown) => ({ id, title: "T", scroll: 0, item });
const bible = (translationKey = "bible-1") => ({ kind: "bible", position: { translationKey, bookCode: "JHN", chapter: 3 } });
const withTabs = (tabs: unknown[], closed: unknown[] = [], extra: Record<string, unknown> = {}) => ({
  version: 1,
  pane: "Bible",
  tabs: { version: 1, root: { kind: "pane", id: "P", tabs, active: (tabs[0] as { id: string } | undefined)?.id ?? null }, focusedPane: "P", closed },
  ...extra,
});
const portable = (extra: Record<string, unknown> = {}) => ({ version: 1, pane: "Bible", primary: { translationKey: "bible-1", bookCode: "JHN", chapter: 3 }, ...extra });

describe("checking a backup's workspace", () => {
  it.each([
    ["a valid snapshot", portable(), 8, "ok"],
    ["not an object", [], 8, "This backup has an invalid workspace."],
    ["a video tab before version 8", withTabs([tab("v", { kind: "videos", bookCode: "JHN", chapter: 3, sourceTab: "x", videoId: null })]), 7, "Video tabs require backup version 8."],
    ["a closed video tab before version 8", withTabs([tab("b", bible())], [tab("v", { kind: "videos", bookCode: "JHN", chapter: 3, sourceTab: "b", videoId: null })]), 7, "Video tabs require backup version 8."],
    ["a diagonal split", portable({ direction: "diagonal" }), 8, "This workspace has an invalid split direction."],
    ["a width of 75", portable({ width: 75 }), 8, "This backup has an invalid workspace."],
    ["a text for open", portable({ open: "yes" }), 8, "This backup has an invalid workspace."],
    ["a scroll of 2", portable({ scroll: { primary: 2 } }), 8, "This backup has an invalid workspace."],
    ["a resource page of 10000", portable({ resourceSection: 10000 }), 8, "This workspace has an invalid resource page."],
    ["a primary Bible not in the backup", portable({ primary: { translationKey: "bible-7", bookCode: "JHN", chapter: 3 } }), 8, "This workspace has an invalid Bible passage."],
    ["a primary with a negative chapter", portable({ primary: { translationKey: "bible-1", bookCode: "JHN", chapter: -2 } }), 8, "This workspace has an invalid Bible passage."],
    ["a resource not in the backup", portable({ resourceKey: "resource-6" }), 8, "This workspace refers to a missing resource."],
    ["an active note with an empty key", portable({ activeNote: { key: "", noteKey: "note-9", presentation: "split" } }), 8, "This workspace refers to a missing note or draft."],
    ["an active note without note or draft", portable({ activeNote: { key: "draft-z", noteKey: null, presentation: "split" } }), 8, "This workspace refers to a missing note or draft."],
    ["an active note of another presentation", portable({ activeNote: { key: "draft-a", noteKey: null, presentation: "window" } }), 8, "This workspace refers to a missing note or draft."],
    ["a tab without an item", withTabs([{ id: "x", title: "T", scroll: 0 }]), 8, "This backup has an invalid workspace tab."],
    ["33 tabs in a pane", withTabs(Array.from({ length: 33 }, (_, i) => tab(`t${i}`, bible()))), 8, "This backup has invalid workspace tabs."],
    ["a node of an unknown kind", { ...withTabs([]), tabs: { version: 1, root: { kind: "grid", id: "P" }, focusedPane: "P", closed: [] } }, 8, "This backup has an invalid pane layout."],
    ["a layout breaking a local rule", { ...withTabs([tab("a", bible())]), tabs: { ...withTabs([tab("a", bible())]).tabs, focusedPane: "Q" } }, 8, "This backup has an invalid tab workspace."],
    ["a tab of a missing Bible", withTabs([tab("a", bible("bible-4"))]), 8, "A workspace tab refers to a missing Bible."],
    ["a tab of a missing resource", withTabs([tab("r", { kind: "resource", resourceKey: "resource-1", section: 0 })]), 8, "A workspace tab refers to a missing resource."],
    ["a note tab with neither note nor draft", withTabs([tab("n", { kind: "note", noteKey: null, draftKey: "draft-q" })]), 8, "A workspace tab refers to a missing note or draft."],
    ["an unavailable note tab with neither", withTabs([tab("n", { kind: "note", noteKey: null, draftKey: "draft-q", unavailable: true })]), 8, "ok"],
  ])("%s", (_name, value, version, expected) => {
    const result = checkPortableSnapshot(value, { version, keys, strict: true });
    expect(result.ok ? "ok" : result.message).toBe(expected);
  });

  it("accepts missing tab keys outside the strict check", () => {
    expect(checkPortableSnapshot(withTabs([tab("a", bible("bible-4"))]), { version: 8, keys, strict: false }).ok).toBe(true);
  });
});

const local = (): WorkspaceSnapshot =>
  readSnapshot({
    version: 1,
    pane: "Notes",
    primary: { translationId: 1, bookCode: "JHN", chapter: 3 },
    secondary: { translationId: 3, bookCode: "JHN", chapter: 3 },
    resourceId: 5,
    activeNote: { key: "draft-a", id: 9, presentation: "sheet" },
    tabs: {
      version: 1,
      root: {
        kind: "pane",
        id: "P",
        tabs: [
          tab("b", { kind: "bible", position: { translationId: 2, bookCode: "JHN", chapter: 3 } }),
          tab("g", { kind: "bible", position: { translationId: 3, bookCode: "JHN", chapter: 3 } }),
          tab("r", { kind: "resource", resourceId: 6, section: 2 }),
          tab("n", { kind: "note", noteId: 9, draftKey: "draft-a" }),
          tab("m", { kind: "note", noteId: 10, draftKey: "draft-q" }),
        ],
        active: "b",
      },
      focusedPane: "P",
      closed: [],
    },
  })!;

describe("writing and mapping back", () => {
  it("replaces ids by keys and marks what the backup lacks as unavailable", () => {
    const out = toPortable(local(), keys);
    expect(out).toMatchObject({ primary: { translationKey: "bible-1" }, secondary: null, resourceKey: "resource-5", activeNote: { key: "draft-a", noteKey: "note-9", presentation: "sheet" } });
    expect(out).not.toHaveProperty("resourceId");
    const items = ((out.tabs as { root: { tabs: Array<{ item: unknown }> } }).root.tabs).map((entry) => entry.item);
    expect(items).toEqual([
      { kind: "bible", position: { translationKey: "bible-2", bookCode: "JHN", chapter: 3 } },
      { kind: "bible", position: null, unavailable: true },
      { kind: "resource", resourceKey: null, section: 2, unavailable: true },
      { kind: "note", noteKey: "note-9", draftKey: "draft-a" },
      { kind: "note", noteKey: null, draftKey: "draft-q", unavailable: true },
    ]);
    // What it writes passes the ordinary check.
    expect(checkPortableSnapshot(JSON.parse(JSON.stringify(out)), { version: 8, keys, strict: true })).toMatchObject({ ok: true });
  });

  it("maps keys to the restore's new ids, and an unmapped active note gets a restored key", () => {
    const maps: RestoreMaps = {
      translations: new Map([["bible-1", 11]]),
      resources: new Map([["resource-5", 15]]),
      notes: new Map([["note-9", 19]]),
      drafts: new Map(),
    };
    const snapshot = fromPortable(JSON.parse(JSON.stringify(toPortable(local(), keys))), maps, "B7")!;
    expect(snapshot).toMatchObject({ primary: { translationId: 11 }, resourceId: 15, activeNote: { key: "restored-note-B7-19", id: 19 } });
    const items = panesOf(snapshot.tabs!.root)[0].tabs.map((entry) => entry.item);
    expect(items[0]).toEqual({ kind: "bible", position: null, unavailable: true });
    expect(items[3]).toEqual({ kind: "note", noteId: 19, draftKey: "draft-a" });

    const named = restoredLayouts({ saved: [{ name: "Gospels", snapshot: toPortable(local(), keys) }], last: toPortable(local(), keys) }, true, maps, "B7");
    expect(named.map((entry) => [entry.id, entry.name])).toEqual([
      ["restored-B7-0", "Gospels"],
      ["restored-B7-1", "Last session from backup"],
    ]);
  });
});
