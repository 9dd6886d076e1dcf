// The note editors' layout in the real window: a note taller than its pane scrolls inside the
// advanced editor (docked in the Notes page and floating) while "Done" stays pressable; the
// basic editor draws lists and quotations as lists and quotations; "Copy as Markdown", chosen
// from the Export menu, reaches the clipboard; the row menu deletes a note.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { setValue, startApp } from "./harness.mjs";


const text = (content) => ({ type: "text", text: content });
const paragraph = (content) => ({ type: "paragraph", content: [text(content)] });
const cell = (type, content) => ({ type, content: [paragraph(content)] });
/** A study outline followed by a table and enough paragraphs to be far taller than any pane. */
const longNote = {
  type: "doc",
  content: [
    { type: "heading", attrs: { level: 2 }, content: [text("Observation")] },
    ...Array.from({ length: 60 }, (_, i) => paragraph(`Line ${i + 1} of the study.`)),
    { type: "table", content: [
      { type: "tableRow", content: [cell("tableHeader", "Verse"), cell("tableHeader", "Word")] },
      { type: "tableRow", content: [cell("tableCell", "16"), cell("tableCell", "loved")] },
    ] },
    paragraph("The last line."),
  ],
};
const listNote = {
  type: "doc",
  content: [
    { type: "bulletList", content: [{ type: "listItem", content: [paragraph("First point")] }, { type: "listItem", content: [paragraph("Second point")] }] },
    { type: "orderedList", attrs: { start: 1 }, content: [{ type: "listItem", content: [paragraph("Step one")] }] },
    { type: "blockquote", content: [paragraph("For God so loved the world")] },
  ],
};

const request = (title, content) => ({ id: null, position: null, verses: [], title, content, notebookId: null, tags: [] });
const menuItem = (name) => ({ xpath: `//*[@role='menuitem'][normalize-space()='${name}']` });

describe("note editors in the real window", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    for (const [key, title, content] of [["long-study", "Long study", longNote], ["lists", "Lists", listNote]]) {
      const saved = await app.invoke("main", "autosave_note", { key, request: request(title, content) });
      assert.equal(saved.ok, true, saved.error);
    }
    // The window's notes store reads the new notes as the page loads again.
    await app.run("main", "window.location.hash = '#/notes'; window.location.reload()").catch(() => {});
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-testid=notes-list]')?.textContent ?? ''")).includes("Long study"), { timeout: 30000, message: "the notes listed" });
  });
  after(async () => app && (await app.stop()));

  const openRow = async (title) => {
    await app.click("main", { xpath: `//*[@data-testid='notes-list']//button[.//span[normalize-space()='${title}']]` });
  };
  const closeEditor = async () => {
    await app.click("main", "[data-note-sheet] footer button.bg-primary, [aria-label='Note editor'] footer button.bg-primary");
    await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector('footer [data-testid=note-save-status]')")), { message: "the editor closed" });
  };

  test("a long advanced note scrolls inside its editor, docked and floating, and Done stays pressable", async () => {
    await openRow("Long study");
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[aria-label=\"Advanced note content\"]')?.textContent ?? ''")).includes("The last line."), { timeout: 20000, message: "the advanced editor" });
    const scrolls = async () =>
      app.run(
        "main",
        `const box = document.querySelector('[data-testid=advanced-note-scroll]');
         const before = box.scrollTop;
         box.scrollTop = box.scrollHeight;
         const moved = box.scrollTop > before;
         const footer = document.querySelector('[data-testid=note-save-status]').closest('footer').getBoundingClientRect();
         const last = [...box.querySelectorAll('p')].at(-1).getBoundingClientRect();
         const shown = box.getBoundingClientRect();
         return { moved, overflows: box.scrollHeight > box.clientHeight + 100, footerInWindow: footer.bottom <= window.innerHeight + 1, lastInBox: last.bottom <= shown.bottom + 1 };`,
      );
    assert.deepEqual(await scrolls(), { moved: true, overflows: true, footerInWindow: true, lastInBox: true });
    await app.screenshot("note-editor-long-docked");

    await app.run(
      "main",
      `const tools = document.querySelector('select[aria-label="Note tools"]');
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(tools, "float");
       tools.dispatchEvent(new Event("change", { bubbles: true }));`,
    );
    await app.waitFor(async () => await app.run("main", "return !!document.querySelector('[aria-label=\"Resize floating note\"]')"), { message: "the floating panel" });
    await app.run("main", "document.querySelector('[data-testid=advanced-note-scroll]').scrollTop = 0");
    assert.deepEqual(await scrolls(), { moved: true, overflows: true, footerInWindow: true, lastInBox: true });
    await app.screenshot("note-editor-long-floating");
    // Hit-tested: a covered "Done" fails here with what covers it.
    await app.click("main", { xpath: "//footer//button[normalize-space()='Done']" });
    await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector('[aria-label=\"Advanced note content\"]')")), { message: "the editor closed" });
  });

  test("the basic editor draws bullets, numbers and a quotation bar", async () => {
    await openRow("Lists");
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[aria-label=\"Note content\"]')?.textContent ?? ''")).includes("Step one"), { timeout: 20000, message: "the basic editor" });
    const looks = await app.run(
      "main",
      `const area = document.querySelector('[aria-label="Note content"]');
       const style = (css) => getComputedStyle(area.querySelector(css));
       const item = area.querySelector('ul > li').getBoundingClientRect().left - area.getBoundingClientRect().left;
       return { bullets: style('ul').listStyleType, numbers: style('ol').listStyleType, indented: item > 30, bar: style('blockquote').borderInlineStartWidth };`,
    );
    assert.deepEqual(looks, { bullets: "disc", numbers: "decimal", indented: true, bar: "4px" });
    await app.screenshot("note-editor-lists");
    await closeEditor();
  });

  test("Copy as Markdown from the Export menu writes the clipboard", async () => {
    await openRow("Long study");
    await app.waitFor(async () => await app.run("main", "return !!document.querySelector('[aria-label=\"Advanced note content\"]')"), { timeout: 20000, message: "the advanced editor" });
    await app.click("main", { xpath: "//*[@role='toolbar']//button[normalize-space()='Export']" });
    await app.click("main", menuItem("Copy as Markdown"));
    await app.waitFor(async () => (await app.run("main", "return [...document.querySelectorAll('.eluvora-toast')].map((toast) => toast.textContent).join('|')")).includes("Copied"), {
      message: "the copy confirmed",
    });
    // The toast comes only once the clipboard took the text (a refused write is said as an error);
    // the web view lets no script read the clipboard back without a user's paste.
    await closeEditor();
  });

  test("the row menu deletes a note after asking", async () => {
    await app.click("main", "button[aria-label='Note actions: Lists']");
    await app.click("main", menuItem("Delete note"));
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[role=dialog]')?.textContent ?? ''")).includes("This note will be permanently removed from this device."), { message: "the question" });
    await app.click("main", "[role=dialog] button.bg-primary");
    await app.waitFor(async () => !(await app.run("main", "return document.querySelector('[data-testid=notes-list]').textContent")).includes("Lists"), { message: "the note gone" });
    const notes = await app.invoke("main", "get_notes");
    assert.deepEqual(notes.value.map((note) => note.title), ["Long study"]);
  });
  test("a note with unsaved words goes beside the reader and back in a narrow window, into a tab and back in a wide one, and keeps them", async () => {
    const saved = await app.invoke("main", "autosave_note", { key: "porches", request: request("Bethesda", { type: "doc", content: [paragraph("Five porches.")] }) });
    assert.equal(saved.ok, true, saved.error);
    await app.run("main", "window.location.hash = '#/notes'; window.location.reload()").catch(() => {});
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-testid=notes-list]')?.textContent ?? ''")).includes("Bethesda"), { timeout: 30000, message: "the note listed" });
    const rect = await app.webdriver("GET", "/window/rect");
    const title = (scope) => `${scope} input[aria-label='Note title']`;
    const titleOf = (scope) => app.run("main", "return document.querySelector(arguments[0])?.value ?? null", title(scope));
    // Pressed where it lies, the field takes the words at its end (End, then the words).
    const type = async (css, words) => {
      await app.click("main", css);
      const found = await app.webdriver("POST", "/element", { using: "css selector", value: css });
      await app.webdriver("POST", `/element/${Object.values(found)[0]}/value`, { text: `\uE010${words}` });
    };
    // The switch is a choice in "Note tools": the menu, brought into view as a person would
    // scroll to it, must be what lies under its centre.
    const choose = async (scope, label) => {
      const menu = `${scope} select[aria-label='Note tools']`;
      const seen = await app.run(
        "main",
        `const menu = document.querySelector(arguments[0]);
         menu.scrollIntoView({ block: "center" });
         const box = menu.getBoundingClientRect();
         const under = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
         return { option: [...menu.options].find((option) => option.value === "presentation")?.textContent ?? null, uncovered: menu === under || menu.contains(under) };`,
        menu,
      );
      assert.deepEqual(seen, { option: label, uncovered: true });
      await setValue(app, menu, "presentation");
    };
    const sized = async (width, height) => {
      await app.webdriver("POST", "/window/rect", { width, height });
      await app.waitFor(async () => (await app.run("main", "return innerWidth")) === width, { message: `a window ${width} wide` });
    };
    try {
      await sized(700, 600);
      await openRow("Bethesda");
      await app.waitFor(async () => (await titleOf("[data-note-sheet]")) === "Bethesda", { timeout: 20000, message: "the sheet" });
      await type(title("[data-note-sheet]"), " pool");

      await choose("[data-note-sheet]", "Read beside");
      await app.waitFor(async () => (await titleOf("[data-note-beside]")) === "Bethesda pool", { message: "the note beside the reader" });
      assert.equal(await app.run("main", "return location.hash + ' ' + !!document.querySelector('[data-note-sheet]')"), "#/bible/split false");
      // Beside the reader nothing covers the note: its title, its text and Done take presses.
      await type(title("[data-note-beside]"), ", troubled");
      await app.click("main", "[data-note-beside] [aria-label='Note content']");
      await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-split-primary] [data-chapter-text] [data-verse]')"), { timeout: 30000, message: "the reader beside it" });
      await app.screenshot("note-beside-reader-narrow");

      await choose("[data-note-beside]", "Open full screen");
      await app.waitFor(async () => (await titleOf("[data-note-sheet]")) === "Bethesda pool, troubled", { message: "the note back in its sheet" });
      assert.equal(await app.run("main", "return !!document.querySelector('[data-note-beside]')"), false);

      await sized(800, 600);
      await choose("[data-note-sheet]", "Open in split view");
      await app.waitFor(async () => (await titleOf("[data-note-tab]")) === "Bethesda pool, troubled", { timeout: 20000, message: "the note in a tab" });
      await type(title("[data-note-tab]"), ", healed");
      await choose("[data-note-tab]", "Open in dialog");
      await app.waitFor(async () => (await titleOf("[data-note-sheet]")) === "Bethesda pool, troubled, healed", { timeout: 20000, message: "the note in its dialog" });
      await app.click("main", "[data-note-sheet] footer button.bg-primary");
      await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector('[data-note-sheet]')")), { message: "the editor closed" });
      const notes = await app.invoke("main", "get_notes");
      assert.ok(notes.value.some((note) => note.title === "Bethesda pool, troubled, healed"), JSON.stringify(notes.value.map((note) => note.title)));
    } finally {
      await app.webdriver("POST", "/window/rect", { width: rect.width, height: rect.height });
    }
  });
});
