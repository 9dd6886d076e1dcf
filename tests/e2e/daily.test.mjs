// The daily reading page and its guided prayer in the real window: today's reflection and verse,
// the devotional marked complete and two prayer steps saved through the native daily progress
// commands, both read back after the program is closed and started again, Home's verse card
// following, in English and Amharic.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { copyHome, sourceDir, startApp } from "./harness.mjs";

const texts = JSON.parse(readFileSync(join(sourceDir, "web/src/personal/daily/dailyTexts.json"), "utf8"));

const pad = (n) => String(n).padStart(2, "0");
const now = new Date();
const today = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
const dayNumber = Math.floor(Date.UTC(now.getFullYear(), now.getMonth(), now.getDate()) / 86_400_000);
const reflection = texts.reflections[((dayNumber % 30) + 30) % 30];

const text = (app, css) => app.run("main", "return document.querySelector(arguments[0])?.textContent ?? null", css);
const button = (label, scope = "") => ({ xpath: `${scope}//button[normalize-space()='${label}' and not(@disabled)]` });
const todaysRecord = async (app) => {
  const reply = await app.invoke("main", "get_daily_progress");
  assert.equal(reply.ok, true, reply.error);
  return reply.value.find((record) => record.date === today) ?? null;
};
const size = (app, width, height) => app.webdriver("POST", "/window/rect", { width, height });

describe("the daily reading page in the real window", () => {
  let app;
  let saved;
  const start = async (setupHome) => {
    app = await startApp({ setupHome });
    await app.waitForMain();
    await size(app, 1280, 900);
  };
  before(() => start());
  after(async () => {
    if (app) await app.stop();
    if (saved) rmSync(saved, { recursive: true, force: true });
  });

  test("today's reflection, the devotional toggle and two prayer steps are saved and read back", async () => {
    await app.run("main", "window.location.hash = '#/home/daily'");
    await app.waitFor(async () => (await text(app, "#daily-title")) === "Daily reading", { timeout: 30000, message: "the daily page" });
    await app.waitFor(async () => (await text(app, "article h3")) === reflection.title, { message: "today's reflection" });
    // The verse comes from an installed Bible that has its chapter.
    await app.waitFor(async () => new RegExp(`:${reflection.verse} · [A-Za-z0-9]+$`).test((await text(app, "[data-daily-reference]")) ?? ""), { message: "the verse reference" });
    assert.equal(await todaysRecord(app), null);
    await app.screenshot("daily-en-1280");

    await app.click("main", button("Mark devotional complete"));
    await app.waitFor(async () => (await todaysRecord(app))?.devotionalCompleted === true, { message: "the devotional saved" });
    await app.waitFor(async () => (await text(app, "[data-devotional-status]")) === "Devotional completed", { message: "the devotional status" });

    await app.click("main", button("Begin prayer"));
    await app.waitFor(async () => (await text(app, "[role=dialog]"))?.includes("Step 1 of 4"), { message: "the guided prayer" });
    assert.equal(await text(app, "[role=dialog] h3"), "Give thanks");
    await app.screenshot("daily-prayer-en-1280");
    await app.click("main", button("Continue", "//*[@role='dialog']"));
    await app.waitFor(async () => (await text(app, "[role=dialog]"))?.includes("Step 2 of 4"), { message: "step 2" });
    assert.equal(await text(app, "[data-prayer-text]"), "God, I bring you what is difficult, unfinished, or uncertain in my life. " + reflection.reflection);
    await app.click("main", button("Continue", "//*[@role='dialog']"));
    await app.waitFor(async () => (await text(app, "[role=dialog]"))?.includes("Step 3 of 4"), { message: "step 3" });
    const record = await todaysRecord(app);
    assert.deepEqual([record.devotionalCompleted, record.prayerStep, typeof record.updatedAt], [true, 2, "number"]);

    // The program closed and started again on the same profile reads the progress back.
    await app.close();
    saved = mkdtempSync(join(tmpdir(), "eluvora-e2e-daily-"));
    copyHome(app.home, saved);
    await app.stop();
    app = null;
    await start(({ home }) => copyHome(saved, home));
    await app.run("main", "window.location.hash = '#/home/daily'");
    await app.waitFor(async () => (await text(app, "[data-prayer-status]")) === "2 of 4 steps completed", { timeout: 30000, message: "the prayer progress read back" });
    assert.equal(await text(app, "[data-devotional-status]"), "Devotional completed");
    await app.run("main", "window.location.hash = '#/home'");
    await app.waitFor(async () => (await text(app, "[data-home-verse]"))?.includes("Continue prayer"), { timeout: 30000, message: "Home's verse card" });
    await app.screenshot("home-verse-en-1280");
  });

  test("in Amharic the page and the prayer speak Amharic and the prayer finishes at step 4", async () => {
    await app.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, uiLanguage: "am" })); window.location.hash = "#/home/daily"; window.location.reload();`);
    await app.waitFor(async () => (await text(app, "#daily-title")) === "ዕለታዊ ንባብ", { timeout: 30000, message: "the Amharic daily page" });
    await app.waitFor(async () => (await text(app, "[data-prayer-status]")) === "ከ4 ደረጃዎች 2 ተጠናቀዋል", { message: "the Amharic prayer progress" });
    await size(app, 800, 600);
    await app.screenshot("daily-am-800");
    await app.click("main", button("ጸሎቱን ቀጥል"));
    await app.waitFor(async () => (await text(app, "[role=dialog]"))?.includes("ደረጃ 3 ከ4"), { message: "the prayer resumed at step 3" });
    await app.screenshot("daily-prayer-am-800");
    await app.click("main", button("ቀጥል", "//*[@role='dialog']"));
    await app.waitFor(async () => (await text(app, "[role=dialog]"))?.includes("ደረጃ 4 ከ4"), { message: "step 4" });
    await app.click("main", button("ጸሎቱን ጨርስ", "//*[@role='dialog']"));
    await app.waitFor(async () => !(await text(app, "[role=dialog]")), { message: "the dialog closed" });
    assert.equal((await todaysRecord(app)).prayerStep, 4);
    await app.waitFor(async () => (await text(app, "[data-prayer-status]")) === "ጸሎቱ ተጠናቋል", { message: "the prayer completed" });
    await size(app, 1280, 900);
    await app.screenshot("daily-am-1280");
  });
});
