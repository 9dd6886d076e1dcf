// The daily reading page's sections in the real shell, the bridge stubbed: a section with nothing
// to show in this build has no tab, and Home's "Today's devotional" always leads to today's
// reflection, whatever section and date the kept page was left at.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../../test/mountApp";
import { dailyTabs } from "./DailyScreen";
import { reflectionFor } from "./daily";

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
});

const tabNames = () => [...app.container.querySelectorAll("[role=tablist][aria-label='Daily reading sections'] [role=tab]")].map((tab) => tab.textContent);
const selectedTab = () => app.container.querySelector("[aria-label='Daily reading sections'] [role=tab][aria-selected=true]")?.textContent;
const tab = (name: string) => [...app.container.querySelectorAll<HTMLElement>("[aria-label='Daily reading sections'] [role=tab]")].find((element) => element.textContent === name);

describe("the daily reading page's sections", () => {
  it.each([
    ["neither the article library nor devotion links", false, [], ["Reflection", "Prayers"]],
    ["the article library", true, [], ["Reflection", "Devotions", "Prayers"]],
    ["devotion links", false, [{ title: "Daily light", publisher: "A publisher", url: "https://devotions.example.org/" }], ["Reflection", "Devotions", "Prayers"]],
  ])("with %s", (_name, corvane, links, expected) => {
    expect(dailyTabs(corvane, links)).toEqual(expected);
  });

  it("shows no empty Devotions tab in this build, and Home's devotional leads back to today's reflection", async () => {
    app = await mountApp("#/home/daily", {});
    await vi.waitFor(() => expect(tabNames()).toEqual(["Reflection", "Prayers"]));
    await app.press(tab("Prayers"));
    expect(selectedTab()).toBe("Prayers");
    // An earlier date picked on the kept page.
    const field = app.container.querySelector<HTMLInputElement>("input[type=date]")!;
    const today = field.value;
    await app.type(field, "2000-01-01");
    expect(field.value).toBe("2000-01-01");

    await app.press(app.container.querySelector("nav a[href='#/home']"));
    await app.press(app.button("Today’s devotional"));
    expect(app.container.querySelector("[data-page]")?.getAttribute("data-page")).toBe("Daily");
    expect(selectedTab()).toBe("Reflection");
    expect(app.container.querySelector<HTMLInputElement>("[data-page-screen=Daily] input[type=date]")?.value).toBe(today);
    expect(app.container.querySelector("[data-page-screen=Daily] article h3")?.textContent).toBe(reflectionFor(today).title);
  });
});
