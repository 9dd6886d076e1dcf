import { describe, expect, it } from "vitest";
import { validateAppPreferences } from "../preferences/appPreferences";
import { languageChoices, settingsSection, startPageChoices } from "./settingsSections";

describe("the settings screen's choices", () => {
  it.each([
    ["a known section", "Reading", "Reading"],
    ["the start page section", "Start page", "Start page"],
    ["a section of a subsystem not in this version", "Downloads", "Appearance"],
    ["no section", undefined, "Appearance"],
    ["another case", "reading", "Appearance"],
  ])("%s opens %s", (_, asked, opened) => {
    expect(settingsSection(asked)).toBe(opened);
  });

  it("offers only values the preferences keep, and a value outside them falls back to the default", () => {
    for (const choice of languageChoices) expect(validateAppPreferences({ uiLanguage: choice.value }).uiLanguage).toBe(choice.value);
    for (const page of startPageChoices) expect(validateAppPreferences({ startPage: page }).startPage).toBe(page);
    expect(validateAppPreferences({ uiLanguage: "fr" }).uiLanguage).toBe("en");
    expect(validateAppPreferences({ startPage: "Settings" }).startPage).toBe("Home");
  });
});
