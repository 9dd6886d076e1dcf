// The commentaries panel in the real window: John 3:16 opens in the reader, its verse menu
// opens "Commentaries" in a study tab of the split view, beside the text, a commentary file (the converted Scofield notes of the
// build's content host) is imported through the panel's file chooser, its quotation for the
// verse is read, and the source is removed again; then the same commentary is downloaded from
// the program's own carried copy of its content host, and read with the module's emphasis
// drawn as emphasis.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { buildDir, startApp } from "./harness.mjs";
import { openVerseMenu } from "./verseMenu.mjs";

const verse16 = "[data-chapter-text] [data-verse='16']";
const panel = "section[aria-label=Commentaries]";

// The emphasised stretches of the shown quotations, as drawn: [element, text].
const drawnEmphasis = (app) =>
  app.run("main", "return [...document.querySelectorAll(arguments[0] + ' [data-commentary-entry] :is(em, strong)')].map((node) => [node.localName, node.textContent])", panel);

const exists = (app, css) => app.run("main", "return !!document.querySelector(arguments[0])", css);
const panelText = (app) => app.run("main", "return document.querySelector(arguments[0])?.innerText ?? ''", panel);

async function element(app, css) {
  const found = await app.webdriver("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}

const contentHostDir = join(buildDir, "content-host");

describe("the commentaries panel in the real window", () => {
  let app;
  let folder;
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "eluvora-e2e-commentary-"));
    execFileSync("unzip", ["-q", join(contentHostDir, "study/commentaries/scofield-notes/v1/commentary.zip"), "-d", folder]);
    app = await startApp();
    await app.waitForMain();
    const library = await app.invoke("main", "get_library");
    assert.equal(library.ok, true, library.error);
    const kjv = library.value.translations.find((translation) => translation.abbreviation === "KJV");
    const saved = await app.invoke("main", "save_reading_position", { position: { translationId: kjv.id, bookCode: "JHN", chapter: 3 }, recordHistory: true });
    assert.equal(saved.ok, true, saved.error);
    // A fresh page reads the saved position, as the next start would; the old page is gone
    // once the marker set on it has gone too.
    await app.run("main", "window.location.hash = '#/home'; window.location.reload()");
    await app.use("main");
    await app.webdriver("POST", "/window/rect", { width: 1280, height: 800 });
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-home-reading] h3')?.textContent ?? null")) === "John 3", {
      timeout: 30000,
      message: "Home's reading card",
    });
    await app.click("main", { css: "[data-home-reading] button", text: "Continue reading" });
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-chapter-heading]')?.textContent ?? null")) === "John 3", {
      timeout: 30000,
      message: "the reader at John 3",
    });
  });
  after(async () => {
    if (app) await app.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("John 3:16's verse menu opens the commentaries in a study tab beside the text", async () => {
    await app.waitFor(async () => await exists(app, verse16), { timeout: 30000, message: "John 3:16" });
    // The study tools belong to study mode.
    await app.click("main", "button[aria-label='Study mode']");
    await app.waitFor(() => app.run("main", "return document.querySelector(\"button[aria-label='Study mode']\").getAttribute('aria-pressed') === 'true'"), { message: "study mode" });
    await openVerseMenu(app, verse16);
    const items = () => app.run("main", "return [...document.querySelectorAll('[role=menuitem]')].map((i) => i.textContent)");
    await app.waitFor(async () => (await items()).includes("Commentaries"), { message: "the Commentaries item" });
    await app.click("main", { css: "[role=menuitem]", text: "Commentaries" });
    await app.waitFor(async () => (await panelText(app)).includes("Download commentaries"), { timeout: 20000, message: "the panel" });
    // The panel is the Commentaries tool of a study tab in the split view, at John 3:16.
    const study = await app.run(
      "main",
      `const split = "[data-page-screen='Split view']";
       const tab = [...document.querySelectorAll(split + " [aria-label='Open study items'] [role=tab]")].find((candidate) => candidate.getAttribute("aria-selected") === "true" && candidate.textContent === "Commentaries · John 3");
       const content = tab && document.getElementById(tab.getAttribute("aria-controls"));
       return content && { tool: content.querySelector("[aria-label='Passage study'] [role=tab][aria-selected=true]")?.textContent, verse: content.querySelector("select")?.selectedOptions[0]?.textContent };`,
    );
    assert.deepEqual(study, { tool: "Commentaries", verse: "Verse 16" });
    const text = await panelText(app);
    assert.ok(text.includes("Your commentaries have no entry for this verse."), text);
    assert.ok(text.includes("Scofield Reference Notes (1917)"));
    assert.ok(text.includes("Download · 0.3 MB"));
    assert.ok(await exists(app, `[data-page-screen='Split view'] ${verse16}`), "the chapter is shown beside the panel");
    await app.screenshot("commentaries-empty");
  });

  test("an imported commentary shows its quotation for the verse, named after its work, and is removed", async () => {
    // The dialog shows the file's form before the chooser opens.
    await app.click("main", { xpath: "//section[@aria-label='Commentaries']//button[normalize-space()='Add commentary JSON']" });
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-commentary-import] [data-commentary-example]')"), { message: "the import dialog" });
    const example = await app.run("main", "return document.querySelector('[data-commentary-example]').textContent");
    assert.ok(example.includes('"John 3:16"') && example.includes('"endVerse"'), example);
    await app.screenshot("commentaries-import-dialog");
    await app.webdriver("POST", `/element/${await element(app, "[data-testid=commentary-file]")}/value`, { text: join(folder, "commentary.json") });
    await app.waitFor(async () => (await panelText(app)).includes("Saved commentaries"), { timeout: 30000, message: "the imported source" });
    const text = await panelText(app);
    assert.ok(text.includes("C. I. Scofield"), text);
    assert.ok(text.includes("In no N.T. instance does it signify cessation of existence"), text);
    // The file is byte for byte the catalog package's, so the catalog entry counts as saved (in
    // the download list, folded away once a commentary is saved).
    const all = await app.run("main", "return document.querySelector(arguments[0]).textContent", panel);
    assert.ok(all.includes("Saved to your offline library."));
    // A file carries no emphasis: the quotation is plain text.
    assert.deepEqual(await drawnEmphasis(app), []);
    await app.screenshot("commentaries-imported");

    // Every quotation of the file comes from one work, which names the source.
    await app.click("main", "button[aria-label='Remove Scofield Reference Notes, 1917 Edition']");
    await app.waitFor(async () => !(await panelText(app)).includes("Saved commentaries"), { timeout: 20000, message: "the removal" });
    assert.ok((await panelText(app)).includes("Your commentaries have no entry for this verse."));
    const sources = await app.invoke("main", "get_commentary_sources", {});
    assert.deepEqual(sources, { ok: true, value: [] });
  });

  test("a catalog commentary downloads from the program's carried copy and shows its quotation", async () => {
    // With no commentary saved the download list is open.
    const download = "//section[@aria-label='Commentaries']//div[@aria-label='Scofield Reference Notes (1917)']//button[starts-with(normalize-space(), 'Download ·')]";
    await app.click("main", { xpath: download });
    await app.waitFor(async () => (await panelText(app)).includes("In no N.T. instance does it signify cessation of existence"), {
      timeout: 60000,
      message: "the downloaded quotation",
    });
    const sources = await app.invoke("main", "get_commentary_sources", {});
    assert.equal(sources.ok, true);
    assert.equal(sources.value.length, 1);
    // The package's emphasis is drawn as emphasis; the text has no marks of its own.
    assert.deepEqual(await drawnEmphasis(app), [
      ["strong", "perish"],
      ["strong", "world"],
      ["em", '(See Scofield "Matthew\u00a04:8")'],
    ]);
    assert.ok(!(await panelText(app)).includes("*"));
    await app.run("main", "document.querySelector(arguments[0] + ' [data-commentary-entry]').scrollIntoView({ block: 'start' })", panel);
    await app.screenshot("commentaries-downloaded");
  });
});
