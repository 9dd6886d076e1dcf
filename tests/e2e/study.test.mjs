// The passage study pane in the real window: the library holds John 3:16's rows of the
// generated Strong's study package (build/generated/study.json: its tagged verse and the
// dictionary entries of its numbers, copied into the library's study tables as the installer
// stores them), the reader selects John 3:16 and opens "Strong’s", which opens in a study tab of
// the split view beside the passage, showing the tagged KJV text and the dictionary entry of G25.
// A cross reference's verse then opens the verse menu: its highlight reaches the Bible tab the
// reference opens in, and "Add note" opens the note editor in a tab beside the study.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { chooseTranslation, choosePassage } from "./passagePicker.mjs";
import { copyHome, sourceDir, startApp } from "./harness.mjs";

const buildDir = process.env.ELUVORA_BINARY ? join(process.env.ELUVORA_BINARY, "..") : join(sourceDir, "build");


const quote = (text) => `'${String(text).replaceAll("'", "''")}'`;

const at = (bookCode, chapter, verse) => ({ bookCode, chapter, verse });
const crossReference = { source: at("JHN", 3, "16"), start: at("ROM", 5, "8"), end: at("ROM", 5, "8"), votes: 1 };

/** The package's rows for one verse, written as the installer writes them. */
function studyRows(bookCode, chapter, verse) {
  const study = JSON.parse(readFileSync(join(buildDir, "generated/study.json"), "utf8"));
  const tagged = study.verses.find((v) => v.bookCode === bookCode && v.chapter === chapter && v.verse === verse);
  const entries = study.entries.filter((entry) => tagged.numbers.includes(entry.number));
  const sql = [
    "BEGIN;",
    `INSERT INTO strongs_verses(book_code,chapter,verse,data) VALUES(${quote(bookCode)},${chapter},${quote(verse)},${quote(JSON.stringify(tagged))});`,
    // The record without its emphasis, which is kept in a table of its own.
    ...entries.flatMap(({ emphasis, ...entry }) => [
      `INSERT INTO strongs_entries(number,data) VALUES(${quote(entry.number)},${quote(JSON.stringify(entry))});`,
      ...(emphasis ? [`INSERT INTO strongs_emphasis(number,data) VALUES(${quote(entry.number)},${quote(JSON.stringify(emphasis))});`] : []),
    ]),
    `INSERT INTO study_resource_install(id,sha256,attribution) VALUES('kjv-study','e2e',${quote(study.attribution)});`,
    // One cross reference of the test's own, so that the reference tab has a passage to read.
    `INSERT INTO cross_reference_data(book_code,chapter,verse,votes,data) VALUES('JHN',3,'16',1,${quote(JSON.stringify(crossReference))});`,
    "COMMIT;",
  ];
  return { sql: sql.join("\n"), tagged, entries };
}

async function preparedHome() {
  const app = await startApp();
  try {
    await app.waitForMain();
    await app.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, startPage: "Bible" }));`);
    await app.invoke("main", "get_library");
    await app.waitForLocalStorageSaved();
    await app.close();
    const saved = mkdtempSync(join(tmpdir(), "eluvora-e2e-study-"));
    copyHome(app.home, saved);
    return { saved, dataDir: app.dataDir.replace(app.home, saved) };
  } finally {
    await app.stop();
  }
}

const bodyText = (app) => app.run("main", "return document.body.innerText");
// The study opens in the split view, beside the reader's passage.
const split = "[data-page-screen='Split view']";
const splitHeadings = (app) => app.run("main", "return [...document.querySelectorAll(arguments[0] + ' [data-chapter-heading]')].filter((h) => h.offsetParent).map((h) => h.textContent)", split);
const heading = (app) => app.run("main", "const h = document.querySelector('[data-chapter-heading]'); return h ? h.textContent : null");

describe("the passage study pane", () => {
  let saved;
  let app;
  let rows;
  before(async () => {
    const prepared = await preparedHome();
    saved = prepared.saved;
    rows = studyRows("JHN", 3, "16");
    execFileSync("sqlite3", [join(prepared.dataDir, "library.sqlite")], { input: rows.sql });
    app = await startApp({ setupHome: ({ home }) => copyHome(saved, home) });
    await app.waitForMain();
    await app.use("main");
  });
  after(async () => {
    if (app) await app.stop();
    if (saved) rmSync(saved, { recursive: true, force: true });
  });

  test("John 3:16's Strong's tab shows the tagged verse and its dictionary entries", async () => {
    await app.waitFor(async () => !!(await app.run("main", "return document.querySelector('[data-chapter-text] [data-verse]')")), { timeout: 30000, message: "a chapter" });
    assert.ok(await chooseTranslation(app, "KJV"), "the built-in KJV is offered");
    await choosePassage(app, { search: "John", bookCode: "JHN", chapter: 3 });
    await app.waitFor(async () => (await heading(app)) === "John 3", { timeout: 20000, message: "John 3" });

    // The study tools belong to study mode.
    await app.click("main", "button[aria-label='Study mode']");
    await app.waitFor(() => app.run("main", "return document.querySelector(\"button[aria-label='Study mode']\").getAttribute('aria-pressed') === 'true'"), { message: "study mode" });
    await app.click("main", "button[aria-label='Select John 3:16']");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-selection-bar]')"), { message: "the selection bar" });
    // The library holds a cross reference (the test's own): the bar offers the tool.
    assert.deepEqual(
      await app.run("main", "return [...document.querySelectorAll('[data-selection-bar] button')].map((b) => b.textContent).filter((name) => ['Cross-references', 'Strong’s', 'Commentaries', 'Compare versions'].includes(name))"),
      ["Cross-references", "Strong’s", "Commentaries", "Compare versions"],
    );
    await app.click("main", { css: "[data-selection-bar] button", text: "Strong’s" });
    // The tool opens in a study tab of the split view, beside the reader's passage.
    await app.waitFor(() => app.run("main", `return [...document.querySelectorAll("${split} [aria-label='Open study items'] [role=tab]")].map((tab) => tab.textContent).includes("Strong’s · John 3")`), { timeout: 20000, message: "the study tab" });
    assert.ok((await splitHeadings(app)).includes("John 3"), "the reader's passage beside the study");
    // At the window's own size the study shares a pane: no third band squeezed between the two.
    const heights = await app.run("main", `return [...document.querySelectorAll("${split} [data-pane-index]")].map((node) => Math.round(node.getBoundingClientRect().height))`);
    assert.ok(heights.length <= 2 && Math.min(...heights) >= 200, `panes of ${heights.join(", ")} px`);
    await app.waitFor(async () => (await bodyText(app)).includes("Strong’s tags for the KJV passage at 3:16"), { timeout: 20000, message: "the Strong's tab" });

    const text = await bodyText(app);
    assert.ok(text.includes(`16 ${rows.tagged.text}`), "the tagged KJV verse");
    const love = rows.entries.find((entry) => entry.number === "G25");
    assert.ok(love, "G25 is tagged in John 3:16");
    assert.ok(text.includes(`G25 ${love.lemma} ${love.transliteration}`), "the dictionary entry of G25");
    await app.click("main", { css: "details > summary", prefix: "G25 " });
    await app.waitFor(async () => (await bodyText(app)).includes(love.definition), { message: "G25's definition" });
    await app.screenshot("passage-study-strongs");

    // The cross reference shows its verse from the installed KJV and opens it in the reader.
    await app.click("main", { css: "[role=tab]", text: "Cross-references" });
    const romansVerse = 'article[aria-label="Romans 5:8"] [data-study-verse]';
    await app.waitFor(() => app.run("main", `return !!document.querySelector(${JSON.stringify(romansVerse)})`), { timeout: 20000, message: "the reference passage" });
    const passage = await app.run("main", "return document.querySelector('article[aria-label=\"Romans 5:8\"]').innerText");
    assert.match(passage, /^Romans 5:8 · KJV\n/);
    assert.match(passage, /8\s*But God commendeth his love toward us/);

    // The reference verse opens the reader's verse menu; a colour chosen there is saved as the
    // verse's highlight, which the reader shows once the reference is opened.
    await app.click("main", romansVerse);
    // The colour submenu opens in its own popup beside the verse menu.
    const menuItem = (name) => ({ xpath: `//*[@role='menuitem'][normalize-space()='${name}']` });
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-verse-menu]')"), { message: "the verse menu" });
    await app.screenshot("passage-study-reference-verse-menu");
    // The colour submenu opens from the keyboard (a pointer's hover and press would toggle it).
    await app.run("main", "const item = [...document.querySelectorAll('[data-verse-menu] [role=menuitem]')].find((m) => m.textContent === 'Highlight'); item.focus(); item.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }))");
    await app.waitFor(() => app.run("main", "return [...document.querySelectorAll('[role=menuitem]')].some((m) => m.textContent === 'Yellow')"), { message: "the highlight colours" });
    await app.click("main", menuItem("Yellow"));
    await app.waitFor(() => app.run("main", `return !!document.querySelector(${JSON.stringify(romansVerse)} + ' [data-highlight]')`), { timeout: 20000, message: "the highlight on the reference verse" });
    await app.waitFor(() => app.run("main", "return !document.querySelector('[data-verse-menu]')"), { message: "the verse menu closed" });
    await app.screenshot("passage-study-references");

    // "Add note" there opens the note editor on the reference verse in a note tab of the split
    // view, while the study stays open in its own tab.
    await app.click("main", romansVerse);
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-verse-menu]')"), { message: "the verse menu again" });
    await app.click("main", menuItem("Add note"));
    await app.waitFor(
      () => app.run("main", `return !!document.querySelector("${split} [data-note-tab] [aria-label='Note content']") && !!document.querySelector("${split} [aria-label='Passage study']")`),
      { timeout: 20000, message: "the note editor in a tab beside the study" },
    );
    assert.ok((await bodyText(app)).includes("Romans 5:8 · KJV"), "the note is on Romans 5:8");
    await app.screenshot("passage-study-reference-note");
    await app.click("main", `${split} [data-note-tab] button[aria-label='Close note editor']`);
    await app.waitFor(() => app.run("main", `return !document.querySelector("${split} [aria-label='Note content']")`), { message: "the note editor closed" });

    // The reference's heading in the study opens it in the split view's KJV tab, with its highlight.
    await app.click("main", { css: `${split} article[aria-label='Romans 5:8'] button`, prefix: "Romans 5:8" });
    await app.waitFor(async () => (await splitHeadings(app)).includes("Romans 5"), { timeout: 20000, message: "Romans 5 in a Bible tab" });
    await app.waitFor(() => app.run("main", `return !!document.querySelector("${split} [data-chapter-text] [data-highlight='8']")`), { timeout: 20000, message: "Romans 5:8 highlighted in the Bible tab" });
  });
});
