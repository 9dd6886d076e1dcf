// A recording a person imports for a chapter, played in the real window at 800×600: the docked bar
// reads its passage in the reader, its options show the attribution entered at import, "Follow
// verses" says the recording has no verse timings, and the "Now playing" view says what its lyrics
// need. The recording is John 3:1–3 of the KJV spoken by espeak-ng (tools/audio_fixtures).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { sourceDir, startApp } from "./harness.mjs";

// Xvfb has no GPU: without this WebKitGTK paints nothing into the screenshots.
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const attribution = "Spoken by espeak-ng for the test of an imported recording.";
const player = "aside[data-media-player]";

/** Picks an option of a select as a person would, through the change event React listens to. */
async function choose(app, css, label) {
  const chosen = await app.run(
    "main",
    `const select = document.querySelector(arguments[0]);
     const option = [...select.options].find((candidate) => candidate.label === arguments[1]);
     if (!option) return false;
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, option.value);
     select.dispatchEvent(new Event("change", { bubbles: true }));
     return true;`,
    css,
    label,
  );
  assert.ok(chosen, `${label} in ${css}`);
}

describe("an imported recording in the real window", () => {
  let app;
  let folder;
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "eluvora-e2e-imported-"));
    execFileSync(join(sourceDir, "tools/audio_fixtures/spoken_chapter.sh"), [join(folder, "spoken"), "John", "43", "3", "1", "3", "John_3.mp3", "kjv"], { stdio: "ignore" });
    app = await startApp({ env });
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "only main left" });
    await app.webdriver("POST", "/window/rect", { x: 0, y: 0, width: 800, height: 600 });
    await app.waitFor(async () => (await app.run("main", "return [innerWidth, innerHeight].join()")) === "800,600", { message: "the window at 800×600" });
  });
  after(async () => {
    if (app) await app.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("the bar reads its passage, shows its attribution and says what following and lyrics need", async () => {
    await app.run("main", "location.hash = '#/audio'");
    await app.click("main", { xpath: "//button[normalize-space()='Import chapter recording']" });
    await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-import-chapter]')"), { message: "the import dialog" });
    await choose(app, "[data-import-chapter] select[aria-label='Bible translation']", "King James Version");
    await choose(app, "[data-import-chapter] select[aria-label='Book']", "John");
    await choose(app, "[data-import-chapter] select[aria-label='Chapter']", "3");
    const file = Object.values(await app.webdriver("POST", "/element", { using: "css selector", value: "[data-import-chapter] input[type=file]" }))[0];
    await app.webdriver("POST", `/element/${file}/value`, { text: join(folder, "spoken/John_3.mp3") });
    const notes = Object.values(await app.webdriver("POST", "/element", { using: "css selector", value: "[data-import-chapter] textarea" }))[0];
    await app.webdriver("POST", `/element/${notes}/value`, { text: attribution });
    await app.click("main", { xpath: "//*[@data-import-chapter]//button[normalize-space()='Import audio']" });
    await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector('[data-import-chapter]')")), { timeout: 30000, message: "the recording imported" });

    // Saved audio lists its collections, then their books, then the recordings.
    await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-saved-collection]')"), { timeout: 20000, message: "the saved collection" });
    await app.click("main", "[data-saved-collection]");
    await app.click("main", { xpath: "//*[@data-audio-page]//button[.//*[normalize-space()='John'] or starts-with(normalize-space(), 'John')]" });
    await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-saved-track] button')"), { timeout: 20000, message: "the saved recording listed" });
    await app.click("main", "[data-saved-track] button");
    await app.waitFor(async () => app.run("main", "return !!document.querySelector(arguments[0] + ' [data-play-button]')", player), { timeout: 20000, message: "the docked player" });
    // Follow verses is on by default: the bar says why nothing is followed.
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-follow-notice]')?.textContent ?? null")) === "Verse timings are not supplied for this recording.", { message: "the follow notice" });
    await app.screenshot("imported-recording-800x600");

    await app.click("main", `${player} button[aria-label='Playback options']`);
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-playback-options] [data-recording-attribution] p')?.textContent ?? null")) === attribution, { message: "the attribution among the options" });
    await app.screenshot("imported-recording-options-800x600");
    await app.run("main", "document.querySelector('[data-playback-options]')?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");
    await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector('[data-playback-options]')")), { message: "the options closed" });

    await app.click("main", `${player} button[aria-label='Open full-screen player']`);
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-expanded] [data-lyrics]')?.textContent ?? null")) === "Verse timings are needed to show lyrics.", { message: "the lyrics' need in Now playing" });
    await app.screenshot("imported-recording-now-playing-800x600");
    await app.click("main", `${player} button[aria-label='Exit full-screen player']`);

    await app.click("main", { xpath: "//aside[@data-media-player]//button[normalize-space()='Read passage']" });
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-page-screen=Bible] [data-chapter-heading]')?.textContent ?? null")) === "John 3", { timeout: 20000, message: "John 3 in the reader" });
  });
});
