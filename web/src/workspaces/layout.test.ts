// @vitest-environment node
// Tab layout operations: room rules, where a tab goes, which tab becomes active, and linking.
import { describe, expect, it } from "vitest";
import { besidePlacement, closeTab, focusBible, mergePanes, moveBibleTab, moveTab, openItem, reopenClosed, revealAudioBible, revealCitation, setLinked, tabCount } from "./layout";
import { panesOf, readLayout, type WorkspaceLayout, type WorkspaceTab } from "./model";

const tab = (id: string, chapter = 3, translationId = 1): WorkspaceTab => ({ id, title: "Bible", scroll: 0, item: { kind: "bible", position: { translationId, bookCode: "JHN", chapter } } });
const pane = (id: string, tabs: WorkspaceTab[], active = tabs[0]?.id ?? null) => ({ kind: "pane" as const, id, tabs, active });
function make(root: WorkspaceLayout["root"], extra: Partial<WorkspaceLayout> = {}): WorkspaceLayout {
  return { version: 1, root, focusedPane: panesOf(root)[0].id, closed: [], ...extra };
}
const shape = (layout: WorkspaceLayout) => panesOf(layout.root).map((node) => `${node.tabs.map((t) => t.id).join(",")}|${node.active}`);
const valid = (layout: WorkspaceLayout) => expect(readLayout(JSON.parse(JSON.stringify(layout)))).not.toBeNull();

const three = () =>
  make({
    kind: "split",
    id: "S",
    axis: "horizontal",
    ratio: 50,
    first: pane("A", [tab("a1"), tab("a2")]),
    second: { kind: "split", id: "T", axis: "vertical", ratio: 50, first: pane("B", [tab("b1")]), second: pane("C", [tab("c1"), tab("c2")]) },
  });

describe("moving tabs", () => {
  it("moves the only tab of a pane into a split beside another pane of a full layout", () => {
    const moved = moveTab(three(), { tab: "b1", paneId: "A", edge: "right" });
    expect(shape(moved)).toEqual(["a1,a2|a1", "b1|b1", "c1,c2|c1"]);
    expect(panesOf(moved.root)).toHaveLength(3);
    expect(moved.focusedPane).toBe(panesOf(moved.root)[1].id);
    valid(moved);
  });

  it.each([
    ["a tab from a pane that keeps others, to an edge of a full layout", { tab: "a2", paneId: "B", edge: "bottom" as const }],
    ["into a pane that does not exist", { tab: "a2", paneId: "Q" }],
    ["before itself in its own pane", { tab: "a2", paneId: "A", before: "a2" }],
  ])("changes nothing when moving %s", (_name, request) => {
    const layout = three();
    expect(moveTab(layout, request)).toBe(layout);
  });

  it.each([
    // Closing the active middle tab activates the tab now at its index; leaving for an edge, the previous one.
    ["closing the active middle tab", (l: WorkspaceLayout) => closeTab(l, "x2"), "x1,x3|x3"],
    ["taking the active middle tab to an edge", (l: WorkspaceLayout) => moveTab(l, { tab: "x2", paneId: "X", edge: "right" }), "x1,x3|x1"],
    ["moving the active middle tab to another pane", (l: WorkspaceLayout) => moveTab(l, { tab: "x2", paneId: "Y" }), "x1,x3|x3"],
    ["reordering the active middle tab to the end", (l: WorkspaceLayout) => moveTab(l, { tab: "x2", paneId: "X" }), "x1,x3,x2|x2"],
  ])("%s", (_name, run, expected) => {
    const layout = make({ kind: "split", id: "S", axis: "horizontal", ratio: 50, first: pane("X", [tab("x1"), tab("x2"), tab("x3")], "x2"), second: pane("Y", [tab("y1")]) });
    const next = run(layout);
    expect(shape(next)[0]).toBe(expected);
    valid(next);
  });

  it("removes a pane emptied by a move and replaces its split by the other child", () => {
    const moved = moveTab(three(), { tab: "b1", paneId: "C" });
    expect(shape(moved)).toEqual(["a1,a2|a1", "c1,c2,b1|b1"]);
    valid(moved);
  });
});

describe("opening, closing and reopening", () => {
  it("refuses a 33rd tab and reopening into a full workspace", () => {
    const full = make(pane("A", Array.from({ length: 32 }, (_, i) => tab(`t${i}`, 1 + (i % 4), 1 + i))), { closed: [tab("gone")] });
    expect(openItem(full, { item: { kind: "notes" }, title: "Notes" })).toBe(full);
    expect(reopenClosed(full)).toBe(full);
  });

  it("focuses an equal tab instead of adding one, and a note is never duplicated beside", () => {
    const layout = make({ kind: "split", id: "S", axis: "horizontal", ratio: 50, first: pane("A", [tab("a1")]), second: pane("B", [{ id: "n1", title: "Note", scroll: 0, item: { kind: "note", noteId: 9, draftKey: "k" } }]) });
    const focused = openItem(layout, { item: { kind: "bible", position: { translationId: 1, bookCode: "JHN", chapter: 3 } }, title: "Bible" });
    expect(tabCount(focused)).toBe(2);
    const note = openItem(layout, { item: { kind: "note", noteId: 9, draftKey: "other" }, title: "Note", beside: true, size: { width: 900, height: 600 } });
    expect(tabCount(note)).toBe(2);
    expect(note.focusedPane).toBe("B");
  });

  it("closes into the closed list, keeps its last ten, and reopens the last into the focused pane", () => {
    let layout = make(pane("A", Array.from({ length: 12 }, (_, i) => tab(`t${i}`, 1 + (i % 4), 1 + i))));
    for (let i = 0; i < 12; i += 1) layout = closeTab(layout, `t${i}`);
    expect(layout.closed.map((t) => t.id)).toEqual(["t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11"]);
    expect(shape(layout)).toEqual(["|null"]);
    valid(layout);
    const reopened = reopenClosed(layout);
    expect(shape(reopened)).toEqual(["t11|t11"]);
    expect(reopened.closed).toHaveLength(9);
  });

  it("merges every pane into the focused one, keeping its active tab", () => {
    const merged = mergePanes({ ...three(), focusedPane: "C" });
    expect(shape(merged)).toEqual(["a1,a2,b1,c1,c2|c1"]);
    valid(merged);
  });

  it.each([
    [{ width: 760, height: 400 }, { edge: "right" }],
    // Narrower than a side-by-side split is drawn: a split to the right would only stack.
    [{ width: 600, height: 400 }, { edge: "bottom" }],
    [{ width: 400, height: 400 }, { edge: "bottom" }],
    [{ width: 100, height: 100 }, { edge: "bottom" }],
    [{ width: 0, height: 0 }, { edge: "right" }],
  ])("places beside a lone pane of size %j at %j", (size, expected) => {
    expect(besidePlacement(make(pane("A", [tab("a1")])), "A", size, "bible")).toMatchObject(expected);
  });

  it("places a study tool beside a reader of two stacked panes in the other pane, not in a third band", () => {
    // The window's own size, 800×600: the two Bible panes are stacked, each about 560×250.
    const layout = make({ kind: "split", id: "S", axis: "horizontal", ratio: 52, first: pane("A", [tab("a1")]), second: pane("B", [tab("b1", 3, 2)]) });
    expect(besidePlacement(layout, "A", { width: 560, height: 250 }, "study")).toEqual({ paneId: "B" });
  });

  it("places beside into a pane of the same kind when no pane fits", () => {
    const layout = three();
    expect(besidePlacement(layout, "A", { width: 900, height: 900 }, "bible")).toEqual({ paneId: "B" });
  });
});

describe("linked passages", () => {
  const translations = [
    { id: 1, books: [{ code: "JHN", chapters: [1, 2, 3, 4] }] },
    { id: 2, books: [{ code: "JHN", chapters: [1, 2, 3, 4] }] },
    { id: 3, books: [{ code: "MAT", chapters: [0, 1, 2] }] },
  ];
  const linked = (on: boolean) =>
    make({ kind: "split", id: "S", axis: "horizontal", ratio: 50, first: pane("A", [tab("a1", 3, 1)]), second: { kind: "split", id: "T", axis: "vertical", ratio: 50, first: pane("B", [tab("b1", 3, 2)]), second: pane("C", [tab("c1", 3, 3)]) } }, { linkPassages: on });
  const positions = (layout: WorkspaceLayout) => panesOf(layout.root).map((node) => node.tabs[0].item).map((item) => item.kind === "bible" && item.position && `${item.position.translationId}:${item.position.bookCode} ${item.position.chapter}${item.position.verse ? ":" + item.position.verse : ""}`);

  it("moves the other panes' active Bible tabs to the passage in their own translation, else their first chapter", () => {
    const next = moveBibleTab(linked(true), "a1", { translationId: 1, bookCode: "JHN", chapter: 4, verse: "2" }, translations);
    expect(positions(next)).toEqual(["1:JHN 4:2", "2:JHN 4:2", "3:MAT 1"]);
  });

  it("moves only its own tab when linking is off", () => {
    const next = moveBibleTab(linked(false), "b1", { translationId: 2, bookCode: "JHN", chapter: 1 }, translations);
    expect(positions(next)).toEqual(["1:JHN 3", "2:JHN 1", "3:JHN 3"]);
  });

  const notesTab: WorkspaceTab = { id: "c1", title: "Notes", scroll: 0, item: { kind: "notes" } };
  it.each([
    // The focused pane leads; panes in other translations move to its passage (or their first chapter).
    ["from the focused pane", "B", tab("c1", 3, 3), ["1:JHN 1", "2:JHN 1", "3:MAT 1"]],
    // A focused pane without a Bible tab leaves the lead to the first pane that has one.
    ["from the first Bible pane when the focused one shows no Bible", "C", notesTab, ["1:JHN 3", "2:JHN 3", false]],
  ])("turning linking on aligns the panes at once, %s", (_name, focused, third, expected) => {
    const layout = make(
      { kind: "split", id: "S", axis: "horizontal", ratio: 50, first: pane("A", [tab("a1", 3, 1)]), second: { kind: "split", id: "T", axis: "vertical", ratio: 50, first: pane("B", [tab("b1", 1, 2)]), second: pane("C", [third]) } },
      { linkPassages: false, focusedPane: focused },
    );
    const next = setLinked(layout, true, translations);
    expect(next.linkPassages).toBe(true);
    expect(positions(next)).toEqual(expected);
    // Turning it off moves nothing.
    expect(positions(setLinked(next, false, translations))).toEqual(expected);
  });

  const study = (id: string, translationId: number, chapter: number, verse?: string): WorkspaceTab => ({
    id,
    title: "Passage study",
    scroll: 0,
    item: { kind: "study", tool: "commentaries", position: { translationId, bookCode: "JHN", chapter, ...(verse ? { verse } : {}) } },
  });
  const studyAt = (layout: WorkspaceLayout, id: string) => {
    const item = panesOf(layout.root).flatMap((node) => node.tabs).find((candidate) => candidate.id === id)!.item;
    return item.kind === "study" ? item.position : null;
  };
  it.each([
    // Opened from pane B (translation 2): linking moves B with A, and the study tab with B.
    ["a study tab opened from a linked pane follows it", true, 2, study("s1", 2, 3, "16"), { translationId: 2, bookCode: "JHN", chapter: 4, verse: "2" }],
    ["a study tab follows the reader it was opened from without linking", false, 2, study("s1", 1, 3, "16"), { translationId: 1, bookCode: "JHN", chapter: 4, verse: "2" }],
    // A chapter another reader still shows keeps its study; so does another chapter, or a translation no reader left.
    ["a study tab whose chapter another reader still shows stays", false, 1, study("s1", 1, 3, "16"), { translationId: 1, bookCode: "JHN", chapter: 3, verse: "16" }],
    ["a study tab at another chapter stays", true, 2, study("s1", 1, 2, "5"), { translationId: 1, bookCode: "JHN", chapter: 2, verse: "5" }],
    ["a study tab of a translation no reader left stays", false, 1, study("s1", 2, 3), { translationId: 2, bookCode: "JHN", chapter: 3 }],
  ])("%s", (_name, linkPassages, other, studyTab, expected) => {
    const layout = make(
      { kind: "split", id: "S", axis: "horizontal", ratio: 50, first: pane("A", [tab("a1", 3, 1)]), second: { kind: "split", id: "T", axis: "vertical", ratio: 50, first: pane("B", [tab("b1", 3, other as number)]), second: pane("C", [studyTab]) } },
      { linkPassages },
    );
    const next = moveBibleTab(layout, "a1", { translationId: 1, bookCode: "JHN", chapter: 4, verse: "2" }, translations);
    expect(studyAt(next, "s1")).toEqual(expected);
    valid(next);
  });

  it("lets a video list without a chosen lesson follow its Bible tab", () => {
    const videos: WorkspaceTab = { id: "v1", title: "Videos", scroll: 0, item: { kind: "videos", bookCode: "JHN", chapter: 3, sourceTab: "a1", videoId: null } };
    const layout = make({ kind: "split", id: "S", axis: "horizontal", ratio: 50, first: pane("A", [tab("a1")]), second: pane("B", [videos]) });
    const next = moveBibleTab(layout, "a1", { translationId: 1, bookCode: "JHN", chapter: 4 }, translations);
    expect(panesOf(next.root)[1].tabs[0].item).toMatchObject({ bookCode: "JHN", chapter: 4 });
  });
});

describe("following a citation", () => {
  const note = (id: string, noteId: number | null): WorkspaceTab => ({ id, title: "", scroll: 0.5, item: { kind: "note", noteId, draftKey: `key-${id}` } });
  const resource = (id: string, resourceId: number): WorkspaceTab => ({ id, title: "", scroll: 0, item: { kind: "resource", resourceId, section: 0 } });
  const two = (a: WorkspaceTab[], b: WorkspaceTab[]) => make({ kind: "split", id: "S", axis: "horizontal", ratio: 50, first: pane("A", a), second: pane("B", b) });
  const cited = { translationId: 1, bookCode: "JHN", chapter: 5, verse: "2" };
  const scrolled = (t: WorkspaceTab) => ({ ...t, scroll: 0.7 });
  const size = { width: 1000, height: 800 };

  it.each([
    ["moves a Bible of the cited translation in another pane, at its top", two([scrolled(tab("k")), tab("w", 3, 2)], [note("n", 1)]), { kind: "bible", position: cited }, null, ["k,w|k", "n|n"], "A"],
    ["adds a Bible of another translation to the other pane", two([tab("w", 3, 2)], [note("n", 1)]), { kind: "bible", position: cited }, null, ["w,*|*", "n|n"], "A"],
    ["reuses the same resource even in the source pane", two([tab("k")], [note("n", 1), resource("r", 7)]), { kind: "resource", resourceId: 7, section: 4 }, null, ["k|k", "n,r|r"], "B"],
    ["prefers the pane of the last citation", make({ kind: "split", id: "S", axis: "horizontal", ratio: 50, first: pane("A", [tab("k", 3, 2)]), second: { kind: "split", id: "T", axis: "vertical", ratio: 50, first: pane("B", [note("n", 1)]), second: pane("C", [tab("c", 3, 2)]) } }), { kind: "resource", resourceId: 7, section: 0 }, "C", ["k|k", "n|n", "c,*|*"], "C"],
    ["focuses a note open in the source pane and keeps the citation pane", two([tab("k")], [note("n", 1), note("m", 2)]), { kind: "note", noteId: 1, draftKey: "other" }, "A", ["k|k", "n,m|n"], "A"],
    ["opens beside the source pane when it is the only one", make(pane("B", [note("n", 1)])), { kind: "bible", position: cited }, null, ["n|n", "*|*"], "new"],
  ] as const)("%s", (_name, layout, item, citationPane, expected, expectedPane) => {
    // The citation is followed from the note tab "n" (from "m" when it cites the note "n").
    const source = item.kind === "note" ? "m" : "n";
    const result = revealCitation(layout, { item: item as never, title: "Cited", sourceTabId: source, citationPane, size, translations: [{ id: 1, books: [{ code: "JHN", chapters: [3, 5] }] }, { id: 2, books: [{ code: "JHN", chapters: [3, 5] }] }] });
    const added = panesOf(result.layout.root).flatMap((p) => p.tabs).find((t) => !panesOf(layout.root).some((p) => p.tabs.some((old) => old.id === t.id)));
    expect(shape(result.layout).map((entry) => (added ? entry.replaceAll(added.id, "*") : entry))).toEqual(expected);
    expect(result.citationPane).toBe(expectedPane === "new" ? panesOf(result.layout.root)[1].id : expectedPane);
    if (item.kind === "resource" && result.resourceTab) expect(result.resourceTab).toBe("r");
    if (_name.startsWith("moves")) {
      const moved = panesOf(result.layout.root)[0].tabs[0];
      expect([moved.item, moved.scroll]).toEqual([{ kind: "bible", position: cited }, 0]);
    }
    valid(result.layout);
  });

  it("leaves a full workspace unchanged", () => {
    const many = Array.from({ length: 31 }, (_, index) => tab(`t${index}`, 3, 2));
    const layout = two(many, [note("n", 1)]);
    const result = revealCitation(layout, { item: { kind: "resource", resourceId: 7, section: 0 }, title: "", sourceTabId: "n", citationPane: null, size });
    expect(result.layout).toBe(layout);
  });
});

describe("passages asked for from outside the workspace", () => {
  const notes = (id: string): WorkspaceTab => ({ id, title: "Notes", scroll: 0, item: { kind: "notes" } });
  const scrolled = (t: WorkspaceTab) => ({ ...t, scroll: 0.6 });
  const gone = (t: WorkspaceTab): WorkspaceTab => ({ ...t, item: { ...(t.item as Extract<WorkspaceTab["item"], { kind: "bible" }>), unavailable: true } });
  const two = (a: WorkspaceTab[], b: WorkspaceTab[], focusedPane = "A", extra: Partial<WorkspaceLayout> = {}) =>
    make({ kind: "split", id: "S", axis: "horizontal", ratio: 50, first: pane("A", a), second: pane("B", b) }, { focusedPane, ...extra });
  const translations = [
    { id: 1, books: [{ code: "JHN", chapters: [3, 4] }] },
    { id: 2, books: [{ code: "JHN", chapters: [3, 4] }] },
  ];
  const john4 = { translationId: 1, bookCode: "JHN", chapter: 4 };
  const where = (layout: WorkspaceLayout) =>
    panesOf(layout.root).map((node) =>
      node.tabs.map((t) => `${node.active === t.id ? "[" : ""}${t.id}${t.item.kind === "bible" && t.item.position ? `=${t.item.position.translationId}:${t.item.position.chapter}` : ""}${t.scroll ? "~" : ""}${node.active === t.id ? "]" : ""}`).join(" "),
    );

  it.each([
    ["moves the focused pane's active Bible tab, shown from the top", two([scrolled(tab("a2", 3, 2)), tab("a1", 3, 2)], [tab("b1")], "A", {}), "a2", ["[a2=1:4] a1=2:3", "[b1=1:3]"], "A"],
    ["moves the first Bible tab when the focused pane shows none, and shows it", two([notes("n"), tab("a2", 3, 2)], [tab("b1")], "A"), "a2", ["n [a2=1:4]", "[b1=1:3]"], "A"],
    ["moves a Bible tab of another pane and focuses that pane", two([notes("n")], [notes("m"), tab("b1", 3, 2)], "A"), "b1", ["[n]", "m [b1=1:4]"], "B"],
    ["passes over a Bible tab that could not be restored", two([gone(tab("a1", 3, 2)), notes("n")], [tab("b1", 3, 2)], "A"), "b1", ["[a1=2:3] n", "[b1=1:4]"], "B"],
    ["lets the other panes follow when passages are linked", two([tab("a1", 3, 1)], [tab("b1", 3, 2)], "A", { linkPassages: true }), "a1", ["[a1=1:4]", "[b1=2:4]"], "A"],
  ] as const)("focusBible %s", (_name, layout, moved, expected, focused) => {
    const next = focusBible(layout, john4, translations);
    expect(where(next)).toEqual(expected);
    expect(next.focusedPane).toBe(focused);
    expect(tabCount(next)).toBe(tabCount(layout));
    expect(panesOf(next.root).find((p) => p.tabs.some((t) => t.id === moved))?.active).toBe(moved);
    valid(next);
  });

  it.each([
    // The verse does not matter, the translation does; a visible tab wins over a hidden one.
    ["shows a tab of another pane already at that chapter", two([tab("a1", 3, 1)], [tab("b1", 4, 1)]), ["[a1=1:3]", "[b1=1:4]"], "B"],
    ["prefers another pane's visible tab to a hidden one of the focused pane", two([tab("a1", 3, 1), tab("a2", 4, 1)], [tab("b1", 4, 1)]), ["[a1=1:3] a2=1:4", "[b1=1:4]"], "B"],
    ["shows a hidden tab at that chapter", two([tab("a1", 3, 1), scrolled(tab("a2", 4, 1))], [notes("n")], "B"), ["a1=1:3 [a2=1:4~]", "[n]"], "A"],
    ["opens a Bible tab in the focused pane when only another translation shows the chapter", two([tab("a1", 4, 2)], [notes("n")], "B"), ["[a1=2:4]", "n [*=1:4]"], "B"],
  ] as const)("revealAudioBible %s", (_name, layout, expected, focused) => {
    const next = revealAudioBible(layout, { ...john4, verse: "7" });
    const added = panesOf(next.root).flatMap((p) => p.tabs).find((t) => !panesOf(layout.root).some((p) => p.tabs.some((old) => old.id === t.id)));
    expect(where(next).map((entry) => (added ? entry.replaceAll(added.id, "*") : entry))).toEqual(expected);
    expect(next.focusedPane).toBe(focused);
    valid(next);
  });

  it("leaves a full workspace without a Bible tab unchanged", () => {
    const full = make(pane("A", Array.from({ length: 32 }, (_, i) => notes(`n${i}`))));
    expect(focusBible(full, john4, translations)).toBe(full);
    expect(revealAudioBible(full, john4)).toBe(full);
  });
});
