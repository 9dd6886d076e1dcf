// Home, reading plans, bookmarks and verse cards end to end in the real window: Home offers the
// last chapter read and opens it; a 7-day plan is created, today's reading marked and Home's plan
// card follows; a bookmark made from the verse menu opens from Bookmarks; a verse card saved from
// the verse menu lands in Downloads as a PNG 1080 pixels wide (`file`, `identify`).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { setValue, startApp } from "./harness.mjs";
import { verseMenu } from "./verseMenu.mjs";

const verse16 = "[data-chapter-text] [data-verse='16']";

const text = (app, css) => app.run("main", "return document.querySelector(arguments[0])?.textContent ?? null", css);
const exists = (app, css) => app.run("main", "return !!document.querySelector(arguments[0])", css);
const clickButton = (app, label, scope = "body") => app.click("main", { css: `${scope} button, ${scope} [role=menuitem]`, text: label });
const size = (app, width, height) => app.webdriver("POST", "/window/rect", { width, height });
const pressKey = (app, key) => app.webdriver("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }] });
const escape = "\uE00C";
/** Screenshots of the window at 800×600 and at 1280×900, back at 800×600 after. */
async function bothSizes(app, name) {
  await app.screenshot(`${name}-800`);
  await size(app, 1280, 900);
  await app.screenshot(`${name}-1280`);
  await size(app, 800, 600);
}
const pad = (n) => String(n).padStart(2, "0");
const localDate = (time) => {
  const d = new Date(time);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};
describe("Home, plans, bookmarks and verse cards in the real window", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    const library = await app.invoke("main", "get_library");
    assert.equal(library.ok, true, library.error);
    const kjv = library.value.translations.find((translation) => translation.abbreviation === "KJV");
    const saved = await app.invoke("main", "save_reading_position", { position: { translationId: kjv.id, bookCode: "JHN", chapter: 3 }, recordHistory: true });
    assert.equal(saved.ok, true, saved.error);
    // A fresh page reads the library again, as the next start would.
    await app.run("main", "window.location.hash = '#/home'; window.location.reload()");
  });
  after(async () => app && (await app.stop()));

  test("Home shows the last passage read and opens it", async () => {
    await app.waitFor(async () => (await text(app, "[data-home-reading] h3")) === "John 3", { timeout: 30000, message: "Home's reading card" });
    await app.screenshot("home-start");
    // "Customize" opens the Home section of the settings, whose switches change Home at once.
    await app.waitFor(async () => (await text(app, "#home-recent-title")) === "Recently opened", { message: "Home's recent card" });
    await clickButton(app, "Customize");
    await app.waitFor(async () => await exists(app, "[data-settings-section='Home screen']"), { message: "the Home settings" });
    await app.click("main", "[role=switch][aria-label='Recently opened passages']");
    await app.waitFor(async () => !(await exists(app, "#home-recent-title")), { message: "the recent card hidden" });
    await app.click("main", "[role=switch][aria-label='Recently opened passages']");
    await app.waitFor(async () => await exists(app, "#home-recent-title"), { message: "the recent card shown again" });
    await pressKey(app, escape);
    await app.waitFor(async () => !(await exists(app, "[data-settings-section]")), { message: "the settings closed" });
    await clickButton(app, "Continue reading", "[data-home-reading]");
    await app.waitFor(async () => await exists(app, verse16), { timeout: 30000, message: "the reader at John 3" });
    assert.equal(await app.run("main", "return window.location.hash"), "#/bible");
  });

  test("a 7-day plan: today's reading marked read updates Home's plan card", async () => {
    await app.run("main", "window.location.hash = '#/plans'");
    await app.waitFor(async () => (await text(app, "#plans-title")) === "Reading plans", { message: "the plans page" });
    await app.screenshot("plans-empty");
    await clickButton(app, "New plan");
    await app.waitFor(async () => await exists(app, "[role=dialog]"), { message: "the new plan dialog" });
    await setValue(app, "[role=dialog] select:not([aria-label])", "JHN");
    await setValue(app, "[role=dialog] input[type=number]", "3");
    await app.waitFor(async () => (await text(app, "[role=dialog]"))?.includes("21 chapters · 7 days"), { message: "the plan summary" });
    await app.screenshot("plans-new-dialog");
    await clickButton(app, "Start plan", "[role=dialog]");
    await app.waitFor(async () => !(await exists(app, "[role=dialog]")), { message: "the dialog to close" });
    assert.equal(await app.run("main", "return document.querySelectorAll('[data-plan-day]').length"), 7);
    await bothSizes(app, "plans-detail");

    await app.run("main", "window.location.hash = '#/home'");
    await app.waitFor(async () => (await text(app, "[data-home-plan]"))?.includes("Day 1 · John 1 · John 2 · John 3"), { message: "Home's plan card with day 1" });
    await app.screenshot("home-plan-due");

    await app.run("main", "window.location.hash = '#/plans'");
    for (let i = 0; i < 3; i += 1) {
      await app.waitFor(async () => app.run("main", "return document.querySelectorAll(\"[data-plan-day='1'] input:checked\").length === arguments[0] && !document.querySelector(\"[data-plan-day='1'] input:disabled\")", i), { message: `passage ${i} marked` });
      await app.click("main", { xpath: `(//*[@data-plan-day='1']//input[@type='checkbox'])[${i + 1}]` });
    }
    await app.waitFor(async () => (await text(app, "[data-page-screen='Plans'] article"))?.includes("You’ve completed all readings due today."), { message: "today's reading complete" });
    const stored = await app.invoke("main", "get_personal_library");
    assert.deepEqual(stored.value.plans[0].days[0].completed.map((time) => typeof time), ["number", "number", "number"]);

    await app.run("main", "window.location.hash = '#/home'");
    await app.waitFor(async () => (await text(app, "#home-plans-title")) === "Your daily reading", { message: "Home's plan card" });
    await app.waitFor(async () => (await text(app, "[role=region][aria-labelledby=home-plans-title]"))?.includes("Your daily readings are up to date"), { message: "Home's plan card up to date" });
    assert.equal(await exists(app, "[data-home-plan]"), false);
    await app.screenshot("home-plan-done");
  });

  test("a bookmark from the verse menu opens from Bookmarks", async () => {
    await app.run("main", "window.location.hash = '#/bible'");
    await verseMenu(app, "Bookmark passage");
    // The bookmark dialog names the passage first.
    await app.waitFor(async () => (await text(app, "#bookmark-dialog-title")) === "Save passage bookmark", { message: "the bookmark dialog" });
    await app.click("main", { xpath: "//*[@role='dialog']//button[normalize-space()='Save bookmark']" });
    await app.waitFor(async () => (await app.invoke("main", "get_personal_library")).value.bookmarks.length === 1, { message: "the saved bookmark" });
    // Neither the dialog nor the menu that opened it stays behind.
    await app.waitFor(async () => !(await exists(app, "[role=dialog], [data-verse-menu]")), { message: "nothing left open" });
    await app.run("main", "window.location.hash = '#/bookmarks'");
    await app.waitFor(async () => (await text(app, "[data-bookmark]"))?.includes("John 3:16 · KJV"), { message: "the bookmark listed" });
    await bothSizes(app, "bookmarks");
    await app.run("main", "window.location.hash = '#/history'");
    await app.run("main", "window.location.hash = '#/bookmarks'");
    await app.waitFor(async () => await exists(app, "[data-bookmark]"), { message: "the bookmark listed again" });
    await app.click("main", "[data-bookmark]");
    await app.waitFor(async () => (await app.run("main", "return window.location.hash")) === "#/bible" && (await exists(app, verse16)), { timeout: 30000, message: "the reader at the bookmark" });
  });

  // The verse menu opens where the pointer really is: one opened under a pointer left on the last
  // press's spot hovered its "Highlight" item there, whose submenu turned off the other items.
  test("the verse menu of a verse in the middle of a small window reaches its last item", async () => {
    await size(app, 800, 600);
    await verseMenu(app, "Reading settings");
    await app.waitFor(async () => await exists(app, "[data-reading-settings]"), { message: "the reading settings" });
    await pressKey(app, escape);
    await app.waitFor(async () => !(await exists(app, "[data-reading-settings]")), { message: "the reading settings closed" });
  });

  test("a verse card is saved into Downloads as a PNG 1080 pixels wide", async () => {
    await verseMenu(app, "Share verses");
    await app.waitFor(async () => app.run("main", "return (document.querySelector('[data-verse-card]')?.width ?? 0) === 1080"), { message: "the card drawn" });
    await app.screenshot("verse-card");
    await app.click("main", { xpath: "//*[@role='dialog']//label[starts-with(normalize-space(), 'Portrait')]//input" });
    await clickButton(app, "Save image", "[role=dialog]");
    const downloads = join(app.home, "Downloads");
    const name = await app.waitFor(async () => readdirSync(downloads).find((file) => file.endsWith(".png")) ?? null, { message: "the card in Downloads" });
    assert.equal(name, "eluvora-JHN-3-16.png");
    const path = join(downloads, name);
    assert.match(execFileSync("file", ["-b", path], { encoding: "utf8" }), /^PNG image data, 1080 x 1350,/);
    assert.equal(execFileSync("identify", ["-format", "%w %h", path], { encoding: "utf8" }), "1080 1350");
    await app.screenshot("verse-card-portrait");
  });
  test("in Amharic, Home, the plans page and the bookmarks speak Amharic; a long plan opens at the top of today's fortnight", async () => {
    // Forty days begun 37 days ago, read up to day 37: today's reading is day 38.
    const library = await app.invoke("main", "get_library");
    const kjv = library.value.translations.find((translation) => translation.abbreviation === "KJV");
    const chapter = (n) => ({ abbreviation: "KJV", language: kjv.language, bookCode: "GEN", bookName: "Genesis", chapter: n, verses: [] });
    const days = Array.from({ length: 40 }, (_, i) => ({ passages: [chapter(i + 1)], completed: [i < 37 ? Date.now() : null] }));
    const item = { id: "5f0c3c5e-2d6f-4a53-9a55-0d1b2c3d4e5f", title: "Forty days", startDate: localDate(Date.now() - 37 * 86_400_000), days, archived: false };
    const saved = await app.invoke("main", "save_personal_item", { entry: { kind: "plan", item } });
    assert.equal(saved.ok, true, saved.error);
    await app.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, uiLanguage: "am" })); window.location.hash = "#/home"; window.location.reload();`);
    await app.waitFor(async () => ["እንደምን አደሩ።", "እንደምን ዋሉ።", "እንደምን አመሹ።"].includes(await text(app, "h2")), { timeout: 30000, message: "the Amharic greeting" });
    await app.waitFor(async () => (await text(app, "#home-plans-title")) === "የዕለት ንባብዎ", { message: "Home's plan card in Amharic" });
    await app.screenshot("home-amharic");
    await app.run("main", "window.location.hash = '#/plans'");
    await app.waitFor(async () => await exists(app, "[data-page-screen='Plans'] [data-plan-day]"), { message: "a plan in Amharic" });
    await app.click("main", { css: "[aria-label='የንባብ ዕቅዶችዎ'] button", prefix: "Forty days" });
    const shown = () => app.run("main", "return [...document.querySelectorAll('[data-page-screen=Plans] [data-plan-day]')].map((day) => Number(day.dataset.planDay))");
    await app.waitFor(async () => (await shown()).join() === "29,30,31,32,33,34,35,36,37,38,39,40", { message: "the fortnight of day 38" });
    assert.match(await text(app, "[data-plan-day='38']"), /ዛሬ/);
    // The page opens at its top: the header and today's reading, not scrolled down the days.
    assert.equal(await app.run("main", "return document.querySelector('[data-page-screen=Plans]').scrollTop"), 0);
    await bothSizes(app, "plans-amharic");
    await app.run("main", "window.location.hash = '#/bookmarks'");
    await app.waitFor(async () => (await text(app, "[data-bookmark]"))?.includes("John 3:16 · KJV"), { message: "the bookmark in Amharic" });
    await bothSizes(app, "bookmarks-amharic");
  });
});
