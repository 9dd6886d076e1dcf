// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { contentCatalogStore } from "../native/contentCatalog";
import { validateAppPreferences } from "../preferences/appPreferences";
import { amharic } from "../preferences/dictionary/amharic";
import { translate } from "../preferences/i18n";
import { languageChoices, searchSettings, settingRows, settingsCategories, settingsSection, shownRows, startPageChoices } from "./settingsSections";

const english = (text: string) => text;
const inAmharic = (text: string) => translate(text, "am");
const titles = (query: string, native = true, t = english) => searchSettings(query, shownRows(native), t).map((row) => row.title);

describe("the settings screen's sections", () => {
  it.each([
    ["a section that is its own category", "Reading", "Reading"],
    ["a sub-tab of a category", "Advanced", "Advanced"],
    ["the former name of the privacy section", "Account & sync", "Privacy & data"],
    ["a section of a subsystem not in this version", "Downloads", "Appearance"],
    ["no section", undefined, "Appearance"],
    ["another case", "reading", "Appearance"],
  ])("%s", (_, asked, opened) => {
    expect(settingsSection(asked)).toBe(opened);
  });

  it("offers only values the preferences keep, and a value outside them falls back to the default", () => {
    for (const choice of languageChoices) expect(validateAppPreferences({ uiLanguage: choice.value }).uiLanguage).toBe(choice.value);
    for (const page of startPageChoices) expect(validateAppPreferences({ startPage: page }).startPage).toBe(page);
    expect(validateAppPreferences({ uiLanguage: "fr" }).uiLanguage).toBe("en");
    expect(validateAppPreferences({ startPage: "Settings" }).startPage).toBe("Home");
  });

  it("has every row in a shown section, and an Amharic text for every category, section, title and description", () => {
    const sections = settingsCategories.flatMap((category) => category.sections as readonly string[]);
    expect(settingRows.filter((row) => !sections.includes(row.section))).toEqual([]);
    const texts = [...settingsCategories.map((category) => category.name), ...sections, ...settingRows.flatMap((row) => [row.title, row.description ?? row.title])];
    expect(texts.filter((text) => !(text in amharic))).toEqual([]);
  });
});

describe("searching the settings", () => {
  it.each([
    [
      "a word in any case finds the audio rows and the audio shortcuts, titles starting with it first",
      "AUDIO",
      [
        "Audio play / pause",
        "Audio seek",
        "Audio seek 15 seconds",
        "Audio mute",
        "Player layout",
        "Automatic next chapter",
        "Bible recording",
        "Playback speed",
        "Starting volume",
        "Play when opened",
        "Follow audio verses",
        "Your offline media",
      ],
    ],
    ["a shortcut's keys", "ctrl", ["Search study & commands", "Find in the reading pane", "Toggle sidebar"]],
    ["every word must occur", "font amharic", ["Amharic font"]],
    ["a word from a description", "jesus", ["Words of Jesus in red"]],
    ["a theme label is a keyword of the theme gallery", "zen", ["Reading theme"]],
    ["accents and case are ignored", "SYNCHRONIZE scrólling", ["Synchronize scrolling"]],
    ["the Amharic word for Amharic finds the interface language", "አማርኛ", ["Interface language"]],
    ["a choice's label finds its row", "justified", ["Text alignment"]],
    ["a section's shown name finds its rows", "reminders", ["Daily reading reminder", "Reminder time"]],
    ["a row's button", "import usx", ["Browse Bibles"]],
    ["a word of a switch's longer description", "publisher footnotes", ["Footnotes & cross-references"]],
    ["the reminder's longer description", "gentle", ["Daily reading reminder"]],
    ["a group's name finds its rows", "your workspaces", ["Compare, write & teach", "Your study library"]],
    ["a word of the licence row", "licences", ["Open-source licences"]],
    ["a word that occurs nowhere", "zzqx", []],
    ["white space alone", "   ", []],
  ])("%s", (_, query, expected) => {
    expect(titles(query)).toEqual(expected);
  });

  it("leads with rows whose title starts with the query, then keeps the index order", () => {
    const found = titles("reading");
    const leading = found.filter((title) => title.toLowerCase().startsWith("reading"));
    expect(found.slice(0, leading.length)).toEqual(leading);
    expect(found).toContain("Reader mode");
    expect(found.indexOf("Remember reading history")).toBeGreaterThan(found.indexOf("Reading font"));
  });

  it("finds rows by their Amharic titles and sections, and only rows this surface shows", () => {
    // The title match leads; the clear row matches by its translated description and button.
    expect(titles("የንባብ ታሪክን", true, inAmharic)).toEqual(["Remember reading history", "Clear recent reading"]);
    expect(titles("የንባብ ታሪክን", false, inAmharic)).toEqual(["Remember reading history"]);
    expect(titles("version", true)).toContain("App updates");
    expect(titles("version", false)).not.toContain("App updates");
    expect(titles("version", false)).toContain("App version");
  });

  it("finds the Bible recording only where the build has recordings to choose, as the section shows it", () => {
    expect(titles("recording")).toContain("Bible recording");
    const none = vi.spyOn(contentCatalogStore, "audioEditions").mockReturnValue([]);
    try {
      expect(titles("recording")).not.toContain("Bible recording");
    } finally {
      none.mockRestore();
    }
  });

  it("leaves the player layout out of the phone build", () => {
    expect(searchSettings("layout", shownRows(true), english).map((row) => row.title)).toContain("Player layout");
    expect(searchSettings("layout", shownRows(true, true), english).map((row) => row.title)).not.toContain("Player layout");
  });
});
