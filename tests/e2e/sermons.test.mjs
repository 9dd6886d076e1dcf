// Sermon projects end to end in the real window: a new project's manuscript saves itself after a
// pause in typing, and John 3:16 quoted through the passage chooser is saved with its passage.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { setValue, startApp } from "./harness.mjs";

// Xvfb has no GPU: without this WebKitGTK paints nothing into the screenshots.
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };

const exists = (app, css) => app.run("main", "return !!document.querySelector(arguments[0])", css);
async function clickButton(app, label) {
  const clicked = await app.run(
    "main",
    `const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
     if (button) button.click();
     return !!button;`,
    label,
  );
  assert.ok(clicked, `button ${label}`);
}
async function sermons(app) {
  const library = await app.invoke("main", "get_personal_library");
  assert.equal(library.ok, true, library.error);
  return library.value.sermons;
}

describe("Sermon projects in the real window", () => {
  let app;
  before(async () => {
    app = await startApp({ env });
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "only main left" });
    await app.run("main", "window.location.hash = '#/notes/sermons'");
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('#sermons-title')?.textContent")) === "Sermon projects", {
      timeout: 30000,
      message: "the Sermons page",
    });
  });
  after(async () => app && (await app.stop()));

  test("a new project's manuscript saves itself", async () => {
    await app.waitFor(async () => app.run("main", "return [...document.querySelectorAll('button')].some((b) => b.textContent === 'New sermon' && !b.disabled)"), {
      timeout: 30000,
      message: "New sermon enabled",
    });
    await clickButton(app, "New sermon");
    await setValue(app, "[role=dialog] input", "Grace upon grace");
    await clickButton(app, "Create sermon");
    await app.waitFor(async () => await exists(app, "[aria-label='Sermon manuscript']"), { timeout: 30000, message: "the manuscript editor" });
    await app.run(
      "main",
      `const editor = document.querySelector("[aria-label='Sermon manuscript']");
       editor.focus();
       document.execCommand("insertText", false, "Of his fulness have all we received");`,
    );
    await app.waitFor(async () => (await sermons(app))[0]?.manuscript?.content?.[0]?.content?.[0]?.text === "Of his fulness have all we received", {
      timeout: 15000,
      message: "the manuscript saved",
    });
    const [saved] = await sermons(app);
    assert.equal(saved.title, "Grace upon grace");
    assert.match(await app.run("main", "return document.body.textContent"), /7 words/);
    await app.screenshot("sermon-manuscript");
  });

  test("John 3:16 quoted from the passage chooser is saved with its passage", async () => {
    await clickButton(app, "Preparation");
    await clickButton(app, "Quote Scripture");
    await app.waitFor(async () => await exists(app, "[role=dialog] input[type=checkbox]"), { timeout: 15000, message: "the first chapter's verses" });
    await setValue(app, "select[aria-label='Passage book']", "JHN");
    await app.waitFor(async () => await exists(app, "input[aria-label='Verse 31']"), { timeout: 15000, message: "John 1" });
    await setValue(app, "select[aria-label='Passage chapter']", "3");
    await app.waitFor(async () => (await app.run("main", "return document.querySelectorAll('[role=dialog] input[type=checkbox]').length")) === 36, {
      timeout: 15000,
      message: "John 3's verses",
    });
    await app.run("main", "document.querySelector(\"input[aria-label='Verse 16']\").click()");
    await app.screenshot("sermon-chooser");
    await clickButton(app, "Add 1 verse");
    await app.waitFor(async () => (await sermons(app))[0]?.quotations?.length === 1, { timeout: 15000, message: "the quotation saved" });
    const [quotation] = (await sermons(app))[0].quotations;
    assert.equal(quotation.source, "John 3:16 · KJV");
    assert.deepEqual(quotation.passage, { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16"] });
    assert.match(quotation.text, /^16 For God so loved the world/);
    assert.equal(await exists(app, "[role=dialog]"), false);
    await app.screenshot("sermon-preparation");
  });
});
