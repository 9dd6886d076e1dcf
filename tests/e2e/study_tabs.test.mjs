// Study tabs and the advanced editor at the window's own size, 800×600: a study tool opened from a
// Bible pane of the split view goes into the other pane instead of squeezing a third band in; it
// follows its reader to the next chapter; its tool tabs stay in reach when its content is read
// down; and the advanced editor's toolbar leaves room to write.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";
import { choosePassage, chooseTranslation } from "./passagePicker.mjs";
import { verseMenu } from "./verseMenu.mjs";

// Xvfb has no GPU: without this WebKitGTK paints nothing into the screenshots.
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };

const split = "[data-page-screen='Split view']";
const pane = (n) => `${split} [data-pane-index='${n}']`;
const headingOf = (app, scope) => app.run("main", "const h = document.querySelector(arguments[0] + ' [data-chapter-heading]'); return h && document.querySelector(arguments[0] + ' [data-chapter-text] [data-verse]') ? h.textContent : null", scope);
const tabTitles = (app) => app.run("main", `return [...document.querySelectorAll("${split} [aria-label='Open study items'] [role=tab]")].map((tab) => tab.textContent)`);
/** The heights of the workspace's panes, in pane order. */
const paneHeights = (app) => app.run("main", `return [...document.querySelectorAll("${split} [data-pane-index]")].map((node) => Math.round(node.getBoundingClientRect().height))`);
const text = (content) => ({ type: "text", text: content });
const cell = (type, content) => ({ type, content: [{ type: "paragraph", content: [text(content)] }] });
// A table is beyond the basic editor: the note opens in the advanced one.
const roomNote = {
  type: "doc",
  content: [
    { type: "paragraph", content: [text("Observation.")] },
    { type: "table", content: [{ type: "tableRow", content: [cell("tableHeader", "Verse"), cell("tableHeader", "Word")] }, { type: "tableRow", content: [cell("tableCell", "16"), cell("tableCell", "loved")] }] },
  ],
};
const request = (title, content) => ({ id: null, position: null, verses: [], title, content, notebookId: null, tags: [] });

describe("study tabs and the advanced editor at 800×600", () => {
  let app;
  before(async () => {
    app = await startApp({ env });
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "only main left" });
    await app.webdriver("POST", "/window/rect", { x: 0, y: 0, width: 800, height: 600 });
    await app.waitFor(async () => (await app.run("main", "return [innerWidth, innerHeight].join()")) === "800,600", { message: "the window at 800×600" });
  });
  after(async () => app && (await app.stop()));

  test("a study tool opened from a pane shares the other pane, follows its reader and keeps its tools in reach", async () => {
    await app.run("main", "localStorage.setItem('eluvora-linked-passages', 'true')");
    await app.run("main", "location.hash = '#/bible'");
    await app.waitFor(async () => (await headingOf(app, "[data-page-screen=Bible]")) !== null, { timeout: 30000, message: "a chapter" });
    assert.ok(await chooseTranslation(app, "KJV"), "the built-in KJV is offered");
    await choosePassage(app, { search: "John", bookCode: "JHN", chapter: 3 });
    await app.waitFor(async () => (await headingOf(app, "[data-page-screen=Bible]")) === "John 3", { timeout: 20000, message: "John 3" });
    await app.click("main", "button[aria-label='Open split view']");
    await app.waitFor(async () => (await headingOf(app, pane(1))) === "John 3", { timeout: 20000, message: "John 3 in the first pane" });
    const before = await paneHeights(app);

    await verseMenu(app, "Commentaries", `${pane(1)} [data-chapter-text] [data-verse='16']`);
    await app.waitFor(async () => (await tabTitles(app)).includes("Commentaries · John 3"), { timeout: 20000, message: "the study tab" });
    // Two panes still, as tall as before: the tool joined the other pane.
    assert.deepEqual(await paneHeights(app), before);
    assert.ok(Math.min(...before) >= 200, `panes of ${before.join(" and ")} px`);
    await app.screenshot("study-tab-800x600");

    await app.click("main", `${pane(1)} [data-next-chapter]`);
    await app.waitFor(async () => (await headingOf(app, pane(1))) === "John 4", { timeout: 20000, message: "John 4 in the first pane" });
    await app.waitFor(async () => (await tabTitles(app)).includes("Commentaries · John 4"), { timeout: 20000, message: "the study tab following to John 4" });

    // Read down to the end of the tool: its tool tabs stay drawn at the top of its pane.
    const reach = await app.run(
      "main",
      `const panel = [...document.querySelectorAll("${split} [role=tabpanel]")].find((node) => !node.hidden && node.querySelector("[data-study-tools]"));
       const scroll = panel.querySelector(".overflow-y-auto");
       scroll.scrollTop = scroll.scrollHeight;
       const tab = [...panel.querySelectorAll("[data-study-tools] [role=tab]")].find((node) => node.textContent === "Compare versions");
       const box = tab.getBoundingClientRect();
       const shown = scroll.getBoundingClientRect();
       return { scrolled: scroll.scrollTop > 0, inView: box.top >= shown.top - 1 && box.bottom <= shown.bottom + 1, onTop: document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)?.closest("[role=tab]") === tab };`,
    );
    assert.deepEqual(reach, { scrolled: true, inView: true, onTop: true });
    await app.screenshot("study-tab-scrolled-800x600");
    await app.click("main", { css: `${split} [data-study-tools] [role=tab]`, text: "Compare versions" });
    await app.waitFor(async () => (await tabTitles(app)).includes("Compare · John 4"), { message: "the compare tool" });
  });

  test("the advanced editor leaves room to write under its toolbar", async () => {
    const saved = await app.invoke("main", "autosave_note", { key: "room", request: request("Room to write", roomNote) });
    assert.equal(saved.ok, true, saved.error);
    await app.run("main", "window.location.hash = '#/notes'; window.location.reload()").catch(() => {});
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-testid=notes-list]')?.textContent ?? ''")).includes("Room to write"), { timeout: 30000, message: "the note listed" });
    await app.click("main", { xpath: "//*[@data-testid='notes-list']//button[.//span[normalize-space()='Room to write']]" });
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[aria-label=\"Advanced note content\"]')?.textContent ?? ''")).includes("Observation."), { timeout: 20000, message: "the advanced editor" });
    const room = await app.run(
      "main",
      `const toolbar = document.querySelector('[role=toolbar][aria-label="Advanced note formatting"]').getBoundingClientRect();
       const writing = document.querySelector('[data-testid=advanced-note-scroll]').getBoundingClientRect();
       return { toolbar: Math.round(toolbar.height), writing: Math.round(writing.height) };`,
    );
    await app.screenshot("advanced-editor-800x600");
    assert.ok(room.toolbar <= 56, `a toolbar of ${room.toolbar} px`);
    assert.ok(room.writing >= 220, `${room.writing} px to write in`);
    // A tool past the window's edge is reached in the toolbar's own scroll, and works.
    await app.click("main", { xpath: "//*[@role='toolbar' and @aria-label='Advanced note formatting']//button[normalize-space()='Insert link']" });
    await app.waitFor(async () => app.run("main", "return !!document.querySelector('#note-link-address')"), { message: "the link form" });
  });
});
