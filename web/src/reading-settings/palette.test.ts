import { afterEach, describe, expect, it, test } from "vitest";
import type { HighlightEntry } from "../native/types";
import { buildToken, cssColor, filterHighlights, highlightTextLengths, palette, prepareHighlightSearch, resolve, savePreset, subscribePalette } from "./palette";

afterEach(() => localStorage.clear());

describe("highlight colour tokens", () => {
  test.each([
    ["yellow", "#fffe007a"],
    ["pink", "#ff95ef7a"],
    ["custom:a1b2c3:100:Hope", "#a1b2c3ff"],
    ["custom:a1b2c3:1:Hope", "#a1b2c303"],
    ["custom:a1b2c3:0:Hope", null],
    ["custom:a1b2c3:101:Hope", null],
    ["custom:a1b2c3:050:Hope", null],
    ["custom:A1B2C3:50:Hope", null],
    ["custom:a1b2c3:50:", null],
    ["custom:a1b2c3:50:   ", null],
    ["custom:a1b2c3:50:bad\u0007name", null],
    [`custom:a1b2c3:50:${"é".repeat(120)}`, "#a1b2c380"],
    [`custom:a1b2c3:50:${"é".repeat(121)}`, null],
    ["purple", null],
    ["", null],
  ])("%s draws as %s", (token, expected) => {
    expect(cssColor(token)).toBe(expected);
  });

  test("a custom token reads back its parts", () => {
    const token = buildToken("  Grace ", "#A7E29C", 60);
    expect(token).toBe("custom:a7e29c:60:Grace");
    expect(resolve(token)).toEqual({ value: token, name: "Grace", hex: "#a7e29c", opacity: 60 });
  });
});

describe("presets", () => {
  test("a preset with an existing name replaces it and moves to the front; bad items are skipped", () => {
    localStorage.setItem("eluvora-highlight-palette", JSON.stringify(["custom:111111:50:Old", 7, "custom:BAD:1:x", "custom:222222:50:Other"]));
    savePreset("custom:333333:40:Old");
    expect(palette().slice(5).map((entry) => entry.value)).toEqual(["custom:333333:40:Old", "custom:222222:50:Other"]);
    expect(palette().slice(0, 5).map((entry) => entry.value)).toEqual(["yellow", "green", "blue", "orange", "pink"]);
  });

  test("unreadable storage gives the built-in colours; non-custom tokens are refused", () => {
    localStorage.setItem("eluvora-highlight-palette", "{not json");
    expect(palette()).toHaveLength(5);
    expect(() => savePreset("yellow")).toThrow();
  });

  test("subscribers hear this window's change and another window's storage event", () => {
    let heard = 0;
    const stop = subscribePalette(() => (heard += 1));
    savePreset("custom:444444:30:Mine");
    window.dispatchEvent(new StorageEvent("storage", { key: "eluvora-highlight-palette" }));
    window.dispatchEvent(new StorageEvent("storage", { key: "unrelated" }));
    stop();
    savePreset("custom:555555:30:Later");
    expect(heard).toBe(2);
  });
});

describe("the highlights page's filter", () => {
  const entry = (text: string, color: string, translationId = 1): HighlightEntry => ({
    translationId, bookCode: "JHN", chapter: 3, bookName: "John", abbreviation: "WEB", language: "en", direction: "ltr", verse: "16", text, color,
  });
  const list = [entry("For God so loved the world", "yellow"), entry("The ﬁrst ﬂock", "green"), entry("Amharic ፩", "pink", 2)];
  it.each([
    ["", "all", null, [0, 1, 2]],
    ["god world", "all", null, [0]],
    ["ＪＯＨＮ 3:16 loved", "all", null, [0]],
    ["first flock", "all", null, [1]],
    ["green", "all", null, [1]],
    ["john", "pink", null, [2]],
    ["", "all", 2, [2]],
    ["god", "green", null, []],
  ] as const)("%j in colour %s and Bible %s", (query, color, bible, wanted) => {
    expect(filterHighlights(list, query, color, bible)).toEqual(wanted.map((index) => list[index]));
  });
});

describe("the highlights filter over a large list", () => {
  // The filter as the page defines it, entry by entry: the index must answer exactly this.
  const plain = (list: readonly HighlightEntry[], query: string) => {
    const fold = (text: string) => text.normalize("NFKC").toLowerCase();
    const words = fold(query).split(/\s+/).filter(Boolean);
    return list.filter((entry) => {
      const text = fold(`${entry.bookName} ${entry.bookCode} ${entry.chapter}:${entry.verse} ${entry.text} ${entry.abbreviation} ${entry.language} ${resolve(entry.color)?.name ?? ""}`);
      return words.every((word) => text.includes(word));
    });
  };
  const colors = ["yellow", "green", "blue", "custom:ff0000:40:Important", "Purple"];
  const big = Array.from({ length: 5003 }, (_, index): HighlightEntry => ({
    translationId: 1 + (index % 3), bookCode: index % 2 ? "PSA" : "JHN", chapter: 1 + (index % 150), bookName: index % 2 ? "Psalms" : "John", abbreviation: index % 3 ? "KJV" : "WEB",
    language: index % 7 ? "en" : "am", direction: "ltr", verse: String(1 + Math.floor(index / 150)), text: index % 11 ? `Saved verse number ${index} of the list` : `ፍቅር ${index} ﬁrst`, color: colors[index % colors.length],
  }));

  test("typing forward, back and across slices answers what comparing every entry answers, in list order", () => {
    // Each step narrows, widens, or changes the words: the index's narrowing of the last answer
    // must never keep an entry that the new words do not hold, nor lose one.
    for (const query of ["p", "ps", "psalms", "psalms 1", "psalms 1:1", "psalms 1:1 kjv", "psalms 1:", "1:1 psalms", "verse 4999", "verse 49", "number 2000 ", "first", "ፍቅር 10", "important", "purple", "the list",
      // A frequent longest word with a rare one beside it, missing from the entries in between.
      "saved 4999", "saved 4998 kjv", "psalms 3000", "verse 17 list", "number 123 am", ""]) {
      const wanted = plain(big, query);
      expect(filterHighlights(big, query, "all", null), query).toEqual(wanted);
      const narrowed = filterHighlights(big, query, "yellow", 2);
      expect(narrowed, query).toEqual(wanted.filter((entry) => entry.color === "yellow" && entry.translationId === 2));
      // The rows' height estimates read the answer's text lengths.
      if (query.trim()) expect([...(highlightTextLengths(narrowed) ?? [])], query).toEqual(narrowed.map((entry) => entry.text.length));
    }
    expect([...(highlightTextLengths(big) ?? [])]).toEqual(big.map((entry) => entry.text.length));
  });

  test("a changed list is searched as it now is, and a list being prepared answers in full", async () => {
    const stop = prepareHighlightSearch(big);
    // Asked before the index is made: the first search makes the rest itself.
    expect(filterHighlights(big, "number 5002", "all", null)).toEqual([big[5002]]);
    stop();
    const changed = [{ ...big[10], text: "Saved verse number 5002 again" }, ...big.slice(0, 10), ...big.slice(11)];
    expect(filterHighlights(changed, "number 5002", "all", null)).toEqual([changed[0], big[5002]]);
    expect(filterHighlights(big, "number 5002", "all", null)).toEqual([big[5002]]);
  });
});
