// A note in a workspace tab end to end: a new note opened from "Add to workspace" in the pane
// beside a Bible pane is typed into and closed at once; reopening the closed tab shows what was
// typed, saved as a note.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";

// Xvfb has no GPU: without this WebKitGTK paints nothing into the screenshots.
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };

const split = "[data-page-screen='Split view']";
const pane = (n) => `${split} [data-pane-index='${n}']`;
const noteTab = `${split} [data-note-tab]`;

async function element(app, css) {
  await app.use("main");
  const found = await app.webdriver("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}
async function click(app, css) {
  await app.webdriver("POST", `/element/${await element(app, css)}/click`, {});
}
async function type(app, css, text) {
  await app.webdriver("POST", `/element/${await element(app, css)}/value`, { text });
}
const run = (app, script, ...args) => app.run("main", script, ...args);
const tabLabels = (app, css) => run(app, "return [...document.querySelectorAll(arguments[0] + ' [role=tab]')].map((tab) => tab.textContent)", css);

describe("note tabs", () => {
  let app;
  before(async () => {
    app = await startApp({ env });
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "only main left" });
  });
  after(async () => {
    if (app) await app.stop();
  });

  test("a note typed in a tab beside a Bible pane is kept when its tab closes and reopens", async () => {
    await run(app, "location.hash = '#/bible/split'");
    await app.waitFor(async () => run(app, "return !!document.querySelector(arguments[0] + ' [data-chapter-text] [data-verse]')", pane(1)), { timeout: 30000, message: "the Bible pane" });

    // "Add to workspace" in the second pane, its Notes list, "New note".
    await click(app, `${pane(2)} button[aria-label='Add to workspace']`);
    await app.waitFor(async () => run(app, "return [...document.querySelectorAll('[role=dialog] [role=tab]')].some((tab) => tab.textContent === 'Notes')"), { message: "the picker" });
    await run(app, "[...document.querySelectorAll('[role=dialog] [role=tab]')].find((tab) => tab.textContent === 'Notes').click()");
    await app.waitFor(async () => run(app, "return [...document.querySelectorAll('[role=dialog] li button')].some((button) => button.textContent === 'New note')"), { message: "the Notes list" });
    await run(app, "[...document.querySelectorAll('[role=dialog] li button')].find((button) => button.textContent === 'New note').click()");
    await app.waitFor(async () => run(app, "return !!document.querySelector(arguments[0] + \" [aria-label='Note content']\")", noteTab), { timeout: 20000, message: "the note tab's editor" });
    assert.ok(await run(app, "return !!document.querySelector(arguments[0] + ' [data-note-tab]')", pane(2)), "the note is in the second pane");
    assert.ok(await run(app, "return !!document.querySelector(arguments[0] + ' [data-chapter-text]')", pane(1)), "the Bible pane beside it");

    await type(app, `${noteTab} input[aria-label='Note title']`, "Born from above");
    await click(app, `${noteTab} [aria-label='Note content']`);
    await type(app, `${noteTab} [aria-label='Note content']`, "The wind blows where it wishes.");
    await app.screenshot("note-tab-typed");
    // Closed at once, without waiting for the autosave.
    await click(app, `${pane(2)} [role=tab][aria-selected=true] + button[aria-label^='Close ']`);
    await app.waitFor(async () => !(await run(app, "return !!document.querySelector(arguments[0])", noteTab)), { timeout: 20000, message: "the note tab closed" });
    assert.ok(!(await tabLabels(app, pane(2))).includes("Born from above"));

    await click(app, `${pane(2)} button[aria-label='Pane and tab actions']`);
    await app.waitFor(async () => run(app, "return [...document.querySelectorAll('[role=menuitem]')].some((item) => item.textContent === 'Reopen closed tab')"), { message: "the pane menu" });
    await run(app, "[...document.querySelectorAll('[role=menuitem]')].find((item) => item.textContent === 'Reopen closed tab').click()");
    await app.waitFor(
      async () => (await run(app, "return document.querySelector(arguments[0] + \" [aria-label='Note content']\")?.textContent ?? null", noteTab)) === "The wind blows where it wishes.",
      { timeout: 20000, message: "the reopened note's text" },
    );
    assert.equal(await run(app, "return document.querySelector(arguments[0] + \" input[aria-label='Note title']\").value", noteTab), "Born from above");
    assert.ok((await tabLabels(app, `${split} [data-pane-index]`)).includes("Born from above"), "the tab shows the note's title");
    const notes = await app.invoke("main", "get_notes");
    assert.equal(notes.ok, true, notes.error);
    assert.deepEqual(notes.value.map((note) => note.title), ["Born from above"]);
    await app.screenshot("note-tab-reopened");
  });
});
