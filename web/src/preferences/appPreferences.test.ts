import { afterEach, describe, expect, it } from "vitest";
import { defaultAppPreferences, defaultTranslation, loadAppPreferences, saveAppPreferences, validateAppPreferences } from "./appPreferences";

afterEach(() => localStorage.clear());

describe("validateAppPreferences", () => {
  it.each([
    ["playbackRate 1.1 loads as 1", { playbackRate: 1.1 }, { playbackRate: 1 }],
    ["playbackRate 1.25 is kept", { playbackRate: 1.25 }, { playbackRate: 1.25 }],
    ["volume 4 loads as 1", { volume: 4 }, { volume: 1 }],
    ["a negative volume loads as 0", { volume: -2 }, { volume: 0 }],
    ["a non-finite volume keeps 0.8", { volume: Number.NaN }, { volume: 0.8 }],
    ["a one-digit reminder hour keeps 08:00", { reminderTime: "8:30" }, { reminderTime: "08:00" }],
    ["23:59 is a reminder time", { reminderTime: "23:59" }, { reminderTime: "23:59" }],
    ["24:00 is not", { reminderTime: "24:00" }, { reminderTime: "08:00" }],
    ["only am is taken as a language", { uiLanguage: "fr" }, { uiLanguage: "en" }],
    ["Amharic", { uiLanguage: "am" }, { uiLanguage: "am" }],
    ["a string is no boolean", { setupComplete: "true" }, { setupComplete: false }],
    ["an unknown start page", { startPage: "Notes" }, { startPage: "Home" }],
    ["start page Plans", { startPage: "Plans" }, { startPage: "Plans" }],
    ["defaultBible null", { defaultBible: null }, { defaultBible: null }],
    ["a defaultBible over 120 characters", { defaultBible: "x".repeat(121) }, { defaultBible: "en/BSB" }],
    ["an unknown audio edition", { audioEdition: "bsb-nobody" }, { audioEdition: "" }],
    ["a built-in audio edition", { audioEdition: "kjv-elwyth" }, { audioEdition: "kjv-elwyth" }],
    ["dateLocale system stays the default", { dateLocale: "fr" }, { dateLocale: "system" }],
    ["videoLanguage all", { videoLanguage: "all" }, { videoLanguage: "all" }],
  ])("%s", (_name, input, expected) => {
    expect(validateAppPreferences(input)).toMatchObject(expected);
  });

  it("drops a commentary map with one invalid entry whole", () => {
    const sha = "a".repeat(64);
    expect(validateAppPreferences({ commentaryByBible: { "en/KJV": "all", "en/WEB": sha } }).commentaryByBible).toEqual({ "en/KJV": "all", "en/WEB": sha });
    expect(validateAppPreferences({ commentaryByBible: { "en/KJV": "all", WEB: sha } }).commentaryByBible).toEqual({});
    expect(validateAppPreferences({ commentaryByBible: { "en/KJV": "A".repeat(64) } }).commentaryByBible).toEqual({});
    expect(validateAppPreferences({ commentaryByBible: ["all"] }).commentaryByBible).toEqual({});
  });

  it("gives every field its default for a value that is not an object", () => {
    expect(validateAppPreferences([1, 2])).toEqual(defaultAppPreferences);
  });
});

describe("loading and saving", () => {
  it.each([
    ["1.5", 1.5],
    ["2.2", 1],
    ["0", 1],
    ["fast", 1],
  ])("with no record, a legacy playback speed %s loads as %s", (stored, rate) => {
    localStorage.setItem("eluvora-playback-speed", stored);
    expect(loadAppPreferences().playbackRate).toBe(rate);
  });

  it("takes the legacy audio edition when the record is absent, and ignores the legacy keys otherwise", () => {
    localStorage.setItem("eluvora-audio-edition", "bsb-quillam");
    expect(loadAppPreferences().audioEdition).toBe("bsb-quillam");
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ uiLanguage: "am" }));
    expect(loadAppPreferences()).toMatchObject({ uiLanguage: "am", audioEdition: "" });
  });

  it("falls back to the defaults for unreadable JSON", () => {
    localStorage.setItem("eluvora-app-preferences", "{not json");
    expect(loadAppPreferences()).toEqual(defaultAppPreferences);
  });

  it("writes the record and its two companion keys", () => {
    expect(saveAppPreferences({ ...defaultAppPreferences, playbackRate: 1.5, audioEdition: "kjv-elwyth" })).toBe(true);
    expect(localStorage.getItem("eluvora-playback-speed")).toBe("1.5");
    expect(localStorage.getItem("eluvora-audio-edition")).toBe("kjv-elwyth");
    expect(JSON.parse(localStorage.getItem("eluvora-app-preferences")!).playbackRate).toBe(1.5);
  });
});

describe("default Bible", () => {
  const translations = [
    { id: 1, language: "am", abbreviation: "AMH" },
    { id: 2, language: "en", abbreviation: "KJV" },
    { id: 3, language: "en", abbreviation: "WEB" },
  ];
  it.each([
    [{ defaultBible: "EN/web", bibleLanguage: "en" as const }, 3],
    [{ defaultBible: "en/BSB", bibleLanguage: "en" as const }, 2],
    [{ defaultBible: null, bibleLanguage: "am" as const }, 1],
    [{ defaultBible: null, bibleLanguage: "any" as const }, 1],
  ])("%o chooses translation %i", (preferences, id) => {
    expect(defaultTranslation(translations, preferences)?.id).toBe(id);
  });
});
