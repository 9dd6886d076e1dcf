// First-run setup in the real window: a new library, which holds only the built-in Bibles, shows
// the setup dialog until it is completed or postponed; finishing opens the starting Bible, already
// installed, at John 1. A library whose built-in Bibles were removed shows it too, and finishing
// in Amharic installs the starting Bible from the program's own files and opens it in the reader.
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { copyHome, startApp } from "./harness.mjs";


/** A profile whose built-in Bibles were removed through the program's own command, and whose
 *  interface preferences say nothing of setup. */
async function emptyLibraryHome() {
  const app = await startApp({ firstRun: true });
  try {
    await app.waitForMain();
    const library = await app.invoke("main", "get_library");
    assert.ok(library.ok, library.error);
    assert.ok(library.value.translations.length > 0, "a new library holds the built-in Bibles");
    for (const translation of library.value.translations) {
      const removed = await app.invoke("main", "remove_bible", { translationId: translation.id });
      assert.ok(removed.ok, removed.error);
    }
    const after = await app.invoke("main", "get_library");
    assert.deepEqual(after.value.translations, []);
    await app.run("main", `localStorage.removeItem("eluvora-app-preferences");`);
    await app.waitForLocalStorageSaved();
    await app.close();
    const saved = mkdtempSync(join(tmpdir(), "eluvora-e2e-setup-"));
    copyHome(app.home, saved);
    return saved;
  } finally {
    await app.stop();
  }
}

const shown = (app, css) => app.run("main", "return !!document.querySelector(arguments[0])", css);
const setupButton = (text) => ({ xpath: `//*[@data-setup]//button[normalize-space()='${text}']` });

describe("first-run setup on a new library", () => {
  let app;
  before(async () => {
    app = await startApp({ firstRun: true });
    await app.waitForMain();
  });
  after(async () => app && (await app.stop()));

  test("opens with the built-in Bibles installed, and finishing installs nothing and opens John 1", async () => {
    await app.waitFor(() => shown(app, "[data-setup]"), { timeout: 20000, message: "the setup dialog" });
    const before = (await app.invoke("main", "get_library")).value.translations.map((translation) => translation.abbreviation).sort();
    await app.screenshot("first-run-setup-en-800");
    await app.click("main", setupButton("Next"));
    await app.waitFor(() => app.run("main", "return document.querySelector('[data-testid=setup-bible]')?.textContent.includes('Installed') ?? false"), { message: "the starting Bible shown as installed" });
    await app.click("main", setupButton("Next"));
    await app.click("main", setupButton("Start reading"));
    await app.waitFor(async () => !(await shown(app, "[data-setup]")), { timeout: 30000, message: "the dialog closed" });
    await app.waitFor(() => shown(app, "[data-page-screen=Bible] [data-chapter-text] [data-verse]"), { timeout: 30000, message: "the reader's text" });
    assert.equal(await app.run("main", "return document.querySelector('[data-page-screen=Bible] [data-chapter-heading]')?.textContent"), "John 1");
    const after = (await app.invoke("main", "get_library")).value.translations.map((translation) => translation.abbreviation).sort();
    assert.deepEqual(after, before);
    const stored = await app.run("main", `return JSON.parse(localStorage.getItem("eluvora-app-preferences") ?? "{}")`);
    assert.equal(stored.setupComplete, true);
  });
});

describe("first-run setup on a library without Bibles", () => {
  let app;
  before(async () => {
    const saved = await emptyLibraryHome();
    app = await startApp({ firstRun: true, setupHome: ({ home }) => copyHome(saved, home) });
    await app.waitForMain();
  });
  after(async () => app && (await app.stop()));

  test("opens on an empty library, and finishing in Amharic opens the starting Bible in the reader", async () => {
    await app.waitFor(() => shown(app, "[data-setup]"), { timeout: 20000, message: "the setup dialog" });
    await app.click("main", setupButton("አማርኛ"));
    await app.waitFor(async () => (await app.run("main", "return document.documentElement.lang")) === "am", { message: "the Amharic interface" });
    await app.click("main", setupButton("ቀጣይ"));
    await app.waitFor(() => shown(app, "[data-testid=setup-bible]"), { message: "the starting Bible's card" });
    await app.click("main", setupButton("ቀጣይ"));
    await app.click("main", setupButton("ንባብ ጀምር"));
    await app.waitFor(async () => !(await shown(app, "[data-setup]")), { timeout: 60000, message: "the dialog closed" });
    await app.waitFor(() => shown(app, "[data-page-screen=Bible] [data-chapter-text] [data-verse]"), { timeout: 30000, message: "the reader's text" });
    assert.equal(await app.run("main", "return document.querySelector('[data-page-screen=Bible] [data-chapter-heading]')?.textContent"), "John 1");
    const library = await app.invoke("main", "get_library");
    assert.equal(library.value.translations.length, 1);
    const stored = await app.run("main", `return JSON.parse(localStorage.getItem("eluvora-app-preferences") ?? "{}")`);
    assert.equal(stored.setupComplete, true);
    assert.equal(stored.uiLanguage, "am");
    await app.screenshot("first-run-setup-reader");
  });
});
