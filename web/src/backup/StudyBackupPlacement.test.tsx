// Where the study backup controls sit outside Settings: a bar with its caption on Plans and
// Bookmarks, the two buttons in the page header on Notes and Sermons (only for the page shown).
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
});

const buttonTexts = (scope: Element | null) => [...(scope?.querySelectorAll("button") ?? [])].map((b) => b.textContent?.trim());

describe("the study backup controls on the pages", () => {
  it.each(["#/plans", "#/bookmarks", "#/home/daily"])("are a captioned bar on %s", async (hash) => {
    app = await mountApp(hash, {});
    const bar = document.querySelector('[data-study-backup="bar"]');
    expect(bar?.textContent).toContain("Personal study, reading progress and settings");
    expect(buttonTexts(bar)).toEqual(["Back up study", "Restore study"]);
    expect(bar?.querySelector('input[aria-label="Choose study backup"]')).not.toBeNull();
  });

  it("sit in the page header on Notes, and move to Sermons' header when that page is shown", async () => {
    app = await mountApp("#/notes", {});
    const header = () => document.querySelector("[data-page-actions]");
    expect(buttonTexts(header())).toEqual(["Back up study", "Restore study"]);
    window.location.hash = "#/notes/sermons";
    await app.settle();
    expect(buttonTexts(header())).toEqual(["Back up study", "Restore study"]);
    expect(document.querySelectorAll('input[aria-label="Choose study backup"]')).toHaveLength(1);
  });
});
