// Where the Notes page leads, in the real window: a passage citation in the note open on the
// Notes page brings the note into the split view beside the cited chapter, and a passage quoted
// from the Bible page's study resources into that note shows the note with the quotation; below
// 850 px the list header's "Collections" opens the collections as a side sheet with their
// counts; the daily page offers only the sections that have something to show. At the window's
// own size and a large one, in English and Amharic.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";
import { chooseFiles, textPdf } from "./resourceFiles.mjs";

const run = (app, script, ...args) => app.run("main", script, ...args);
const present = (app, css) => run(app, "return !!document.querySelector(arguments[0])", css);
const shownPage = (app) => run(app, "return document.querySelector('[data-page]')?.getAttribute('data-page') ?? null");
async function setSize(app, width, height) {
  await app.use("main");
  await app.webdriver("POST", "/window/rect", { x: 0, y: 0, width, height });
  await app.waitFor(async () => (await run(app, "return [innerWidth, innerHeight].join('x')")) === `${width}x${height}`, { message: `a ${width}×${height} window` });
}
async function keys(app, ...values) {
  await app.use("main");
  await app.webdriver("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: values.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]) }] });
}
const ESCAPE = "\uE00C";
const row = (title) => ({ xpath: `//*[@data-testid='notes-list']//li//button[contains(., '${title}')]` });
const citation = { abbreviation: "KJV", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16"] };
const paragraph = (...content) => ({ type: "paragraph", content });

describe("where the Notes page leads", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    const library = await app.invoke("main", "get_library");
    assert.equal(library.ok, true, library.error);
    const kjv = library.value.translations.find((translation) => translation.abbreviation === "KJV");
    const notebook = await app.invoke("main", "save_notebook", { id: null, name: "Sermon prep" });
    assert.equal(notebook.ok, true, notebook.error);
    const notes = [
      ["Cited", [paragraph({ type: "text", text: "See " }, { type: "passageCitation", attrs: { ...citation, language: kjv.language } })], null],
      ["Reading notes", [paragraph({ type: "text", text: "My thoughts." })], notebook.value.id],
    ];
    for (const [title, content, notebookId] of notes) {
      const saved = await app.invoke("main", "autosave_note", { key: crypto.randomUUID(), request: { id: null, position: null, verses: [], title, content: { type: "doc", content }, notebookId, tags: [] } });
      assert.equal(saved.ok, true, saved.error);
      assert.ok(saved.value.note, `${title} saved as a note`);
    }
    // The drafts those saves left are not what these tests are about.
    for (const draft of (await app.invoke("main", "get_note_drafts")).value) await app.invoke("main", "delete_note_draft", { key: draft.key });
    await run(app, "location.hash = '#/notes'; location.reload()");
    await app.waitFor(async () => (await run(app, "return document.querySelector('[data-testid=notes-list]')?.textContent ?? ''")).includes("Reading notes"), { timeout: 30000, message: "the notes listed" });
  });
  after(async () => app && (await app.stop()));

  test("a passage quoted from the study resources into the note open on the Notes page shows that note with it", async () => {
    await setSize(app, 1280, 900);
    await app.click("main", row("Reading notes"));
    await app.waitFor(() => present(app, "[data-page-screen=Notes] input[aria-label='Note title']"), { timeout: 20000, message: "the note open on the Notes page" });
    await run(app, "location.hash = '#/bible'");
    await app.waitFor(async () => (await shownPage(app)) === "Bible", { message: "the Bible page" });
    await app.click("main", "[data-sidebar-action=resources]");
    await app.waitFor(() => present(app, "[role=dialog] input[type=file]"), { timeout: 15000, message: "the study resources" });
    const verse = "In the beginning God created the heaven and the earth.";
    await chooseFiles(app, [["Genesis.pdf", textPdf([verse])]]);
    const span = "[role=dialog] [data-pdf-page='1'] .textLayer span";
    await app.waitFor(() => present(app, span), { timeout: 30000, message: "the PDF page with its text" });
    await run(app, "const range = document.createRange(); range.selectNodeContents(document.querySelector(arguments[0])); const selection = document.getSelection(); selection.removeAllRanges(); selection.addRange(range);", span);
    const bar = "[aria-label='PDF text selection']";
    await app.waitFor(() => run(app, "return [...document.querySelectorAll(arguments[0] + ' button')].some((b) => b.textContent === 'Quote in note')", bar), { message: "the selection's action bar" });
    await app.click("main", { css: `${bar} button`, text: "Quote in note" });

    await app.waitFor(async () => (await shownPage(app)) === "Split view", { timeout: 20000, message: "the split view" });
    const tab = "[data-page-screen='Split view'] [data-note-tab]";
    await app.waitFor(async () => (await run(app, "return [...document.querySelectorAll(arguments[0] + ' blockquote')].map((quote) => quote.textContent)", tab)).includes(verse), { timeout: 20000, message: "the quotation in the shown note" });
    // The note the quotation went into is the one shown, with what it held.
    assert.equal(await run(app, "return [...document.querySelectorAll(arguments[0] + \" input[aria-label='Note title']\")].map((field) => field.value).join()", tab), "Reading notes");
    assert.match(await run(app, "return document.querySelector(arguments[0] + \" [aria-label='Note content']\").textContent", tab), /^My thoughts\./);
    assert.equal(await present(app, "[data-page-screen=Notes] input[aria-label='Note title']"), false, "the Notes page gave the note up");
    await app.screenshot("notes-follow-quote-1280");
  });

  test("a passage citation in the note open on the Notes page opens the chapter beside the note in the split view", async () => {
    await run(app, "location.hash = '#/notes'");
    await app.click("main", row("Cited"));
    const follow = "[data-page-screen=Notes] [aria-label='Note content'] button[aria-label='Open John 3:16 (KJV)']";
    await app.waitFor(() => present(app, follow), { timeout: 20000, message: "the note with its citation" });
    await app.click("main", follow);
    await app.waitFor(async () => (await shownPage(app)) === "Split view", { timeout: 20000, message: "the split view" });
    const noteTitle = "[data-page-screen='Split view'] [data-note-tab] input[aria-label='Note title']";
    await app.waitFor(async () => (await run(app, "return [...document.querySelectorAll(arguments[0])].map((field) => field.value)", noteTitle)).includes("Cited"), { timeout: 20000, message: "the note in a tab" });
    await app.waitFor(() => present(app, "[data-page-screen='Split view'] [data-chapter-text] [data-verse='16']"), { timeout: 20000, message: "John 3:16 beside it" });
    assert.equal(await present(app, "[data-page-screen=Notes] input[aria-label='Note title']"), false, "the Notes page gave the note up");
    await app.screenshot("notes-follow-citation-1280");
  });

  for (const language of ["en", "am"]) {
    test(`below 850 px "Collections" opens the collections as a side sheet (${language})`, async () => {
      if (language === "am") {
        await run(app, "localStorage.setItem('eluvora-app-preferences', JSON.stringify({ ...JSON.parse(localStorage.getItem('eluvora-app-preferences') ?? '{}'), uiLanguage: 'am' })); location.hash = '#/notes'; location.reload()");
        await app.waitFor(async () => (await run(app, "return document.documentElement.lang")) === "am", { timeout: 30000, message: "the interface in Amharic" });
      }
      await setSize(app, 800, 600);
      await run(app, "location.hash = '#/notes'");
      await app.waitFor(async () => (await shownPage(app)) === "Notes", { message: "the Notes page" });
      // The page takes its narrow layout when it has heard of the new size, a render after the
      // window's own size changed.
      await app.waitFor(() => run(app, "return !!document.querySelector('[data-page-screen=Notes] section header button[aria-haspopup=dialog]')"), {
        message: "the Collections button in the list header",
      });
      assert.equal(await present(app, "[data-page-screen=Notes] nav"), false, "no collections pane at 800 px");
      await app.click("main", "[data-page-screen=Notes] section header button[aria-haspopup=dialog]");
      await app.waitFor(() => present(app, "[data-collections-sheet] nav"), { message: "the side sheet" });
      const counts = await run(app, "return [...document.querySelectorAll('[data-collections-sheet] nav button[aria-pressed]')].map((b) => b.lastElementChild.textContent)");
      assert.deepEqual(counts, ["2", "1", "1"]);
      assert.ok(await present(app, "[data-collections-sheet] nav button[aria-label$='Sermon prep']"), "the collection's row menu");
      assert.ok(await run(app, "return document.querySelector('[data-collections-sheet]').contains(document.activeElement)"), "the sheet holds the focus");
      await app.screenshot(`notes-collections-sheet-800-${language}`);
      await keys(app, ESCAPE);
      await app.waitFor(async () => !(await present(app, "[data-collections-sheet]")), { message: "Escape closes the sheet" });
      await app.click("main", "[data-page-screen=Notes] section header button[aria-haspopup=dialog]");
      await app.waitFor(() => present(app, "[data-collections-sheet] nav"), { message: "the side sheet again" });
      await app.click("main", { xpath: "//*[@data-collections-sheet]//nav//button[contains(., 'Sermon prep')]" });
      await app.waitFor(async () => !(await present(app, "[data-collections-sheet]")), { message: "the choice closes the sheet" });
      assert.equal(await run(app, "return document.querySelector('[data-page-screen=Notes] section header h2').textContent"), "Sermon prep");

      await run(app, "location.hash = '#/home/daily'");
      await app.waitFor(() => present(app, "[data-page-screen=Daily] [role=tablist]"), { timeout: 20000, message: "the daily page" });
      assert.equal(await run(app, "return document.querySelectorAll('[data-page-screen=Daily] [role=tablist] [role=tab]').length"), 2, "Reflection and Prayers only");
      await app.screenshot(`daily-tabs-800-${language}`);
    });
  }
});
