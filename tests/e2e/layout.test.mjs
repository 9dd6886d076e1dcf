// Every screen the main window shows, laid out in the real window at its own size (800×600) and at
// 1280×900, in English and in Amharic: each visible control can be reached and pressed where it is
// drawn, no two controls overlap, no text spills out of its box or is cut off, and the chapter
// reads as a column with its verse numbers beside their words (tests/e2e/layoutCheck.mjs). A
// failing screen is named with its size and language, and its screenshot is saved.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { setValue, startApp } from "./harness.mjs";
import { checkLayout } from "./layoutCheck.mjs";

// The 1280×900 window needs a screen taller than the usual one.
process.env.ELUVORA_E2E_SCREEN ??= "1400x1000x24";
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };

const sizes = [
  [800, 600],
  [1280, 900],
];
const languages = ["en", "am"];

const KEYS = { Escape: "\uE00C", Control: "\uE009" };
async function keys(app, ...sequence) {
  await app.use("main");
  const down = sequence.map((value) => ({ type: "keyDown", value }));
  const up = [...sequence].reverse().map((value) => ({ type: "keyUp", value }));
  await app.webdriver("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: [...down, ...up] }] });
}
const escape = (app) => keys(app, KEYS.Escape);

const shownPage = (app) => app.run("main", "return document.querySelector('[data-page]')?.dataset.page ?? null");
const present = (app, css) => app.run("main", "return !!document.querySelector(arguments[0])", css);
const gone = async (app, css) => !(await present(app, css));

// Waits until nothing on the screen is loading and its layout has stayed the same over a few
// frames (fonts, lists and pictures drawn late move things).
async function settled(app) {
  await app.waitFor(
    () =>
      app.runAsync(
        "main",
        `const done = arguments[0];
         const frame = () => new Promise((resolve) => { requestAnimationFrame(() => resolve()); setTimeout(resolve, 100); });
         const shape = () => [...document.querySelectorAll("button, a, input, select, h1, h2, h3, [data-verse-number]")]
           .map((node) => { const r = node.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round).join(","); }).join(";");
         (async () => {
           await document.fonts.ready;
           const busy = document.querySelector("[aria-busy=true]");
           const before = shape();
           for (let k = 0; k < 4; k += 1) await frame();
           done(!busy && shape() === before);
         })();`,
      ),
    { timeout: 30000, message: "the screen settled" },
  );
}

// Opens a page from its sidebar link, or by its address when the sidebar has none.
async function openPage(app, page, route) {
  if (await present(app, `nav a[href='#${route}']`)) await app.click("main", `nav a[href='#${route}']`);
  else await app.run("main", "location.hash = arguments[0]", `#${route}`);
  await app.waitFor(async () => (await shownPage(app)) === page, { timeout: 20000, message: `the ${page} page` });
}

const pages = [
  ["Home", "/home"],
  ["Bible", "/bible"],
  ["Catalog", "/catalog"],
  ["Corvane", "/corvane"],
  ["Audio", "/audio"],
  ["Videos", "/videos"],
  ["Plans", "/plans"],
  ["Notes", "/notes"],
  ["Sermons", "/notes/sermons"],
  ["History", "/history"],
  ["Bookmarks", "/bookmarks"],
  ["Highlights", "/highlights"],
  ["Daily", "/home/daily"],
  ["Split view", "/bible/split"],
];

// Screens that are more than a page: each opens itself and gives the element its check keeps to
// (null: the topmost dialog, else the whole window), and closes itself afterwards.
const overlays = [
  {
    name: "Bible with the search panel",
    async open(app) {
      await openPage(app, "Bible", "/bible");
      await app.click("main", "[data-sidebar-action=search]");
      await app.waitFor(() => present(app, "#study-search-panel input"), { message: "the search panel" });
      await setValue(app, "#study-search-panel input", "faith hope");
      await app.waitFor(() => present(app, "#study-search-panel [data-search-result]"), { timeout: 20000, message: "search results" });
      return null;
    },
    close: (app) => app.click("main", { xpath: "//aside[@id='study-search-panel']/div[1]/button[last()]" }),
  },
  {
    name: "Bible with a find in the chapter",
    async open(app) {
      await openPage(app, "Bible", "/bible");
      await keys(app, KEYS.Control, "f");
      await app.waitFor(() => present(app, "[data-find-bar] input"), { message: "the find bar" });
      await setValue(app, "[data-find-bar] input", "the");
      await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-chapter-text] [data-find-match]') || CSS.highlights?.get('eluvora-find')?.size > 0"), { message: "find marks" });
      return null;
    },
    close: (app) => keys(app, KEYS.Escape),
  },
  {
    // The selection bar, the reader's floating controls and the navigation, none over another.
    name: "Bible with a verse selected",
    async open(app) {
      await openPage(app, "Bible", "/bible");
      await app.click("main", "[data-page-screen=Bible] [data-verse-number-button]");
      await app.waitFor(() => present(app, "[data-selection-bar] [data-color]"), { message: "the selection bar" });
      return "[data-selection-bar], [data-page-screen=Bible] [data-chapter-actions], nav";
    },
    async close(app) {
      await escape(app);
      await app.waitFor(() => gone(app, "[data-selection-bar]"), { message: "the selection emptied" });
    },
  },
  {
    name: "Bible with a verse selected and the custom highlight editor",
    async open(app) {
      await openPage(app, "Bible", "/bible");
      await app.click("main", "[data-page-screen=Bible] [data-verse-number-button]");
      await app.waitFor(() => present(app, "[data-selection-bar] [data-color]"), { message: "the selection bar" });
      await app.click("main", { xpath: "//*[@data-selection-bar]//button[not(@data-color)][contains(@class,'self-start')]" });
      await app.waitFor(() => present(app, "[data-selection-bar] input[type=color]"), { message: "the custom highlight editor" });
      return "[data-selection-bar]";
    },
    close: escape,
  },
  {
    name: "Downloads",
    async open(app) {
      await app.click("main", "[data-sidebar-action=downloads]");
      await app.waitFor(() => present(app, "[role=dialog]"), { message: "the Downloads drawer" });
      return null;
    },
    close: escape,
  },
  {
    name: "Study resources",
    async open(app) {
      await app.click("main", "[data-sidebar-action=resources]");
      await app.waitFor(() => present(app, "[role=dialog]"), { message: "the study resources" });
      return null;
    },
    close: escape,
  },
  {
    name: "Commands",
    async open(app) {
      await app.click("main", "[data-sidebar-action=commands]");
      await app.waitFor(() => present(app, "[data-palette-keys]"), { message: "the command menu" });
      return "div:has(> [data-palette-keys])";
    },
    close: escape,
  },
];

// The settings dialog: every category, and each of its sections.
const settingsCategories = 8;
async function checkSettings(app, where, report) {
  await app.click("main", "[data-sidebar-action=settings]");
  await app.waitFor(() => present(app, "[data-settings] [data-settings-section]"), { message: "the settings" });
  for (let category = 1; category <= settingsCategories; category += 1) {
    await app.click("main", `[data-settings] nav button:nth-child(${category})`);
    const tabs = await app.run("main", "return document.querySelectorAll('[data-settings] [role=tab]').length");
    for (let tab = 1; tab <= Math.max(1, tabs); tab += 1) {
      if (tabs > 0) await app.click("main", `[data-settings] [role=tab]:nth-child(${tab})`);
      await settled(app);
      const section = await app.run("main", "return document.querySelector('[data-settings-section]').dataset.settingsSection");
      await report(`Settings: ${section}`, await checkLayout(app, "[data-settings]"));
    }
  }
  await escape(app);
  await app.waitFor(() => gone(app, "[data-settings]"), { message: "the settings closed" });
}

async function setLanguage(app, language) {
  if ((await app.run("main", "return document.documentElement.lang")) === language) return;
  await app.click("main", "[data-sidebar-action=settings]");
  await app.waitFor(() => present(app, "[data-settings]"), { message: "the settings" });
  await app.click("main", `[data-settings] nav button:nth-child(6)`);
  await setValue(app, "[data-setting-row='Interface language'] select", language);
  await app.waitFor(async () => (await app.run("main", "return document.documentElement.lang")) === language, { message: `the interface in ${language}` });
  await escape(app);
  await app.waitFor(() => gone(app, "[data-settings]"), { message: "the settings closed" });
}

async function setSize(app, width, height) {
  await app.use("main");
  await app.webdriver("POST", "/window/rect", { x: 0, y: 0, width, height });
  await app.waitFor(async () => (await app.run("main", "return [innerWidth, innerHeight].join('x')")) === `${width}x${height}`, { message: `a ${width}×${height} window` });
}

describe("the layout of every screen", () => {
  let app;
  before(async () => {
    app = await startApp({ env });
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "only main left" });
    await app.waitFor(async () => (await shownPage(app)) === "Home", { timeout: 20000, message: "the Home page" });
  });
  after(async () => app && (await app.stop()));

  for (const language of languages) {
    for (const [width, height] of sizes) {
      test(`at ${width}×${height} in ${language === "en" ? "English" : "Amharic"}`, async () => {
        // A screen an earlier size left open goes first.
        if (await present(app, "#study-search-panel")) await overlays[0].close(app);
        await setLanguage(app, language);
        await setSize(app, width, height);
        const where = `${width}×${height}, ${language}`;
        const found = [];
        const report = async (screen, faults) => {
          if (faults.length === 0) return;
          const shot = await app.screenshot(`layout-${language}-${width}x${height}-${screen.replace(/[^A-Za-z0-9]+/g, "-")}`, { settle: 500 });
          found.push(`${screen} (${where}; ${shot}):\n    ${faults.join("\n    ")}`);
        };
        for (const [page, route] of pages) {
          await openPage(app, page, route);
          await settled(app);
          await report(page, await checkLayout(app));
        }
        for (const overlay of overlays) {
          const scope = await overlay.open(app);
          await settled(app);
          await report(overlay.name, await checkLayout(app, scope));
          await overlay.close(app);
        }
        await checkSettings(app, where, report);
        assert.deepEqual(found, [], `layout faults:\n${found.join("\n")}`);
      });
    }
    // Below 768 px the bottom navigation takes the sidebar's place, and the Storage drawer opens
    // from its "More".
    test(`below 768 px in ${language === "en" ? "English" : "Amharic"}: a verse selected, and the Storage drawer`, async () => {
      // The language is set from the sidebar, which a wide window shows.
      await setSize(app, 800, 600);
      await setLanguage(app, language);
      await setSize(app, 760, 600);
      const where = `760×600, ${language}`;
      const found = [];
      const report = async (screen, faults) => {
        if (faults.length === 0) return;
        const shot = await app.screenshot(`layout-${language}-760x600-${screen.replace(/[^A-Za-z0-9]+/g, "-")}`, { settle: 500 });
        found.push(`${screen} (${where}; ${shot}):\n    ${faults.join("\n    ")}`);
      };
      const selected = overlays.find((overlay) => overlay.name === "Bible with a verse selected");
      const scope = await selected.open(app);
      await settled(app);
      await report(selected.name, await checkLayout(app, scope));
      await selected.close(app);
      await app.click("main", "[data-bottom-bar] button:last-child");
      await app.click("main", "[data-more-action=storage]");
      await app.waitFor(() => present(app, "[data-storage-drawer] [data-storage-usage]"), { timeout: 20000, message: "the Storage drawer" });
      await settled(app);
      await report("Storage", await checkLayout(app));
      await escape(app);
      await app.waitFor(() => gone(app, "[data-storage-drawer]"), { message: "the Storage drawer closed" });
      await setSize(app, 800, 600);
      assert.deepEqual(found, [], `layout faults:\n${found.join("\n")}`);
    });
  }
});
