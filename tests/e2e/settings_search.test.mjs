// The settings search and the command menu's paging, end to end in the real window on a fresh data
// folder with the built-in Bibles: a found setting is focused and changes the reader's chapter text,
// the menu's load-more row adds verses to its results, and the start-up screen preview opens and
// closes again.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { click, clickClosingWindow, clickCss, type } from "./elements.mjs";
import { startApp } from "./harness.mjs";


const clickText = (app, text) => click(app, "xpath", `//button[normalize-space()='${text}']`);
const pageShown = (app) => app.run("main", "return document.querySelector('[data-page]')?.dataset.page ?? null");
const settingsOpen = (app) => app.run("main", "return !!document.querySelector('[data-settings]')");
// The first verse paragraph of the Bible page's chapter: its margin against its font size, and the text's alignment.
const chapterLayout = (app) =>
  app.run(
    "main",
    `const text = document.querySelector('[data-page-screen=Bible] [data-chapter-text]');
     const paragraph = text && [...text.querySelectorAll('p[data-block]')].find((p) => p.querySelector('[data-verse]') && parseFloat(getComputedStyle(p).marginTop) > 0);
     if (!paragraph) return null;
     const style = getComputedStyle(paragraph);
     return { spacing: Math.round((parseFloat(style.marginTop) / parseFloat(style.fontSize)) * 10) / 10, align: getComputedStyle(text).textAlign };`,
  );

describe("settings search and the command menu", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    await app.waitFor(async () => (await pageShown(app)) === "Home", { timeout: 20000, message: "the Home page" });
    await click(app, "xpath", "//nav//*[self::a or self::button][normalize-space()='Bible']");
    await app.waitFor(async () => (await chapterLayout(app)) !== null, { timeout: 20000, message: "a chapter in the reader" });
  });
  after(async () => app && (await app.stop()));

  test("a found setting is focused, and its choice changes the reader's paragraphs", async () => {
    assert.deepEqual(await chapterLayout(app), { spacing: 0.8, align: "start" });
    await clickText(app, "Settings");
    await app.waitFor(() => settingsOpen(app), { message: "the settings dialog" });
    await type(app, "[data-settings] input[type=search]", "paragraph");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-settings-results] button')"), { message: "search results" });
    await clickCss(app, "[data-settings-results] button");
    await app.waitFor(
      () => app.run("main", "return document.activeElement?.closest('[data-setting-row]')?.dataset.settingRow ?? null").then((row) => row === "Paragraph spacing"),
      { message: "the paragraph spacing control focused" },
    );
    await clickCss(app, "[data-setting-row='Paragraph spacing'] button:nth-child(3)");
    await clickCss(app, "[data-setting-row='Text alignment'] button:nth-child(2)");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-reading-preview]')"), { message: "the reading preview" });
    await app.run("main", "document.querySelector('[data-reading-preview]').scrollIntoView({ block: 'end' })");
    await app.screenshot("settings-reading-preview");
    await clickCss(app, "[data-settings] button[aria-label='Close settings']");
    await app.waitFor(async () => !(await settingsOpen(app)), { message: "the dialog closed" });
    await app.waitFor(async () => JSON.stringify(await chapterLayout(app)) === JSON.stringify({ spacing: 1.5, align: "justify" }), { message: "spacious, justified paragraphs" });
  });

  test("the command menu's load-more row adds verses to the results", async () => {
    await click(app, "xpath", "//button[span[normalize-space()='Commands']]");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('input[aria-label=\"Search study and commands\"]')"), { message: "the command menu" });
    await type(app, "input[aria-label='Search study and commands']", "faith");
    const status = () => app.run("main", "return document.querySelector('[data-palette-status]')?.textContent ?? ''");
    const bibleCount = async () => Number(/(\d+) Bible/.exec(await status())?.[1] ?? 0);
    await app.waitFor(async () => (await bibleCount()) > 0, { timeout: 20000, message: "verses found" });
    const first = await bibleCount();
    // The results list draws only the rows in view: scroll to its end, where the load-more row is.
    await app.waitFor(
      () =>
        app.run(
          "main",
          `const row = document.querySelector('[data-palette-more=bible] button');
           if (row) return true;
           const list = document.querySelector('[role=listbox]')?.parentElement;
           if (list) list.scrollTop = list.scrollHeight;
           return false;`,
        ),
      { message: "the load-more row" },
    );
    await app.screenshot("command-menu-load-more");
    await clickCss(app, "[data-palette-more=bible] button");
    await app.waitFor(async () => (await bibleCount()) > first, { timeout: 20000, message: `more than ${first} verses` });
    // Escape (the WebDriver key) closes the menu.
    await type(app, "input[aria-label='Search study and commands']", "\uE00C");
    await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector('input[aria-label=\"Search study and commands\"]')")), { message: "the menu closed" });
  });

  test("the command menu is whole in the first frame it is drawn in", async () => {
    // Watches for the menu's status line and reads, in the first animation frame it is in the
    // page, how opaque it is drawn: the product of its own and its ancestors' opacities.
    await app.run(
      "main",
      `window.__firstFrameOpacity = null;
       const observer = new MutationObserver(() => {
         const status = document.querySelector("[data-palette-status]");
         if (!status) return;
         observer.disconnect();
         requestAnimationFrame(() => {
           let opacity = 1;
           for (let element = status; element; element = element.parentElement) opacity *= Number(getComputedStyle(element).opacity);
           window.__firstFrameOpacity = opacity;
         });
       });
       observer.observe(document.body, { childList: true, subtree: true });`,
    );
    await click(app, "xpath", "//button[span[normalize-space()='Commands']]");
    await app.waitFor(() => app.run("main", "return window.__firstFrameOpacity !== null"), { message: "the command menu's first frame" });
    assert.equal(await app.run("main", "return window.__firstFrameOpacity"), 1);
    await type(app, "input[aria-label='Search study and commands']", "\uE00C");
    await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector('input[aria-label=\"Search study and commands\"]')")), { message: "the menu closed" });
  });

  test("Preview startup screen shows the start-up window as a preview, and Continue returns to the app", async () => {
    await clickText(app, "Settings");
    await app.waitFor(() => settingsOpen(app), { message: "the settings dialog" });
    await type(app, "[data-settings] input[type=search]", "startup screen");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-settings-results] button')"), { message: "search results" });
    await clickCss(app, "[data-settings-results] button");
    await app.waitFor(
      () => app.run("main", "return document.activeElement?.textContent ?? ''").then((text) => text === "Preview startup screen"),
      { message: "the preview button focused" },
    );
    await clickText(app, "Preview startup screen");
    await app.waitFor(async () => (await app.labels()).includes("splash"), { timeout: 20000, message: "the start-up window" });
    await app.waitFor(() => app.run("splash", "return document.getElementById('splash-preview')?.hidden === false && document.getElementById('splash-continue')?.hidden === false"), {
      timeout: 20000,
      message: "the preview badge and Continue",
    });
    await app.screenshot("startup-screen-preview");
    await clickClosingWindow(app, "splash", "splash-continue");
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 20000, message: "only the main window again" });
  });
});
