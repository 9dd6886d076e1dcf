// Sermon projects end to end in the real window: a new project's manuscript saves itself after a
// pause in typing, John 3:16 quoted through the passage chooser is saved with its passage, a
// study note and an imported resource are attached and opened from the project, and the
// manuscript is exported as a Word file into Downloads.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { setValue, startApp } from "./harness.mjs";


const exists = (app, css) => app.run("main", "return !!document.querySelector(arguments[0])", css);
const clickButton = (app, label) => app.click("main", { css: "button", text: label });
async function sermons(app) {
  const library = await app.invoke("main", "get_personal_library");
  assert.equal(library.ok, true, library.error);
  return library.value.sermons;
}

describe("Sermon projects in the real window", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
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
    await app.click("main", "input[aria-label='Verse 16']");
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

  test("a study note and an imported resource are attached to the project and open from it", async () => {
    const note = await app.invoke("main", "save_note", {
      request: { id: null, position: null, verses: [], title: "Love of God", content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "God is love." }] }] }, tags: [], notebookId: null },
    });
    assert.equal(note.ok, true, note.error);
    const imported = await app.invoke("main", "import_study_resources", { files: [{ name: "Creation.md", text: "# Creation\n\nIn the beginning God created the heaven and the earth." }] });
    assert.equal(imported.ok, true, imported.error);
    const resources = await app.invoke("main", "get_study_resources");
    const resource = resources.value.find((entry) => entry.name === "Creation.md");
    // The page reads notes and resources when it loads; the project is opened again from the list.
    await app.run("main", "window.location.reload()");
    await app.waitFor(async () => app.run("main", "return [...document.querySelectorAll('[aria-label=\"Sermon projects\"] button')].some((b) => b.textContent.startsWith('Grace upon grace'))"), {
      timeout: 30000,
      message: "the project listed after the reload",
    });
    await app.click("main", { css: "[aria-label='Sermon projects'] button", prefix: "Grace upon grace" });
    await app.waitFor(async () => app.run("main", "return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Preparation')"), { timeout: 15000, message: "the project open" });
    await clickButton(app, "Preparation");
    await app.waitFor(async () => await exists(app, `select[aria-label='Attach study note'] option[value='${note.value.linkKey}']`), { timeout: 15000, message: "the note offered" });
    await setValue(app, "select[aria-label='Attach study note']", note.value.linkKey);
    await app.waitFor(async () => await exists(app, `select[aria-label='Attach sermon resource'] option[value='${resource.id}']`), { timeout: 15000, message: "the resource offered" });
    await setValue(app, "select[aria-label='Attach sermon resource']", String(resource.id));
    await app.waitFor(async () => {
      const [project] = await sermons(app);
      return JSON.stringify([project.noteKeys, project.resourceIds]) === JSON.stringify([[note.value.linkKey], [resource.id]]);
    }, { timeout: 15000, message: "the links saved" });
    await app.screenshot("sermon-links");

    await clickButton(app, "Creation.md");
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[role=dialog] article h1')?.textContent")) === "Creation", {
      timeout: 15000,
      message: "the resource open at its first section",
    });
    await app.run("main", "document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");
    await app.waitFor(async () => !(await exists(app, "[role=dialog]")), { timeout: 15000, message: "the resources window closed" });
    await clickButton(app, "Love of God");
    await app.waitFor(async () => (await app.run("main", "return document.querySelector(\"input[aria-label='Note title']\")?.value")) === "Love of God", {
      timeout: 15000,
      message: "the linked note open",
    });
    await app.screenshot("sermon-linked-note");
    await app.click("main", "button[aria-label='Close note editor']");
    await app.waitFor(async () => !(await exists(app, "input[aria-label='Note title']")), { timeout: 15000, message: "the note editor closed" });
  });

  test("Export Word writes the manuscript into Downloads as a .docx", async () => {
    await clickButton(app, "Manuscript");
    await app.waitFor(async () => app.run("main", "return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Export Word' && !b.disabled)"), { timeout: 15000, message: "Export Word enabled" });
    await clickButton(app, "Export Word");
    const downloads = join(app.home, "Downloads");
    const name = await app.waitFor(async () => readdirSync(downloads).find((file) => file.endsWith(".docx")) ?? null, { timeout: 30000, message: "the Word file in Downloads" });
    assert.equal(name, "sermon-Grace-upon-grace.docx");
    const body = execFileSync("unzip", ["-p", join(downloads, name), "word/document.xml"], { encoding: "utf8" });
    assert.match(body, /Of his fulness have all we received/);
    assert.match(execFileSync("unzip", ["-p", join(downloads, name), "docProps/core.xml"], { encoding: "utf8" }), /Grace upon grace/);
  });
});
