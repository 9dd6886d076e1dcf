// @vitest-environment node
import { describe, expect, it } from "vitest";
import { validateLastActivity } from "./lastActivity";

const passage = { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16"] };

describe("validateLastActivity", () => {
  it.each([
    ["a reading activity", { kind: "reading", name: "John 3", at: 5, passage }, true],
    ["reading without a passage", { kind: "reading", name: "John 3", at: 5 }, false],
    ["a negative time", { kind: "reading", name: "John 3", at: -1, passage }, false],
    ["chapter 201", { kind: "reading", name: "John", at: 5, passage: { ...passage, chapter: 201 } }, false],
    ["audio without a passage", { kind: "audio", name: "John 3", at: 5, passage: null, sourceId: "bsb-tarvell-JHN-3", seconds: 12 }, true],
    ["audio past a day", { kind: "audio", name: "John 3", at: 5, sourceId: "x", seconds: 86_401 }, false],
    ["audio with a bad source id", { kind: "audio", name: "John 3", at: 5, sourceId: "a b", seconds: 1 }, false],
    ["another kind", { kind: "video", name: "x", at: 1 }, false],
  ])("%s is valid: %s", (_name, value, valid) => {
    expect(validateLastActivity(value) !== null).toBe(valid);
  });

  it("keeps completed only when it is exactly true", () => {
    const audio = { kind: "audio", name: "a", at: 1, sourceId: "x", seconds: 1 };
    expect(validateLastActivity({ ...audio, completed: "true" })).toMatchObject({ completed: false });
    expect(validateLastActivity({ ...audio, completed: true })).toMatchObject({ completed: true });
  });
});
