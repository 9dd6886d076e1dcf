// @vitest-environment node
import { describe, expect, test } from "vitest";
import { adjacentChapter, currentVerse, formatTime, labelHoldsVerse, resumeTime, savedPosition, sleepDeadline, startPosition } from "./playerLogic";

const timings = [
  { verse: "1", start: 0, end: 3.443 },
  { verse: "2", start: 3.443, end: 12.492 },
  { verse: "3", start: 14, end: 19.438 },
];

describe("the verse being read", () => {
  test.each([
    [-1, null],
    [0, "1"],
    [3.442, "1"],
    [3.443, "2"],
    [13, "2"], // in the gap before verse 3: the last begun verse while a later one exists
    [19.437, "3"],
    [19.438, null],
  ])("at %s s it is %s", (time, verse) => {
    expect(currentVerse(timings, time)).toBe(verse);
  });
  test("no timings, no verse", () => expect(currentVerse([], 5)).toBeNull());
});

describe("starting and saving positions", () => {
  test.each([
    [{ startVerse: "2-3" }, 3.443],
    [{ startVerse: "16" }, 0],
    [{ startAtBeginning: true }, 0],
    [{}, 7.25],
  ])("start %o", (options, expected) => expect(startPosition(7.25, timings, options)).toBe(expected));
  test("a saved position past the end resumes half a second before it", () => expect(resumeTime(3000, 2000)).toBe(1999.5));
  test.each([
    [90_000, 86_400],
    [-2, 0],
    [Number.NaN, 0],
    [12.5, 12.5],
  ])("%s s is saved as %s", (time, saved) => expect(savedPosition(time)).toBe(saved));
});

describe("chapter stepping", () => {
  test.each([
    ["JHN", 3, 1, { bookCode: "JHN", chapter: 4 }],
    ["MAL", 4, 1, { bookCode: "MAT", chapter: 1 }],
    ["MAT", 1, -1, { bookCode: "MAL", chapter: 4 }],
    ["GEN", 1, -1, null],
    ["REV", 22, 1, null],
    ["TOB", 1, 1, null],
  ] as const)("%s %s by %s", (book, chapter, step, expected) => expect(adjacentChapter(book, chapter, step)).toEqual(expected));
});

test("sleep deadlines, times and verse labels", () => {
  expect(sleepDeadline("15", 1000)).toBe(1000 + 15 * 60_000);
  expect(sleepDeadline("chapter", 1000)).toBeNull();
  expect(formatTime(65.9)).toBe("1:05");
  expect(formatTime(3725)).toBe("1:02:05");
  expect(labelHoldsVerse("16-18", "17")).toBe(true);
  expect(labelHoldsVerse("16\u201318", "19")).toBe(false);
  expect(labelHoldsVerse("2", "2")).toBe(true);
});
