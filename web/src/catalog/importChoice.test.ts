// @vitest-environment node
import { describe, expect, it } from "vitest";
import { CHOICE_ERROR, COUNT_ERROR, SIZE_ERROR, choiceError, submitError, type ChosenFile } from "./importChoice";

const f = (name: string, size = 100): ChosenFile => ({ name, size });
const usx = (count: number, size = 100) => Array.from({ length: count }, (_, i) => f(`B${i}.usx`, size));

describe("import choice", () => {
  it.each<[string, ChosenFile[], string | null]>([
    ["USX files in any case", [f("GEN.usx"), f("EXO.USX")], null],
    ["one JSON Bible", [f("bible.JSON")], null],
    ["two JSON files", [f("a.json"), f("b.json")], CHOICE_ERROR],
    ["JSON with USX", [f("a.json"), f("GEN.usx")], CHOICE_ERROR],
    ["another file type", [f("GEN.usx"), f("notes.txt")], CHOICE_ERROR],
  ])("%s", (_name, files, expected) => expect(choiceError(files)).toBe(expected));

  it.each<[string, ChosenFile[], string | null]>([
    ["no files", [], COUNT_ERROR],
    ["200 USX files", usx(200), null],
    ["201 USX files", usx(201), COUNT_ERROR],
    ["a USX file of 5,000,001 bytes", [f("GEN.usx", 5_000_001)], SIZE_ERROR],
    ["a USX file of 5,000,000 bytes", [f("GEN.usx", 5_000_000)], null],
    ["USX files over 30 MB together", usx(7, 4_500_000), SIZE_ERROR],
    ["a JSON Bible of 30,000,000 bytes", [f("b.json", 30_000_000)], null],
    ["a JSON Bible of 30,000,001 bytes", [f("b.json", 30_000_001)], SIZE_ERROR],
  ])("%s", (_name, files, expected) => expect(submitError(files)).toBe(expected));
});
