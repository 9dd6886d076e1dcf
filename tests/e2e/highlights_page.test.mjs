// The Highlights page of a library with 100,000 highlights in the real window: it opens with the
// count and only the rows in view, a search narrows it, and a highlight deep in the list is edited
// through its popover and saved natively, in English and Amharic, at 800 × 600 and 1280 × 900.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";
import { highlightVerses } from "./highlightsProfile.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const COUNT = 100000;
const page = "[data-page-screen=Highlights]";
const size = (app, width, height) => app.webdriver("POST", "/window/rect", { width, height });
const rowsInPage = (app) => app.run("main", `return document.querySelectorAll("${page} [data-highlight-entry]").length`);
/** The colour stored for a verse, read natively. */
const storedColor = (app, entry) =>
  app.runAsync(
    "main",
    `const [wanted, done] = arguments;
     window.eluvora.invoke("get_highlights", {}).then((list) => done(list.find((entry) => entry.translationId === wanted.translationId && entry.bookCode === wanted.bookCode && entry.chapter === wanted.chapter && entry.verse === wanted.verse)?.color ?? null));`,
    entry,
  );

describe("the Highlights page at 100,000 highlights", () => {
  let app;
  before(async () => {
    app = await startApp({ env });
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
    await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 0, { timeout: 60000, message: "the library" });
    highlightVerses(app.home, COUNT);
    await app.run("main", "location.reload()");
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 30000, message: "the page again" });
    await app.waitFor(() => app.run("main", "return !!document.querySelector(\"a[href='#/highlights']\")"), { timeout: 30000, message: "the sidebar" });
  });
  after(async () => app && (await app.stop()));

  test("opens with every highlight counted and only the rows in view, and edits one deep in the list", async () => {
    await size(app, 800, 600);
    await app.click("main", "a[href='#/highlights']");
    await app.waitFor(async () => (await app.run("main", `return document.querySelector("${page} [data-highlights-count]")?.textContent ?? ""`)).startsWith(`${COUNT.toLocaleString("en-US")} saved verses`), {
      timeout: 60000,
      message: "100,000 highlights counted",
    });
    const rows = await rowsInPage(app);
    assert.ok(rows > 0 && rows < 60, `${rows} rows in the page`);
    await app.screenshot("highlights-100000-800");

    // Far down the list, the row in the middle of the page is edited.
    const chosen = await app.run(
      "main",
      `const scroller = document.querySelector("${page}");
       scroller.scrollTop = scroller.scrollHeight / 2;
       return true;`,
    );
    assert.ok(chosen);
    const target = await app.waitFor(
      () =>
        app.run(
          "main",
          `const scroller = document.querySelector("${page}");
           const middle = scroller.getBoundingClientRect().top + scroller.clientHeight / 2;
           const row = [...scroller.querySelectorAll("[data-highlights-list] > li")].find((li) => { const r = li.getBoundingClientRect(); return r.top <= middle && r.bottom >= middle; });
           return row && Number(row.dataset.index) > 40000 ? { index: row.dataset.index, label: row.querySelector("[data-edit-highlight]").getAttribute("aria-label") } : null;`,
        ),
      { message: "a row in the middle of the list" },
    );
    const [, reference] = /^Highlight (.+), \w+$/.exec(target.label);
    // With no filter the rows are in the answer's order: the row's index names its verse.
    const entry = await app.runAsync("main", `const [index, done] = arguments; window.eluvora.invoke("get_highlights", {}).then((list) => done(list[index]));`, Number(target.index));
    assert.equal(`${entry.bookName} ${entry.chapter}:${entry.verse}`, reference);
    const trigger = `${page} [data-highlights-list] > li[data-index='${target.index}'] [data-edit-highlight]`;
    const before = /, (\w+)$/.exec(target.label)[1].toLowerCase();
    const next = before === "green" ? "blue" : "green";
    await app.click("main", trigger);
    await app.waitFor(() => app.run("main", "return document.querySelectorAll('[data-edit-highlight-popover]').length === 1"), { message: "the one edit popover" });
    assert.ok((await app.run("main", "return document.querySelector('[data-edit-highlight-popover]').textContent")).includes(reference));
    await app.click("main", `[data-edit-highlight-popover] button[data-color=${next}]`);
    await app.waitFor(() => app.run("main", "return !document.querySelector('[data-edit-highlight-popover]')"), { message: "the popover closed after the save" });
    await app.waitFor(async () => (await storedColor(app, entry)) === next, { timeout: 20000, message: `${reference} saved ${next}` });
    // The edited verse is now the newest: first in the list.
    await app.run("main", `document.querySelector("${page}").scrollTop = 0`);
    await app.waitFor(
      async () => (await app.run("main", `return document.querySelector("${page} [data-highlights-list] > li[data-index='0'] [data-edit-highlight]")?.getAttribute("aria-label") ?? ""`)) === `Highlight ${reference}, ${next[0].toUpperCase()}${next.slice(1)}`,
      { message: "the edited verse first" },
    );
  });

  test("a search narrows the list, and the page reads in Amharic at 1280 × 900", async () => {
    await size(app, 1280, 900);
    await app.click("main", "input[aria-label='Search highlights']");
    await app.use("main");
    const field = await app.webdriver("POST", "/element", { using: "css selector", value: "input[aria-label='Search highlights']" });
    await app.webdriver("POST", `/element/${Object.values(field)[0]}/value`, { text: "Genesis 1:1" });
    await app.waitFor(async () => / of 100,000 saved verses$/.test(await app.run("main", `return document.querySelector("${page} [data-highlights-count] span")?.textContent ?? ""`)), { message: "the filtered count" });
    assert.ok((await rowsInPage(app)) > 0);
    await app.screenshot("highlights-100000-search-1280");
    await app.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ ...JSON.parse(localStorage.getItem("eluvora-app-preferences") ?? "{}"), uiLanguage: "am" })); location.reload();`);
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 30000 });
    await app.waitFor(() => app.run("main", "return document.documentElement.lang === 'am' && !!document.querySelector('[data-highlight-entry]')"), { timeout: 60000, message: "the Amharic page" });
    // The count is grouped in the interface language too.
    assert.match(await app.run("main", `return document.querySelector("${page} [data-highlights-count] span")?.textContent ?? ""`), /100,000/);
    await app.screenshot("highlights-100000-amharic-1280");
    await size(app, 800, 600);
    await app.screenshot("highlights-100000-amharic-800");
  });
});
