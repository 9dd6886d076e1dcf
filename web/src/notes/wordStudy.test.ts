// @vitest-environment node
// The word-study record's checks, and the plain text and Markdown it is written out as.
import { describe, expect, it } from "vitest";
import { escapeMarkdown } from "./markdown";
import { checkWordStudy, wordStudyMarkdown, wordStudyText, type WordStudyData } from "./wordStudy";

// A made-up record shaped like an attachment: none of its texts is study data.
const record: WordStudyData = {
  version: 1,
  source: "bsb",
  reference: "John 1:1",
  word: "Word-a",
  lemma: "lemma-a",
  strongs: "G3056",
  definition: "definition text",
  englishPhrase: "phrase text",
  greekText: "verse text",
  details: ["detail one", "detail two"],
  sources: ["source statement"],
  provenance: ["derived by a test"],
};

describe("word-study attachments", () => {
  it("checks every key, limit and text rule", () => {
    // The full text without its provenance lines (each adds a line feed and itself).
    const head = wordStudyText(record).length - record.provenance[0].length - 1;
    const rest = 40_000 - head - 4 - 36_000;
    const cases: Array<[string, Record<string, unknown>, boolean]> = [
      ["the record", {}, true],
      ["John 1:51", { reference: "John 1:51" }, true],
      ["John 1:52", { reference: "John 1:52" }, false],
      ["John 2:1", { reference: "John 2:1" }, false],
      ["John 1:0", { reference: "John 1:0" }, false],
      ["an extra key", { extra: 1 }, false],
      ["Strong's with a leading zero", { strongs: "G0123" }, false],
      ["a Hebrew number", { strongs: "H430" }, false],
      ["no Strong's entry", { strongs: null, definition: null, englishPhrase: null }, true],
      ["version 2", { version: 2 }, false],
      ["another source", { source: "kjv" }, false],
      ["a blank word", { word: "  " }, false],
      ["a word of 200 code points", { word: "α".repeat(200) }, true],
      ["a word of 201 code points", { word: "α".repeat(201) }, false],
      ["astral characters count once", { word: "𝔸".repeat(200) }, true],
      ["tab, line feed and carriage return", { greekText: "a\tb\nc\rd" }, true],
      ["another control character", { greekText: "a\u000bb" }, false],
      ["DEL", { details: ["a\u007f"] }, false],
      ["no details", { details: [] }, false],
      ["25 details", { details: Array(25).fill("d") }, false],
      ["13 sources", { sources: Array(13).fill("s") }, false],
      ["a source of 12,001 code points", { sources: ["s".repeat(12_001)] }, false],
      ["a blank provenance entry", { provenance: [""] }, false],
      // Four provenance lines bring the full text to exactly 40,000 code points, then one more.
      ["full text of 40,000 code points", { provenance: [...Array(3).fill("p".repeat(12_000)), "p".repeat(rest)] }, true],
      ["full text above 40,000 code points", { provenance: [...Array(3).fill("p".repeat(12_000)), "p".repeat(rest + 1)] }, false],
    ];
    for (const [name, change, valid] of cases) expect(checkWordStudy({ ...record, ...change }) !== null, name).toBe(valid);
    const missing: Partial<WordStudyData> = { ...record };
    delete missing.lemma;
    expect(checkWordStudy(missing)).toBeNull();
    expect(checkWordStudy(null)).toBeNull();
  });

  it("writes the plain text with provenance and the Markdown with collapsible blocks", () => {
    expect(wordStudyText(record)).toBe(
      "John 1:1\nBSB Greek source\nWord-a · lemma-a · G3056 — definition text\nBSB English phrase: phrase text\nverse text\ndetail one\ndetail two\nsource statement\nderived by a test",
    );
    expect(wordStudyText({ ...record, strongs: null, definition: null, englishPhrase: null, source: "sblgnt" }).split("\n").slice(1, 3)).toEqual([
      "SBLGNT / MorphGNT",
      "Word-a · lemma-a",
    ]);
    expect(wordStudyText({ ...record, reference: "John 2:1" })).toBe("Invalid word-study attachment");
    expect(wordStudyMarkdown({ ...record, greekText: "line *one*\nline two" }, escapeMarkdown)).toBe(
      [
        "**John 1:1 · BSB Greek source**",
        "Word-a · lemma-a · G3056 — definition text",
        "BSB: “phrase text”",
        "<details>\n<summary>Word details</summary>\n\n> line \\*one\\*\n> line two\n\ndetail one\n\ndetail two\n\n</details>",
        "<details>\n<summary>Sources</summary>\n\nsource statement\n\n</details>",
        "<details>\n<summary>Study provenance</summary>\n\nderived by a test\n\n</details>",
      ].join("\n\n"),
    );
    expect(() => wordStudyMarkdown({ ...record, extra: true }, escapeMarkdown)).toThrow("This word-study attachment is invalid.");
  });
});
