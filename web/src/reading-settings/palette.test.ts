import { afterEach, describe, expect, it, test } from "vitest";
import type { HighlightEntry } from "../native/types";
import { buildToken, cssColor, filterHighlights, palette, resolve, savePreset, subscribePalette } from "./palette";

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
