// @vitest-environment node
// Reading stored snapshots and layouts: each broken rule refuses the whole layout, older forms are
// converted, and the two-pane fields fall back to their defaults.
import { describe, expect, it } from "vitest";
import type { Translation } from "../native/types";
import { layoutFromTwoPane } from "./convert";
import { panesOf, readItem, readLayout, readSnapshot, type WorkspaceLayout } from "./model";

const bibleTab = (id: string, chapter = 3) => ({ id, title: "Bible", scroll: 0, item: { kind: "bible", position: { translationId: 1, bookCode: "JHN", chapter } } });
const pane = (id: string, tabs: unknown[], active: string | null = (tabs[0] as { id: string } | undefined)?.id ?? null) => ({ kind: "pane", id, tabs, active });
const split = (id: string, first: unknown, second: unknown, ratio = 50) => ({ kind: "split", id, axis: "horizontal", ratio, first, second });
const layout = (root: unknown, extra: Record<string, unknown> = {}) => ({ version: 1, root, focusedPane: "A", closed: [], ...extra });
const twoPanes = () => split("S", pane("A", [bibleTab("a1")]), pane("B", [bibleTab("b1")]));

describe("reading a tab layout", () => {
  it.each([
    ["two panes", layout(twoPanes()), true],
    ["three panes at depth 2", layout(split("S", pane("A", [bibleTab("a1")]), split("T", pane("B", [bibleTab("b1")]), pane("C", [bibleTab("c1")])))), true],
    ["an empty pane with active null", layout(pane("A", [], null)), true],
    ["four panes", layout(split("S", split("T", pane("A", [bibleTab("a1")]), pane("B", [])), split("U", pane("C", []), pane("D", [])))), false],
    ["a ratio of 85", layout(split("S", pane("A", [bibleTab("a1")]), pane("B", [bibleTab("b1")]), 85)), false],
    ["a duplicate tab id", layout(split("S", pane("A", [bibleTab("x")]), pane("B", [bibleTab("x")]))), false],
    ["a tab id equal to a pane id", layout(split("S", pane("A", [bibleTab("B")]), pane("B", [bibleTab("b1")]))), false],
    ["a closed list of 11", layout(twoPanes(), { closed: Array.from({ length: 11 }, (_, i) => bibleTab(`c${i}`)) }), false],
    ["a closed tab also in the tree", layout(twoPanes(), { closed: [bibleTab("a1")] }), false],
    ["an active tab not in its pane", layout(pane("A", [bibleTab("a1")], "zz")), false],
    ["an empty pane with an active tab", layout(pane("A", [], "a1")), false],
    ["a focused pane that does not exist", layout(twoPanes(), { focusedPane: "Q" }), false],
    ["a split nested at level 2", layout(split("S", pane("A", [bibleTab("a1")]), split("T", pane("B", []), split("U", pane("C", []), pane("D", []))))), false],
    ["33 tabs", layout(split("S", pane("A", Array.from({ length: 17 }, (_, i) => bibleTab(`a${i}`))), pane("B", Array.from({ length: 16 }, (_, i) => bibleTab(`b${i}`))))), false],
    ["a non-boolean link flag", layout(twoPanes(), { linkPassages: "yes" }), false],
    ["a tab with an invalid Bible position", layout(pane("A", [{ ...bibleTab("a1"), item: { kind: "bible", position: { translationId: 1, bookCode: "john", chapter: 3 } } }])), false],
    ["a tab with scroll above 1", layout(pane("A", [{ ...bibleTab("a1"), scroll: 1.5 }])), false],
  ])("%s → kept: %s", (_name, value, kept) => {
    expect(readLayout(value) !== null).toBe(kept);
  });

  it("keeps only present flags as strict booleans", () => {
    expect(readLayout(layout(twoPanes(), { syncScrolling: true }))).toMatchObject({ syncScrolling: true });
    expect(readLayout(layout(twoPanes()))).not.toHaveProperty("linkPassages");
  });
});

describe("reading items", () => {
  it.each([
    [{ kind: "study", position: null, tool: "greek" }, { kind: "study", position: null, tool: "strongs" }],
    [{ kind: "bible", position: { translationId: 1, bookCode: "JHN", chapter: 3, verse: "x".repeat(33) } }, { kind: "bible", position: { translationId: 1, bookCode: "JHN", chapter: 3 } }],
    [{ kind: "resource", resourceId: null, section: 10000 }, null],
    [{ kind: "note", noteId: 4, draftKey: "" }, null],
    [{ kind: "videos", bookCode: "JHN", chapter: 3, sourceTab: "a1", videoId: "short" }, null],
    [{ kind: "videos", bookCode: "JHN", chapter: 3, sourceTab: "a1", videoId: "abcdefghijk" }, { kind: "videos", bookCode: "JHN", chapter: 3, sourceTab: "a1", videoId: "abcdefghijk" }],
    [{ kind: "bible", position: { translationId: 0, bookCode: "JHN", chapter: 3 } }, null],
    [{ kind: "bible", position: { translationId: 1, bookCode: "JHN", chapter: 201 } }, null],
    [{ kind: "commentary" }, null],
  ])("%j reads as %j", (value, expected) => {
    expect(readItem(value)).toEqual(expected);
  });

  it("renames an older Greek study title to Strong’s", () => {
    const tab = { id: "s", title: "Greek study · John 3", scroll: 0, item: { kind: "study", position: null, tool: "greek" } };
    const read = readLayout(layout(pane("A", [tab])))!;
    expect(panesOf(read.root)[0].tabs[0].title).toBe("Strong’s · John 3");
  });
});

describe("reading a snapshot", () => {
  it.each([
    ["another version", { version: 2, pane: "Bible" }, null],
    ["an unknown secondary view", { version: 1, pane: "Maps" }, null],
    ["not an object", "[1]", null],
  ])("refuses %s", (_name, value, expected) => {
    expect(readSnapshot(value)).toBe(expected);
  });

  it("fills defaults and clamps bounded numbers", () => {
    const snapshot = readSnapshot({ version: 1, pane: "Notes", width: 95, wordStudyDetailsSize: 5, scroll: { primary: 3, secondary: -1 }, direction: "diagonal", resourceId: -4, primary: { translationId: 1, bookCode: "JHN", chapter: -1 } })!;
    expect(snapshot).toMatchObject({
      open: false,
      width: 70,
      wordStudyDetailsSize: 20,
      direction: "auto",
      resourceId: null,
      primary: null,
      scroll: { primary: 1, secondary: 0, resource: 0 },
      wordStudySource: "sblgnt",
    });
    expect(snapshot.tabs).toBeUndefined();
  });

  it("keeps only word-study tokens of John 1", () => {
    expect(readSnapshot({ version: 1, pane: "Word study", wordStudyTokenId: "JHN.1.51.99" })!.wordStudyTokenId).toBe("JHN.1.51.99");
    expect(readSnapshot({ version: 1, pane: "Word study", wordStudyTokenId: "JHN.1.52.1" })!.wordStudyTokenId).toBeNull();
    expect(readSnapshot({ version: 1, pane: "Word study", wordStudyTokenId: "BSB.JHN.1.3.000123" })!.wordStudyTokenId).toBe("BSB.JHN.1.3.000123");
  });

  it("drops a broken layout and reads the snapshot as an older one", () => {
    const snapshot = readSnapshot({ version: 1, pane: "Bible", tabs: layout(split("S", pane("A", [bibleTab("a1")]), pane("B", [bibleTab("b1")]), 85)) })!;
    expect(snapshot).not.toBeNull();
    expect(snapshot.tabs).toBeUndefined();
  });
});

const kjv: Translation = { id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books: [{ code: "JHN", name: "John", chapters: [1, 2, 3, 4] }] };
const web: Translation = { ...kjv, id: 2, name: "World English Bible", abbreviation: "WEB" };
const context = { translations: [kjv, web], readerPosition: { translationId: 1, bookCode: "JHN", chapter: 3 }, libraryPosition: null, defaultTranslation: null };

function kinds(value: WorkspaceLayout) {
  return panesOf(value.root).map((node) => node.tabs.map((tab) => `${tab.item.kind}:${tab.title}`));
}

describe("converting the two-pane state into tabs", () => {
  it.each([
    ["Bible", {}, [["bible:Bible"], ["bible:Bible"]]],
    ["Notes", {}, [["bible:Bible"], ["notes:Notes"]]],
    ["Notes", { activeNote: { key: "k1", id: 7 } }, [["bible:Bible"], ["note:Note"]]],
    ["Resources", { resourceId: 5, resourceSection: 3, activeNote: { key: "k1", id: null } }, [["bible:Bible"], ["resource:Resources", "note:Note"]]],
    ["Word study", {}, [["bible:Bible"], ["study:Passage study"]]],
  ])("secondary view %s %j", (view, extra, expected) => {
    const snapshot = readSnapshot({ version: 1, pane: view, ...extra })!;
    expect(kinds(layoutFromTwoPane(snapshot, context))).toEqual(expected);
  });

  it("carries direction, width, flags and scroll progress, and compares the reader passage in another translation", () => {
    const snapshot = readSnapshot({ version: 1, pane: "Bible", direction: "vertical", width: 61, linked: true, syncScrolling: true, scroll: { primary: 0.25, secondary: 0.75 } })!;
    const converted = layoutFromTwoPane(snapshot, context);
    expect(converted.root).toMatchObject({ kind: "split", axis: "vertical", ratio: 61 });
    expect(converted).toMatchObject({ linkPassages: true, syncScrolling: true });
    const [a, b] = panesOf(converted.root);
    expect(converted.focusedPane).toBe(a.id);
    expect(a.tabs[0]).toMatchObject({ scroll: 0.25, item: { position: { translationId: 1, bookCode: "JHN", chapter: 3 } } });
    expect(b.tabs[0]).toMatchObject({ scroll: 0.75, item: { position: { translationId: 2, bookCode: "JHN", chapter: 3 } } });
    // What it builds is itself a valid stored layout.
    expect(readLayout(JSON.parse(JSON.stringify(converted)))).not.toBeNull();
  });
});
