// The interface shell end to end: the real program with its built interface under Xvfb. A fresh
// start reports its stages to the splash window, hands over to "main" by itself, the pages are
// reachable, and a theme and the Amharic language set through storage hold across a restart.
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { clickClosingWindow } from "./elements.mjs";
import { startApp, windowGone } from "./harness.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));


/** Listens to the splash window's start-up events from as early as the page can be reached,
 * and keeps every status it shows (the current one first). The splash closes by itself when the
 * start is done, at any point of this: a read that finds it gone ends the watch, and what was
 * heard by then is the answer (empty when the start finished before the watch could listen). */
async function watchSplash(app) {
  const seen = [];
  // The splash, or the main window shown once the splash has handed over to it.
  const first = await app.waitFor(
    async () => {
      const labels = await app.labels();
      if (labels.includes("splash")) return "splash";
      if (labels.includes("main") && (await app.run("main", "return document.visibilityState")) === "visible") return "main";
      return null;
    },
    { timeout: 60000, message: "the splash window" },
  );
  try {
    if (first === "splash") {
      await app.runAsync(
        "splash",
        `const done = arguments[0];
         window.__seen = [];
         // Kept in the origin's storage too: the last statuses can come after the last poll, just
         // before the splash closes, and the main window reads them from there.
         const keep = () => localStorage.setItem("e2e-startup-seen", JSON.stringify(window.__seen));
         window.eluvora.listen("startup-progress", (event) => { window.__seen.push(event.payload); keep(); });
         // The state as the watch began, unless an event came first (the splash page does the same).
         window.eluvora.invoke("get_startup_state").then((state) => { if (window.__seen.length === 0) window.__seen.push(state); keep(); done(); }, () => done());`,
      );
      let shot = false;
      // Poll until the splash closes; the last status may be lost with the window.
      while ((await app.labels()).includes("splash")) {
        const statuses = await app.run("splash", "return window.__seen || []");
        seen.splice(0, seen.length, ...statuses);
        if (!shot) {
          shot = true;
          await app.screenshot("shell-splash", { settle: 0 });
        }
        await sleep(50);
      }
    }
  } catch (error) {
    if (!windowGone(error)) throw error;
  }
  await app.waitFor(async () => (await app.labels()).includes("main"), { timeout: 60000, message: "the main window" });
  const kept = await app.run("main", "const kept = localStorage.getItem('e2e-startup-seen'); localStorage.removeItem('e2e-startup-seen'); return kept");
  const stored = kept ? JSON.parse(kept) : [];
  return stored.length > seen.length ? stored : seen;
}

/** The stages the splash saw: the stage the native side starts in, then only what the main
 * window reported, in order; nothing after the start finished; and the start finished ready. */
async function assertStages(app, seen, t) {
  const stages = seen.filter((status) => !status.complete).map((status) => status.stage);
  const reported = stages.filter((stage, index) => !(index === 0 && stage === "starting"));
  t.diagnostic(`seen from the splash: ${JSON.stringify(seen)}`);
  // Where the watch began depends on how quickly the start went: when it began before the
  // library was loaded, the library is the first stage reported.
  if (seen.length > 0 && ["starting", "library"].includes(seen[0].stage) && !seen[0].complete) {
    assert.equal(reported[0], "library", `stages seen: ${JSON.stringify(seen)}`);
  }
  const order = ["library", "study", "workspace"];
  for (let index = 0; index < reported.length; index += 1) {
    assert.ok(order.includes(reported[index]), `unexpected stage ${reported[index]}`);
    if (index > 0) assert.ok(order.indexOf(reported[index]) > order.indexOf(reported[index - 1]), `stages out of order: ${reported}`);
  }
  const finished = seen.findIndex((status) => status.complete);
  if (finished >= 0) {
    assert.deepEqual(seen.slice(finished).map((status) => status.stage), seen.slice(finished).map(() => "ready"), JSON.stringify(seen));
  }
  assert.deepEqual((await app.invoke("main", "get_startup_state")).value, { stage: "ready", preview: false, complete: true });
}

const pageShown = (app) => app.run("main", "const page = document.querySelector('[data-page]'); return page ? page.dataset.page : null");

describe("the shell on a fresh start", () => {
  let app;
  let seen;
  before(async () => {
    app = await startApp();
    seen = await watchSplash(app);
  });
  after(async () => app && (await app.stop()));

  test("the splash hands over to main by itself", async () => {
    await app.waitForMain();
    assert.equal(await app.run("main", "return document.visibilityState"), "visible");
    await app.waitFor(async () => (await pageShown(app)) === "Home", { message: "the Home page" });
    await app.screenshot("shell-home");
  });

  test("the reported stages are library, then study and workspace, and start-up finished ready", async (t) => {
    await assertStages(app, seen, t);
  });

  test("the sidebar casts no blurred shadow", async () => {
    // It is painted again with every full-window repaint (each dialog and the palette opening
    // over it), where a blurred shadow down its whole height costs tens of milliseconds.
    const shadow = await app.run("main", "return getComputedStyle(document.querySelector(\"nav[aria-label='Main navigation']\")).boxShadow");
    const layers = shadow === "none" ? [] : shadow.split(/,(?![^(]*\))/);
    for (const layer of layers) {
      // Colour, then the x and y offsets, the blur radius and the spread.
      const lengths = layer.replace(/rgba?\([^)]*\)/, "").trim().split(/\s+/).map(parseFloat);
      assert.equal(lengths[2] ?? 0, 0, `blurred: ${shadow}`);
    }
  });

  test("navigation between routes", async () => {
    await app.run("main", "location.hash = '#/notes'");
    await app.waitFor(async () => (await pageShown(app)) === "Notes", { message: "the Notes page" });
    assert.equal(await app.run("main", "return document.querySelector('main h1').textContent"), "Notes");

    await app.click("main", { xpath: "//nav//a[normalize-space()='History']" });
    await app.waitFor(async () => (await app.run("main", "return location.hash")) === "#/history", { message: "#/history" });
    await app.waitFor(async () => (await pageShown(app)) === "History", { message: "the History page" });

    const before = await app.run("main", "return history.length");
    await app.run("main", "location.hash = '#/nowhere'");
    await app.waitFor(async () => (await app.run("main", "return location.hash")) === "#/home", { message: "the initial page" });
    // The unknown address was replaced, not followed by a new entry.
    assert.equal(await app.run("main", "return history.length"), before + 1);

    await app.run("main", "location.hash = '#/bible/split'");
    await app.waitFor(async () => (await pageShown(app)) === "Split view", { message: "the split view" });
  });
});

describe("preferences across a restart", () => {
  let first;
  let second;
  let saved;
  let secondSeen;
  before(async () => {
    first = await startApp();
    await first.waitForMain();
    await first.run(
      "main",
      `localStorage.setItem("vite-ui-theme", "midnight");
       localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, uiLanguage: "am" }));`,
    );
    // The web view writes local storage to disk shortly after a change, as it would while a
    // person goes on using the window.
    await first.waitForLocalStorageSaved();
    // A normal close request runs the interface's flush, then the program ends with the window.
    const exit = await first.close();
    assert.equal(exit.code, 0);
    saved = mkdtempSync(join(tmpdir(), "eluvora-e2e-profile-"));
    cpSync(first.home, saved, { recursive: true });
    await first.stop();
    first = undefined;
    second = await startApp({ setupHome: ({ home }) => cpSync(saved, home, { recursive: true }) });
    secondSeen = await watchSplash(second);
  });
  after(async () => {
    if (first) await first.stop();
    if (second) await second.stop();
    if (saved) rmSync(saved, { recursive: true, force: true });
  });

  test("the theme and the language hold", async () => {
    await second.waitForMain();
    await second.waitFor(async () => (await pageShown(second)) === "Home", { message: "the Home page" });
    assert.equal(await second.run("main", "return document.documentElement.dataset.theme"), "midnight");
    assert.equal(await second.run("main", "return document.documentElement.lang"), "am");
    assert.equal(await second.run("main", "return document.querySelector('main h1').textContent"), "መነሻ");
    await second.screenshot("shell-amharic-midnight");
  });

  test("a start on a kept profile reports its stages in order too", async (t) => {
    await assertStages(second, secondSeen, t);
  });

  test("the start-up screen's preview speaks Amharic, its version line English", async () => {
    assert.deepEqual(await second.invoke("main", "preview_startup_screen"), { ok: true, value: null });
    await second.waitFor(async () => (await second.labels()).includes("splash"), { message: "the preview window" });
    await second.waitFor(async () => (await second.run("splash", "return document.getElementById('splash-continue').hidden")) === false, {
      message: "the preview's status",
    });
    assert.equal(await second.run("splash", "return document.documentElement.lang"), "am");
    assert.equal(await second.run("splash", "return document.getElementById('splash-status').textContent"), "ሲዘጋጁ መጀመር ይችላሉ።");
    assert.equal(await second.run("splash", "return document.getElementById('splash-continue-label').textContent"), "ወደ መተግበሪያው ቀጥል");
    assert.equal(await second.run("splash", "return document.getElementById('splash-version').textContent"), "Version 0.1.6 · Desktop edition");
    assert.equal(await second.run("splash", "return document.getElementById('splash-preview').hidden"), false);
    await second.screenshot("shell-splash-preview-amharic");
    await clickClosingWindow(second, "splash", "splash-continue");
    await second.waitFor(async () => (await second.labels()).join() === "main", { message: "the preview closed" });
  });
});
