// A note in a workspace tab end to end: a new note opened from "Add to workspace" in the pane
// beside a Bible pane is typed into and closed at once; reopening the closed tab shows what was
// typed, saved as a note. A PDF opened in a resource tab beside it answers Ctrl+F only while the
// focus is in it, and a passage selected in it is quoted into the note tab; the quotation's
// citation pressed in the note on the Notes page brings the PDF's tab back in the split view.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";
import { chooseFiles, textPdf } from "./resourceFiles.mjs";


const split = "[data-page-screen='Split view']";
const pane = (n) => `${split} [data-pane-index='${n}']`;
const noteTab = `${split} [data-note-tab]`;

async function element(app, css) {
  await app.use("main");
  const found = await app.webdriver("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}
const click = (app, css) => app.click("main", css);
async function type(app, css, text) {
  await app.webdriver("POST", `/element/${await element(app, css)}/value`, { text });
}
const run = (app, script, ...args) => app.run("main", script, ...args);
async function keys(app, ...values) {
  await app.use("main");
  await app.webdriver("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: values.map((value) => ({ type: "keyDown", value })).concat(values.reverse().map((value) => ({ type: "keyUp", value }))) }] });
}
const CONTROL = "\uE009";
const frames = (app) => app.runAsync("main", "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)))");
const tabLabels = (app, css) => run(app, "return [...document.querySelectorAll(arguments[0] + ' [role=tab]')].map((tab) => tab.textContent)", css);

describe("note tabs", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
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
    await app.click("main", { css: "[role=dialog] [role=tab]", text: "Notes" });
    await app.waitFor(async () => run(app, "return [...document.querySelectorAll('[role=dialog] li button')].some((button) => button.textContent === 'New note')"), { message: "the Notes list" });
    await app.click("main", { css: "[role=dialog] li button", text: "New note" });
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
    await app.click("main", { css: "[role=menuitem]", text: "Reopen closed tab" });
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

  test("a PDF in a resource tab answers Ctrl+F only with the focus in it, and quotes a passage into the note tab", async () => {
    const verse = "In the beginning God created the heaven and the earth.";
    await run(app, "location.hash = '#/bible/split'");
    await app.waitFor(async () => run(app, "return !!document.querySelector(arguments[0] + ' [data-chapter-text] [data-verse]')", pane(1)), { timeout: 30000, message: "the Bible pane" });
    // A note tab to quote into: the one reopened above, else a new one.
    if (!(await run(app, "return !!document.querySelector(arguments[0])", noteTab))) {
      await click(app, `${pane(2)} button[aria-label='Add to workspace']`);
      await app.click("main", { css: "[role=dialog] [role=tab]", text: "Notes" });
      await app.waitFor(async () => run(app, "return [...document.querySelectorAll('[role=dialog] li button')].some((button) => button.textContent === 'New note')"), { message: "the Notes list" });
      await app.click("main", { css: "[role=dialog] li button", text: "New note" });
    }
    await app.waitFor(async () => run(app, "return !!document.querySelector(arguments[0] + \" [aria-label='Note content']\")", noteTab), { timeout: 20000, message: "the note tab's editor" });

    // "Add to workspace" in the Bible pane, Resources, "Add or open resource", and the PDF chosen there.
    await click(app, `${pane(1)} button[aria-label='Add to workspace']`);
    await app.waitFor(async () => run(app, "return [...document.querySelectorAll('[role=dialog] [role=tab]')].some((tab) => tab.textContent === 'Resources')"), { message: "the picker" });
    await app.click("main", { css: "[role=dialog] [role=tab]", text: "Resources" });
    await app.waitFor(async () => run(app, "return [...document.querySelectorAll('[role=dialog] li button')].some((button) => button.textContent === 'Add or open resource')"), { message: "the Resources list" });
    await app.click("main", { css: "[role=dialog] li button", text: "Add or open resource" });
    await app.waitFor(async () => run(app, "return !!document.querySelector(arguments[0] + ' input[type=file]')", pane(1)), { message: "the resource tab's file chooser" });
    await chooseFiles(app, [["Genesis.pdf", textPdf([verse])]]);
    const span = `${pane(1)} [data-pdf-page="1"] .textLayer span`;
    await app.waitFor(async () => run(app, "return !!document.querySelector(arguments[0])", span), { timeout: 30000, message: "the PDF page with its text layer" });

    // Ctrl+F in the note beside it is not the PDF's; in the PDF it opens its find, and again
    // (with the find open) it brings the focus back to the find field.
    const findField = `${pane(1)} [data-pdf-find] input`;
    const focused = (css) => run(app, "return document.activeElement === document.querySelector(arguments[0])", css);
    await click(app, `${noteTab} [aria-label='Note content']`);
    await keys(app, CONTROL, "f");
    await frames(app);
    assert.equal(await run(app, "return !!document.querySelector(arguments[0])", findField), false, "no PDF find for a key pressed in the note");
    await click(app, `${pane(1)} [data-pdf-page-field]`);
    await keys(app, CONTROL, "f");
    await app.waitFor(() => focused(findField), { message: "the PDF find field focused" });
    await click(app, `${pane(1)} [data-pdf-page-field]`);
    await keys(app, CONTROL, "f");
    await app.waitFor(() => focused(findField), { message: "the focus back in the open find field" });
    await app.screenshot("note-tab-pdf-find");
    await keys(app, "\uE00C");
    await app.waitFor(async () => !(await run(app, "return !!document.querySelector(arguments[0])", findField)), { message: "the find closed" });

    // The selection's "Quote in note" puts the passage and its citation into the note tab. The find
    // panel left this short pane's PDF no height while it was open: the text is selected once the
    // page is shown again, drawn at its width with its text.
    await app.waitFor(
      () =>
        run(
          app,
          "const page = document.querySelector(arguments[0]); const canvas = page?.querySelector('canvas'); return !!page?.querySelector('.textLayer span') && !!canvas && Math.abs(canvas.getBoundingClientRect().width - page.getBoundingClientRect().width) < 1",
          `${pane(1)} [data-pdf-page="1"]`,
        ),
      { message: "the PDF page drawn at its width, with its text" },
    );
    await run(app, "const range = document.createRange(); range.selectNodeContents(document.querySelector(arguments[0])); const selection = document.getSelection(); selection.removeAllRanges(); selection.addRange(range);", span);
    const bar = `${pane(1)} [aria-label="PDF text selection"]`;
    await app.waitFor(() => run(app, "return [...document.querySelectorAll(arguments[0] + ' button')].some((b) => b.textContent === 'Quote in note')", bar), { message: "the selection's action bar" });
    await app.click("main", { css: `${bar} button`, text: "Quote in note" });
    await app.waitFor(async () => (await run(app, "return [...document.querySelectorAll(arguments[0] + ' blockquote')].map((quote) => quote.textContent)", noteTab)).includes(verse), {
      timeout: 20000,
      message: "the quotation in the note tab",
    });
    assert.ok(await run(app, "return !!document.querySelector(arguments[0] + ' [data-pdf-citation]')", noteTab), "its citation");
    assert.ok(await run(app, "return !!document.querySelector(arguments[0])", span), "the PDF still shown in its tab");
    assert.ok(!(await run(app, "return !!document.querySelector('[data-note-sheet]')")), "no note sheet opened");
    await app.screenshot("note-tab-pdf-quoted");
  });

  test("a PDF citation pressed in a note on the Notes page opens its PDF in a tab of the split view", async () => {
    // The PDF's tab steps back behind the Bible tab of its pane, and the note is closed in the
    // workspace, to be opened on the Notes page.
    const frontTabs = () => run(app, "return [...document.querySelectorAll(arguments[0] + ' [role=tab][aria-selected=true]')].map((tab) => tab.textContent)", split);
    await app.click("main", { xpath: "//*[@data-page-screen='Split view']//*[@data-pane-index='1']//*[@role='tab'][not(contains(., 'Genesis.pdf'))]" });
    await app.waitFor(async () => !(await frontTabs()).includes("Genesis.pdf"), { message: "the Bible tab in front" });
    await click(app, `${pane(2)} [role=tab][aria-selected=true] + button[aria-label^='Close ']`);
    await app.waitFor(async () => !(await run(app, "return !!document.querySelector(arguments[0])", noteTab)), { timeout: 20000, message: "the note tab closed" });

    await run(app, "location.hash = '#/notes'");
    await app.waitFor(async () => (await run(app, "return document.querySelector('[data-testid=notes-list]')?.textContent ?? ''")).includes("Born from above"), { timeout: 20000, message: "the note in the list" });
    await app.click("main", { xpath: "//*[@data-testid='notes-list']//li//button[contains(., 'Born from above')]" });
    await app.waitFor(async () => run(app, "return !!document.querySelector(\"[aria-label='Note content'] [data-pdf-citation]\")"), { timeout: 20000, message: "the note with its citation" });
    await click(app, "[aria-label='Note content'] [data-pdf-citation]");

    await app.waitFor(async () => (await run(app, "return document.querySelector('[data-page]')?.getAttribute('data-page')")) === "Split view", { timeout: 20000, message: "the split view" });
    await app.waitFor(async () => (await frontTabs()).includes("Genesis.pdf"), { timeout: 20000, message: "the PDF's tab in front" });
    await app.waitFor(async () => run(app, "return [...document.querySelectorAll(arguments[0] + ' [data-pdf-page=\"1\"] canvas')].some((canvas) => !canvas.closest('[hidden]'))", split), { timeout: 30000, message: "its cited page drawn" });
    assert.ok(!(await run(app, "return [...document.querySelectorAll('[role=dialog] h2')].some((title) => title.textContent === 'Study resources')")), "no study resources dialog");
    await app.screenshot("note-citation-opened-in-split-view");
  });
});
