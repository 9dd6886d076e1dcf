// The storage drawer and the study backup controls on the pages in the real window, and the
// "App updates" row at 800 px: its status line never lies over the row's title.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";

const text = (app, css) => app.run("main", "return document.querySelector(arguments[0])?.textContent ?? null", css);

describe("storage and backup controls in the real window", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
  });
  after(async () => {
    if (app) await app.stop();
  });

  test("the drawer shows the sizes and removes a Bible after the confirmation", async () => {
    // The compact layout's "More" drawer leads to it.
    await app.webdriver("POST", "/window/rect", { width: 760, height: 600 });
    await app.waitFor(() => app.run("main", "return innerWidth < 768"), { message: "a narrow window" });
    await app.click("main", { xpath: "//nav//button[normalize-space()='More']" });
    await app.click("main", { xpath: "//button[normalize-space()='Storage']" });
    await app.waitFor(async () => /Bible and study database: \d+\.\d MB/.test((await text(app, "[data-storage-usage]")) ?? ""), { timeout: 20000, message: "the usage" });
    assert.match(await text(app, "[data-storage-usage]"), /Audio and video: \d+\.\d MB/);
    assert.doesNotMatch(await text(app, "[data-storage-drawer]"), /Free on device/);
    await app.screenshot("storage-drawer-760-en");
    const bibles = () => app.run("main", "return document.querySelectorAll('[data-storage-drawer] button[aria-label^=\"Remove: \"]').length");
    const before = await bibles();
    const first = await app.run("main", "return document.querySelector('[data-storage-drawer] button[aria-label^=\"Remove: \"]').getAttribute('aria-label')");
    await app.click("main", `[data-storage-drawer] button[aria-label="${first}"]`);
    await app.waitFor(() => app.run("main", "return /Your notes stay available/.test(document.querySelector('[role=alertdialog]')?.textContent ?? '')"), { message: "the confirmation" });
    await app.click("main", { xpath: "//*[@role='alertdialog']//button[normalize-space()='Remove']" });
    await app.waitFor(async () => (await bibles()) === before - 1, { timeout: 20000, message: "one entry fewer" });
  });

  test("the sidebar opens the drawer at 800 px, which removes a study resource after the confirmation", async () => {
    const database = join(app.home, ".local/share/org.eluvora.desktop/library.sqlite");
    execFileSync("sqlite3", [database], { input: ".timeout 10000\nINSERT INTO study_resources(name,text,created_at,document) VALUES ('Romans notes.txt','Words on Romans',1700000000000,NULL);" });
    // The drawer left open by the removal before is closed first.
    if (await app.run("main", "return !!document.querySelector('[data-storage-drawer]')")) {
      await app.click("main", { xpath: "//*[@data-storage-drawer]//button[normalize-space()='Done']" });
      await app.waitFor(() => app.run("main", "return !document.querySelector('[data-storage-drawer]')"), { message: "the drawer closed" });
    }
    await app.webdriver("POST", "/window/rect", { width: 800, height: 600 });
    await app.waitFor(() => app.run("main", "return innerWidth >= 768"), { message: "the sidebar layout" });
    await app.click("main", "[data-sidebar-action=storage]");
    const remove = '[data-storage-drawer] button[aria-label="Remove: Romans notes.txt"]';
    await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0])", remove), { timeout: 20000, message: "the resource listed" });
    await app.click("main", remove);
    await app.waitFor(() => app.run("main", "return (document.querySelector('[role=alertdialog]')?.textContent ?? '').includes('Romans notes.txt. Your notes stay available.')"), { message: "the confirmation" });
    await app.screenshot("storage-remove-resource-800-en");
    await app.click("main", { xpath: "//*[@role='alertdialog']//button[normalize-space()='Remove']" });
    await app.waitFor(() => app.run("main", "return !document.querySelector(arguments[0])", remove), { timeout: 20000, message: "the resource gone from the drawer" });
    assert.equal(execFileSync("sqlite3", [database, "SELECT count(*) FROM study_resources"]).toString().trim(), "0");
    await app.click("main", { xpath: "//*[@data-storage-drawer]//button[normalize-space()='Done']" });
    await app.waitFor(() => app.run("main", "return !document.querySelector('[data-storage-drawer]')"), { message: "the drawer closed" });
  });

  test("the bar on Plans and the header buttons on Notes, in English and Amharic", async () => {
    for (const [width, height] of [[800, 600], [1280, 900]]) {
      await app.webdriver("POST", "/window/rect", { width, height });
      await app.run("main", "location.hash = '#/plans'");
      await app.waitFor(async () => /Personal study, reading progress and settings/.test((await text(app, "[data-study-backup=bar]")) ?? ""), { message: "the bar" });
      await app.screenshot(`backup-bar-plans-${width}-en`);
      await app.run("main", "location.hash = '#/notes'");
      await app.waitFor(() => app.run("main", "return document.querySelectorAll('[data-page-actions] button').length >= 2"), { message: "the header buttons" });
      await app.screenshot(`backup-header-notes-${width}-en`);
      // The bar on Bookmarks and Daily, the header buttons on Sermons: the visible page's own.
      for (const [name, hash, css] of [["bookmarks", "#/bookmarks", "[data-study-backup=bar]"], ["daily", "#/home/daily", "[data-study-backup=bar]"], ["sermons", "#/notes/sermons", "[data-page-actions]"]]) {
        await app.run("main", "location.hash = arguments[0]", hash);
        await app.waitFor(
          () => app.run("main", "return [...document.querySelectorAll(arguments[0])].some((node) => node.getClientRects().length > 0 && /Back up study/.test(node.textContent) && /Restore study/.test(node.textContent))", css),
          { message: `the backup controls on ${name}` },
        );
        await app.screenshot(`backup-${name}-${width}-en`);
      }
    }
    await app.run("main", "const key = 'eluvora-app-preferences'; localStorage.setItem(key, JSON.stringify({ ...JSON.parse(localStorage.getItem(key) ?? '{}'), uiLanguage: 'am' })); location.hash = '#/plans'; location.reload()");
    await app.waitFor(async () => /የግል ጥናት/.test((await text(app, "[data-study-backup=bar]")) ?? ""), { timeout: 30000, message: "the Amharic bar" });
    await app.screenshot("backup-bar-plans-800-am");
  });

  test("at 800 px the update status line stays clear of the App updates title", async () => {
    await app.webdriver("POST", "/window/rect", { width: 800, height: 600 });
    await app.run("main", "const key = 'eluvora-app-preferences'; localStorage.setItem(key, JSON.stringify({ ...JSON.parse(localStorage.getItem(key) ?? '{}'), uiLanguage: 'en' })); location.reload()");
    await app.click("main", { xpath: "//button[normalize-space()='Settings']" }, { timeout: 30000 });
    await app.click("main", { xpath: "//nav[@aria-label='Settings sections']//button[normalize-space()='Help & feedback']" });
    await app.click("main", { xpath: "//button[normalize-space()='Check for updates']" });
    const row = '[data-setting-row="App updates"]';
    await app.waitFor(async () => ((await text(app, `${row} [role=status]`)) ?? "").length > 0 && !/Checking/.test(await text(app, `${row} [role=status]`)), { timeout: 30000, message: "a status line" });
    const overlap = await app.run(
      "main",
      `const row = document.querySelector(arguments[0]);
       const title = row.querySelector('span > span').getBoundingClientRect();
       const status = row.querySelector('[role=status]').getBoundingClientRect();
       return !(status.right <= title.left || status.left >= title.right || status.bottom <= title.top || status.top >= title.bottom);`,
      row,
    );
    await app.screenshot("settings-app-updates-800");
    assert.equal(overlap, false);
  });
});
