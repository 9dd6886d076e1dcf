// @vitest-environment node
import { describe, expect, it } from "vitest";
import { defaultReadingPreferences, normalizeReadingPreferences } from "./readingPreferences";

describe("normalizeReadingPreferences", () => {
  it.each([
    [{ fontSize: 40 }, { fontSize: 36 }],
    [{ fontSize: 17.6 }, { fontSize: 18 }],
    [{ fontSize: "20" }, { fontSize: 20 }],
    [{ lineHeight: 2.44 }, { lineHeight: 2.4 }],
    [{ lineHeight: 3 }, { lineHeight: 2.4 }],
    [{ paragraphSpacing: 0.1 }, { paragraphSpacing: 0.3 }],
    [{ width: "huge" }, { width: "comfortable" }],
    [{ alignment: "center" }, { alignment: "start" }],
    [{ mode: "study" }, { mode: "study" }],
    [{ font: "comic" }, { font: "serif" }],
    [{ amharicFont: "abyssinica-sil" }, { amharicFont: "abyssinica-sil" }],
    [{ verseNumbers: 0 }, { verseNumbers: true }],
  ])("%o reads as %o", (input, expected) => {
    expect(normalizeReadingPreferences(input)).toMatchObject(expected);
  });

  it("gives the defaults for a stored value that is not an object", () => {
    expect(normalizeReadingPreferences("[]")).toEqual(defaultReadingPreferences);
    expect(normalizeReadingPreferences(null)).toEqual(defaultReadingPreferences);
  });
});
