// The emphasis beside a study text: which stretches of a reply are kept, and how a text is cut
// into runs where stretches start and end (overlaps, a highlight's part of the text).
import { describe, expect, it } from "vitest";
import { emphasisOf, emphasisRuns, type EmphasisSpan } from "./emphasis";

describe("the stretches a reply gives", () => {
  // "é𝐀x": "é" is one UTF-16 unit, "𝐀" two, so the text is 4 units long.
  const text = "é𝐀x";
  it.each<[string, unknown, EmphasisSpan[]]>([
    ["stretches that fit, in UTF-16 units", { quote: [[0, 1, "italic"], [1, 4, "bold"]] }, [[0, 1, "italic"], [1, 4, "bold"]]],
    ["past the end, empty, reversed, fractional or negative: left out", { quote: [[0, 5, "bold"], [2, 2, "bold"], [3, 1, "bold"], [0.5, 1, "bold"], [-1, 1, "bold"]] }, []],
    ["an unknown style or shape: left out", { quote: [[0, 1, "underline"], [0, 1], "0,1,bold", [0, 1, "bold", 1]] }, []],
    ["another field's stretches: none", { usage: [[0, 1, "bold"]] }, []],
    ["no emphasis at all", undefined, []],
    ["not an object", "quote", []],
  ])("%s", (_, emphasis, expected) => {
    expect(emphasisOf(emphasis, "quote", text)).toEqual(expected);
  });
});

describe("the runs of a text", () => {
  const text = "alpha beta gamma";
  it.each<[string, EmphasisSpan[], number, number, Array<[string, boolean, boolean]>]>([
    ["no stretches: one plain run", [], 0, 16, [["alpha beta gamma", false, false]]],
    [
      "overlapping italic and bold",
      [
        [0, 10, "italic"],
        [6, 16, "bold"],
      ],
      0,
      16,
      [
        ["alpha ", true, false],
        ["beta", true, true],
        [" gamma", false, true],
      ],
    ],
    [
      "a part of the text (a highlight's run) cut by a stretch that reaches past it",
      [[3, 8, "italic"]],
      6,
      11,
      [
        ["be", true, false],
        ["ta ", false, false],
      ],
    ],
  ])("%s", (_, spans, from, to, expected) => {
    expect(emphasisRuns(text, spans, from, to).map((run) => [run.text, run.italic, run.bold])).toEqual(expected);
  });
});
