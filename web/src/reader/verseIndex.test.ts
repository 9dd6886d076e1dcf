// @vitest-environment node
import { describe, expect, test } from "vitest";
import { buildVerseIndex } from "./verseIndex";
import { el, note, para, verse, verseEnd } from "./testNodes";
import type { ContentNode } from "./content";

const texts = (nodes: ContentNode[]) => Object.fromEntries(buildVerseIndex(nodes).texts);

describe("VerseIndex", () => {
  test.each<[string, ContentNode[], Record<string, string>]>([
    ["verses across paragraphs get a space at each paragraph end", [para("p", verse("1"), "In the  beginning"), para("p", "God created.", verse("2"), "And")], { "1": "In the beginning God created.", "2": "And" }],
    ["a footnote never reaches the verse text", [para("p", verse("1"), "Light", note("f", el("char", { style: "ft" }, "Or, lamp")), " shone")], { "1": "Light shone" }],
    ["alternate and published numbers are skipped", [para("p", verse("1"), el("char", { style: "va" }, "2"), "Text", el("char", { style: "vp" }, "1a"))], { "1": "Text" }],
    ["a heading without a verse stays outside every verse", [para("p", verse("1"), "One."), para("s1", "A heading"), para("p", "Still one.")], { "1": "One. Still one." }],
    ["a heading holding a verse milestone keeps its text in that verse", [para("p", verse("1"), "One."), para("d", verse("2"), "Title text")], { "1": "One.", "2": "Title text" }],
    ["text after an end milestone is in no verse", [para("p", verse("1"), "One.", verseEnd("1"), "free text")], { "1": "One." }],
    ["a repeated label restarts its text", [para("p", verse("1"), "first"), para("p", verse("1"), "again")], { "1": "again" }],
    ["table cells are separated by spaces", [el("table", {}, el("row", {}, el("cell", { style: "tc1" }, verse("1"), "a"), el("cell", { style: "tc2" }, "b")))], { "1": "a b" }],
    ["range labels are kept whole", [para("p", verse("16-18"), "joined")], { "16-18": "joined" }],
  ])("%s", (_name, nodes, expected) => {
    expect(texts(nodes)).toEqual(expected);
  });

  test("each text node inside a verse carries its label; text outside has none", () => {
    const inside = { type: "text" as const, text: "in" };
    const outside = { type: "text" as const, text: "out" };
    const index = buildVerseIndex([para("p", verse("3"), inside, verseEnd("3"), outside)]);
    expect(index.labels.get(inside)).toBe("3");
    expect(index.labels.has(outside)).toBe(false);
    expect(index.order).toEqual(["3"]);
  });
});
