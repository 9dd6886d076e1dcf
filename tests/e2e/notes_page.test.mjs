// Writing, finding and exporting a note end to end in the real window: a note is added to
// John 3:16 from the verse menu and typed into; after a restart it is found on the Notes page
// and through its marker in the reader, opened in its own window, and exported there as a Word
// document and a PDF, which `unzip -t` and `pdfinfo` open. The window's Bible study tools then
// insert an outline and verses, and the Notes page's actions menu files and backs up notes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { copyHome, setValue, startApp } from "./harness.mjs";
import { openVerseMenu } from "./verseMenu.mjs";


async function closeAndSave(app) {
  await app.close();
  const saved = mkdtempSync(join(tmpdir(), "eluvora-e2e-notes-"));
  copyHome(app.home, saved);
  return saved;
}

async function element(app, label, css) {
  await app.use(label);
  const found = await app.webdriver("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}
const click = (app, label, css) => app.click(label, css);
async function type(app, label, css, text) {
  await app.webdriver("POST", `/element/${await element(app, label, css)}/value`, { text });
}
const text = (app, label, css) => app.run(label, "return document.querySelector(arguments[0])?.textContent ?? null", css);
const status = (app) => text(app, "main", "[data-testid=note-save-status]");

/** A profile that starts on the Bible page in study mode, at John 3 of the built-in KJV. */
async function johnThreeHome() {
  const app = await startApp();
  try {
    await app.waitForMain();
    await app.run(
      "main",
      `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, startPage: "Bible" }));
       localStorage.setItem("eluvora-reading-preferences", JSON.stringify({ mode: "study" }));`,
    );
    const library = await app.invoke("main", "get_library");
    assert.equal(library.ok, true, library.error);
    const kjv = library.value.translations.find((translation) => translation.abbreviation === "KJV");
    assert.ok(kjv, "the built-in KJV");
    const saved = await app.invoke("main", "save_reading_position", { position: { translationId: kjv.id, bookCode: "JHN", chapter: 3 }, recordHistory: true });
    assert.equal(saved.ok, true, saved.error);
    await app.waitForLocalStorageSaved();
    return await closeAndSave(app);
  } finally {
    await app.stop();
  }
}

const verse16 = "[data-chapter-text] [data-verse='16']";
const menuItem = (name) => ({ xpath: `//*[@role='menuitem'][normalize-space()='${name}']` });
const exportNames = { docx: "Word document (.docx)", pdf: "PDF document (.pdf)" };
/** Chooses an export from the advanced editor's Export menu, pressed as a person would. */
async function exportAs(app, label, kind) {
  await app.click(label, { xpath: "//*[@role='toolbar']//button[normalize-space()='Export']" });
  await app.click(label, menuItem(exportNames[kind]));
}

describe("notes in the real window", () => {
  const homes = [];
  let first;
  let second;
  let noteId;
  before(async () => {
    homes.push(await johnThreeHome());
    first = await startApp({ setupHome: ({ home }) => copyHome(homes[0], home) });
    await first.waitForMain();
  });
  after(async () => {
    for (const app of [first, second]) if (app) await app.stop();
    for (const home of homes) rmSync(home, { recursive: true, force: true });
  });

  test("a note added to John 3:16 from the verse menu is saved as it is typed", async () => {
    await first.waitFor(async () => (await first.run("main", "return !!document.querySelector(arguments[0])", verse16)), { timeout: 30000, message: "John 3:16" });
    await openVerseMenu(first, verse16);
    await first.waitFor(async () => (await first.run("main", "return [...document.querySelectorAll('[role=menuitem]')].some((item) => item.textContent === 'Add note')")), { message: "the verse menu" });
    await first.screenshot("notes-verse-menu");
    await first.click("main", { css: "[role=menuitem]", text: "Add note" });
    await first.waitFor(async () => (await first.run("main", "return !!document.querySelector('[aria-label=\"Note content\"]')")), { message: "the note editor" });
    assert.match(await text(first, "main", "[data-note-sheet]"), /John 3:16 · KJV/);

    await type(first, "main", "input[aria-label='Note title']", "God so loved");
    await click(first, "main", "[aria-label='Note content']");
    await type(first, "main", "[aria-label='Note content']", "Love that gives everything.");
    await first.waitFor(async () => (await status(first)) === "Saved on this device", { timeout: 15000, message: "the autosave" });
    const notes = await first.invoke("main", "get_notes");
    assert.equal(notes.ok, true, notes.error);
    assert.equal(notes.value.length, 1);
    assert.equal(notes.value[0].title, "God so loved");
    assert.equal(notes.value[0].plainText, "Love that gives everything.");
    assert.deepEqual([notes.value[0].bookCode, notes.value[0].chapter, notes.value[0].verses], ["JHN", 3, ["16"]]);
    noteId = notes.value[0].id;
    await first.screenshot("notes-editor-typed");
  });

  test("after a restart the note is on the Notes page and behind its marker in the reader", async () => {
    homes.push(await closeAndSave(first));
    await first.stop();
    first = null;
    second = await startApp({ setupHome: ({ home }) => copyHome(homes[1], home) });
    await second.waitForMain();

    await second.run("main", "window.location.hash = '#/notes'");
    await second.waitFor(async () => (await text(second, "main", "[data-testid=notes-list]"))?.includes("God so loved"), { timeout: 20000, message: "the note in the list" });
    assert.equal(await text(second, "main", "[data-testid=notes-summary]"), "1 note");
    await type(second, "main", "input[aria-label='Search notes']", "3:16");
    assert.match(await text(second, "main", "[data-testid=notes-list]"), /God so loved/);
    await click(second, "main", "[data-testid=notes-list] li button");
    await second.waitFor(async () => (await text(second, "main", "[aria-label='Note content']"))?.includes("Love that gives everything."), { message: "the note opened" });
    await second.screenshot("notes-page-note-open");
    await click(second, "main", "button[aria-label='Close note editor']");
    await second.waitFor(async () => !(await second.run("main", "return !!document.querySelector('[aria-label=\"Note content\"]')")), { message: "the editor closed" });

    await second.run("main", "window.location.hash = '#/bible'");
    const marker = "button[aria-label='Open note for John 3:16']";
    await second.waitFor(async () => await second.run("main", "return !!document.querySelector(arguments[0])", marker), { timeout: 20000, message: "the note marker" });
    await click(second, "main", marker);
    await second.waitFor(async () => (await text(second, "main", "[aria-label='Note content']"))?.includes("Love that gives everything."), { message: "the note from its marker" });
    await second.screenshot("notes-marker-opened");
  });

  test("the note opens in its own window and exports a Word document and a PDF that open", async () => {
    await setValue(second, "select[aria-label='Note tools']", "window", "main");
    const label = `note-editor-${noteId}`;
    await second.waitFor(async () => (await second.labels()).includes(label), { timeout: 20000, message: "the note window" });
    await second.waitFor(async () => (await text(second, label, "[aria-label='Advanced note content']"))?.includes("Love that gives everything."), { timeout: 20000, message: "the note in its window" });
    assert.equal(await second.run("main", "return !!document.querySelector('[aria-label=\"Note content\"]')"), false, "the in-app editor closed");
    // The whole screen: a WebDriver screenshot of a second window can hang on a loaded machine.
    await second.screenshot("notes-window");

    const downloads = join(second.home, "Downloads");
    for (const [kind, file] of [["docx", "God-so-loved.docx"], ["pdf", "God-so-loved.pdf"]]) {
      await exportAs(second, label, kind);
      await second.waitFor(async () => existsSync(join(downloads, file)), { timeout: 20000, message: `the ${kind} export` });
    }
    assert.deepEqual(readdirSync(downloads).sort(), ["God-so-loved.docx", "God-so-loved.pdf"]);
    const zip = execFileSync("unzip", ["-t", join(downloads, "God-so-loved.docx")], { encoding: "utf8" });
    assert.match(zip, /No errors detected/);
    assert.match(zip, /word\/document\.xml/);
    const info = execFileSync("pdfinfo", [join(downloads, "God-so-loved.pdf")], { encoding: "utf8" });
    assert.match(info, /Title:\s+God so loved/);
    assert.match(info, /Creator:\s+Eluvora/);
    assert.match(info, /Pages:\s+1/);

    // A second export never replaces the first.
    await exportAs(second, label, "pdf");
    await second.waitFor(async () => existsSync(join(downloads, "God-so-loved-1.pdf")), { timeout: 20000, message: "the numbered export" });
  });

  test("the note window's Bible study tools insert an outline and verses", async () => {
    const label = `note-editor-${noteId}`;
    const content = () => text(second, label, "[aria-label='Advanced note content']");
    await setValue(second, "select[aria-label='Bible study tools']", "outline", label);
    await second.waitFor(async () => /Observation.*Interpretation.*Application.*Prayer/.test((await content()) ?? ""), { message: "the study outline" });

    await setValue(second, "select[aria-label='Bible study tools']", "verses", label);
    const verse = "[role=dialog] input[aria-label='Verse 16']";
    await second.waitFor(async () => await second.run(label, "return !!document.querySelector(arguments[0])", verse), { timeout: 20000, message: "the chooser's verses" });
    assert.equal(await second.run(label, "return document.querySelector('[role=dialog]').getAttribute('aria-label')"), "Insert Bible verses");
    await second.click(label, verse);
    await second.screenshot("notes-window-chooser");
    await second.click(label, "[role=dialog] button:last-child");
    await second.waitFor(async () => ((await content()) ?? "").includes("16 For God so loved the world"), { timeout: 20000, message: "the quoted verse" });
    await second.waitFor(async () => (await second.invoke(label, "get_notes")).value?.[0]?.plainText.includes("For God so loved the world"), { timeout: 20000, message: "the quotation saved" });
    await second.screenshot("notes-window-study-tools");
  });

  test("the Notes actions menu creates a collection and opens export and backup", async () => {
    await second.run("main", "window.location.hash = '#/notes'");
    const actions = "button[aria-label='Notes actions']";
    await second.waitFor(async () => await second.run("main", "return !!document.querySelector(arguments[0])", actions), { timeout: 20000, message: "the notes actions" });
    await second.click("main", actions);
    await second.waitFor(async () => await second.run("main", "const item = [...document.querySelectorAll('[role=menuitem]')].find((i) => i.textContent === 'New collection'); return !!item && !item.hasAttribute('data-disabled')"), { timeout: 20000, message: "the notes actions ready" });
    await second.click("main", menuItem("New collection"));
    await second.waitFor(async () => await second.run("main", "return !!document.querySelector(\"[role=dialog][aria-label='New collection'] input\")"), { message: "the new collection dialog" });
    await type(second, "main", "[role=dialog] input", "Sermons");
    await click(second, "main", "[role=dialog] button:last-child");
    await second.waitFor(async () => (await text(second, "main", "section[aria-label=Notes] h2")) === "Sermons", { timeout: 20000, message: "the new collection shown" });

    await second.click("main", actions);
    await second.click("main", menuItem("Export and backup"));
    await second.waitFor(async () => (await text(second, "main", "[role=dialog]"))?.includes("Keep a copy of your notes."), { message: "the export and backup dialog" });
    await second.screenshot("notes-actions-backup");
  });
});
