// The Settings screen, the study search panel, the highlights page and the kept Bible page, end to
// end in the real window on a fresh data folder with the built-in Bible.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { click, clickCss, type } from "./elements.mjs";
import { startApp } from "./harness.mjs";


const clickText = (app, text) => click(app, "xpath", `//button[normalize-space()='${text}'] | //a[normalize-space()='${text}']`);
async function choose(app, css, value) {
  await app.run(
    "main",
    `const select = document.querySelector(arguments[0]);
     const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
     setter.call(select, String(arguments[1]));
     select.dispatchEvent(new Event("change", { bubbles: true }));`,
    css,
    value,
  );
}
const pageShown = (app) => app.run("main", "return document.querySelector('[data-page]')?.dataset.page ?? null");
const heading = (app) => app.run("main", "return document.querySelector('[data-page-screen=Bible] [data-chapter-heading]')?.textContent ?? null");
const chapterShown = (app) => app.run("main", "return !!document.querySelector('[data-page-screen=Bible] [data-chapter-text] [data-verse]')");

describe("the new screens", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    await app.waitFor(async () => (await pageShown(app)) === "Home", { timeout: 20000, message: "the Home page" });
  });
  after(async () => app && (await app.stop()));

  test("Settings switches the interface to Amharic and back", async () => {
    await clickText(app, "Settings");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-settings]')"), { message: "the settings dialog" });
    await app.screenshot("settings-appearance");
    await clickText(app, "Language & region");
    await choose(app, "[data-setting-row='Interface language'] select", "am");
    await app.waitFor(async () => (await app.run("main", "return document.documentElement.lang")) === "am", { message: "the Amharic interface" });
    assert.equal(await app.run("main", "return document.querySelector('[data-settings] h2').textContent"), "ቅንብሮች");
    assert.equal(await app.run("main", "return document.querySelector('main h1').textContent"), "መነሻ");
    await app.screenshot("settings-amharic");
    await choose(app, "[data-setting-row='Interface language'] select", "en");
    await app.waitFor(async () => (await app.run("main", "return document.documentElement.lang")) === "en", { message: "English again" });
    await clickCss(app, "[data-settings] button[aria-label='Close settings']");
    await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector('[data-settings]')")), { message: "the dialog closed" });
  });

  test("searching “faith hope” from the search button opens a result in the reader", async () => {
    await clickCss(app, "button[aria-label=Search]");
    await app.waitFor(() => app.run("main", "return !!document.getElementById('study-search-panel')"), { message: "the search panel" });
    await type(app, "#study-search-panel input[aria-label='Search study library']", "faith hope");
    await app.waitFor(() => app.run("main", "return document.querySelectorAll('#study-search-panel [data-search-result]').length > 0"), { timeout: 20000, message: "search results" });
    const title = await app.run("main", "return document.querySelector('#study-search-panel [data-search-result] span span').textContent");
    const marks = await app.run("main", "return [...document.querySelectorAll('#study-search-panel [data-search-result] mark')].map((mark) => mark.textContent.toLowerCase())");
    assert.ok(marks.some((word) => word.startsWith("faith")) && marks.some((word) => word.startsWith("hope")), `marks: ${marks}`);
    // No style rule reaches the ::before and ::after of the rows' elements (none has content): one
    // that does makes the engine style two pseudo-elements for every element of each new answer.
    const styledPseudo = await app.run("main", `return [...document.querySelectorAll("#study-search-panel [data-search-result], #study-search-panel [data-search-result] *")]
      .flatMap((node) => ["::before", "::after"].filter((pseudo) => getComputedStyle(node, pseudo).boxSizing !== "content-box").map((pseudo) => node.tagName.toLowerCase() + pseudo))`);
    assert.deepEqual(styledPseudo.slice(0, 5), []);
    // Nor are pdf.js's viewer styles in the page while no PDF is shown (the shell has loaded the
    // viewer's code by now): their rules would be tried on every element.
    assert.equal(await app.run("main", `return [...document.styleSheets].some((sheet) => { try { return [...sheet.cssRules].some((rule) => /\\.textLayer\\b/.test(rule.selectorText ?? "")); } catch { return false; } })`), false);
    await app.screenshot("search-panel-results");
    await clickCss(app, "#study-search-panel [data-search-result]");
    await app.waitFor(async () => (await pageShown(app)) === "Bible" && (await chapterShown(app)), { timeout: 20000, message: "the Bible page" });
    const [, book, chapter, verse] = /^(.*) (\d+):(\S+)$/.exec(title);
    assert.equal(await heading(app), `${book} ${chapter}`);
    await app.waitFor(() => app.run("main", "return document.querySelector('[data-page-screen=Bible] .eluvora-arrival-verse')?.dataset.verse ?? null").then((shown) => shown === verse), { message: "the arrival verse" });
    await app.screenshot("search-opened-verse");
    await clickCss(app, "#study-search-panel button[aria-label='Close search panel']");
  });

  test("the highlights page lists a highlight made in the reader and opens it", async () => {
    const first = await app.run("main", "return document.querySelector('[data-page-screen=Bible] [data-verse-number-button]').getAttribute('aria-label')");
    await clickCss(app, `[data-page-screen=Bible] button[aria-label='${first}']`);
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-selection-bar]')"), { message: "the selection bar" });
    await clickCss(app, "[data-selection-bar] button[data-color=green]");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-page-screen=Bible] [data-highlight]')"), { message: "the highlight mark" });
    const reference = first.replace(/^Select /, "");
    await click(app, "xpath", "//nav//*[self::a or self::button][normalize-space()='Highlights']");
    await app.waitFor(async () => (await pageShown(app)) === "Highlights", { message: "the Highlights page" });
    await app.waitFor(() => app.run("main", "return [...document.querySelectorAll('[data-highlight-entry] button')].map((b) => b.textContent).includes(arguments[0])", reference), { message: `${reference} listed` });
    await app.screenshot("highlights-page");
    await clickText(app, reference);
    await app.waitFor(async () => (await pageShown(app)) === "Bible", { message: "back in the reader" });
    assert.equal(await heading(app), reference.replace(/:\S+$/, ""));
  });

  test("leaving the Bible page and coming back keeps its scroll position", async () => {
    await app.waitFor(() => chapterShown(app), { message: "a chapter" });
    const scrolled = await app.run(
      "main",
      `const scroller = document.querySelector('[data-page-screen=Bible] [data-reader-scroll]');
       scroller.scrollTop = Math.min(600, scroller.scrollHeight - scroller.clientHeight);
       return scroller.scrollTop;`,
    );
    assert.ok(scrolled > 100, `the chapter scrolls (${scrolled})`);
    await click(app, "xpath", "//nav//*[self::a or self::button][normalize-space()='History']");
    await app.waitFor(async () => (await pageShown(app)) === "History", { message: "the History page" });
    await app.waitFor(() => app.run("main", "return document.querySelectorAll('[data-history-page] li').length > 0"), { message: "visits listed" });
    await app.screenshot("history-page");
    await click(app, "xpath", "//nav//*[self::a or self::button][normalize-space()='Bible']");
    await app.waitFor(async () => (await pageShown(app)) === "Bible", { message: "the Bible page again" });
    const back = await app.run("main", "return document.querySelector('[data-page-screen=Bible] [data-reader-scroll]').scrollTop");
    assert.equal(back, scrolled);
  });
});
