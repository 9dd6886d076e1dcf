// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SavedPassage } from "../native/types";
import { openingTab, savedQuotationBlocks, wordCount, newProject, type SermonProject, type SermonQuotation } from "./sermonProject";
import { SermonSaver } from "./sermonSaver";

const passage: SavedPassage = { abbreviation: "WEB", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16"] };

describe("word count", () => {
  it.each([
    ["", 0],
    ["  \n\t ", 0],
    ["In the beginning", 3],
    ["one\u00a0two  three\nfour", 4],
    ["ቃል፡ቃል፡ቃል", 3],
    ["፡፡ ፡", 0],
  ])("%j has %d words", (text, words) => expect(wordCount(text)).toBe(words));

  it("counts a thousand Amharic words separated by the Ethiopic word separator", () => {
    expect(wordCount(Array.from({ length: 1000 }, () => "ሰላም").join("፡"))).toBe(1000);
  });
});

describe("saved quotation blocks", () => {
  const quote = (q: Partial<SermonQuotation>): SermonQuotation => ({ id: "q", text: "first\n\nthird", source: "", passage: null, ...q });
  it.each([
    ["a valid passage becomes a citation", quote({ passage, source: "John 3:16 · WEB" }), "passageCitation"],
    ["a source without passage becomes italics", quote({ source: "Spurgeon, Morning, p. 4" }), "italic"],
    ["an invalid passage with no source adds nothing", quote({ passage: { ...passage, verses: [] } }), null],
  ])("%s", (_name, quotation, tail) => {
    const blocks = savedQuotationBlocks(quotation);
    expect(blocks[0]).toEqual({
      type: "blockquote",
      content: [{ type: "paragraph", content: [{ type: "text", text: "first" }] }, { type: "paragraph" }, { type: "paragraph", content: [{ type: "text", text: "third" }] }],
    });
    expect(blocks.at(-1)).toEqual({ type: "paragraph" });
    if (tail === null) expect(blocks).toHaveLength(2);
    else if (tail === "passageCitation") expect(blocks[1].content?.[0]).toEqual({ type: "passageCitation", attrs: passage });
    else expect(blocks[1].content?.[0]).toEqual({ type: "text", text: quotation.source, marks: [{ type: "italic" }] });
  });
});

describe("opening tab", () => {
  const base = newProject("Grace", 1, "id");
  it.each([
    ["an empty project", base, "manuscript"],
    ["an outline without manuscript", { ...base, outline: "1." }, "preparation"],
    ["a linked note without manuscript", { ...base, noteKeys: ["k"] }, "preparation"],
    ["a manuscript with an outline", { ...base, outline: "1.", manuscript: { type: "doc", content: [] } }, "manuscript"],
  ] as const)("%s opens on %s", (_name, project, tab) => expect(openingTab(project as SermonProject)).toBe(tab));
});

describe("sermon saver", () => {
  afterEach(() => vi.useRealTimers());

  function setup(save: (p: SermonProject) => Promise<void>) {
    const saver = new SermonSaver({ save, now: () => 99 });
    saver.open(newProject("Grace", 1, "a"));
    return saver;
  }

  it("saves 600 ms after the last change, trimmed and stamped", async () => {
    vi.useFakeTimers();
    const saved: SermonProject[] = [];
    const saver = setup(async (p) => void saved.push(p));
    saver.edit("a", { title: " Grace " });
    await vi.advanceTimersByTimeAsync(500);
    saver.edit("a", { title: " Grace abounds " });
    await vi.advanceTimersByTimeAsync(500);
    expect(saved).toEqual([]);
    expect(saver.state.dirty).toBe(true);
    await vi.advanceTimersByTimeAsync(100);
    expect(saved.map((p) => [p.title, p.updatedAt])).toEqual([["Grace abounds", 99]]);
    expect(saver.state.dirty).toBe(false);
  });

  it("writes a change made during a running save before that run ends", async () => {
    const saved: string[] = [];
    let release!: () => void;
    const saver = setup((p) => {
      saved.push(p.outline);
      return saved.length === 1 ? new Promise<void>((resolve) => (release = resolve)) : Promise.resolve();
    });
    saver.edit("a", { outline: "one" });
    const run = saver.flush();
    await Promise.resolve();
    saver.edit("a", { outline: "two" });
    release();
    await run;
    expect(saved).toEqual(["one", "two"]);
    expect(saver.state).toMatchObject({ dirty: false, saving: false });
  });

  it("keeps the working copy on failure and saves it on retry", async () => {
    let fail = true;
    const saver = setup(async () => {
      if (fail) throw new Error("Enter a title between 1 and 120 characters.");
    });
    saver.edit("a", { title: "   " });
    await expect(saver.flush()).rejects.toThrow("Enter a title");
    expect(saver.state).toMatchObject({ error: "Enter a title between 1 and 120 characters.", dirty: true });
    fail = false;
    await saver.flush();
    expect(saver.state).toMatchObject({ error: "", dirty: false });
  });

  it("ignores edits for a project that is no longer open", () => {
    const saver = setup(async () => {});
    saver.edit("other", { title: "x" });
    expect(saver.state.project?.title).toBe("Grace");
    expect(saver.state.dirty).toBe(false);
  });

  it("deleting the open project waits for the pending save, then clears the workspace", async () => {
    const order: string[] = [];
    let release!: () => void;
    const saver = setup(() => {
      order.push("save");
      return new Promise<void>((resolve) => (release = resolve));
    });
    saver.edit("a", { notes: "n" });
    void saver.flush();
    await vi.waitFor(() => expect(order).toEqual(["save"]));
    const removal = saver.remove("a", async () => void order.push("remove"));
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(order).toEqual(["save"]);
    saver.edit("a", { notes: "changed while deleting" });
    release();
    await removal;
    expect(order).toEqual(["save", "remove"]);
    expect(saver.state).toMatchObject({ project: null, deleting: false });
  });
});
