// @vitest-environment node
import { expect, test } from "vitest";
import { passageReference, verseLabelList } from "./verseLabels";

test.each([
  [["3", "4", "5", "7"], "3–5, 7"],
  [["16"], "16"],
  [["16", "17"], "16–17"],
  [["5", "4", "3"], "5, 4, 3"],
  [["1", "2", "2a", "3"], "1–2, 2a, 3"],
  [["16-18", "19"], "16-18, 19"],
  [[], ""],
])("%j → %s", (labels, expected) => {
  expect(verseLabelList(labels)).toBe(expected);
});

test("a passage reference", () => {
  expect(passageReference("Genesis", 1, ["3", "4", "5", "7"])).toBe("Genesis 1:3–5, 7");
});
