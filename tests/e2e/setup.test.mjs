// First-run setup in the real window: a fresh HOME offers it; choosing Amharic and a theme and
// pressing "Start reading" installs the build's built-in starting Bible (no network) and opens
// it at John 1.
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";

import { startApp } from "./harness.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const text = (app, css) => app.run("main", "return document.querySelector(arguments[0])?.textContent ?? null", css);
const pressButton = (app, label) =>
  app.click("main", { xpath: `//*[@data-setup]//button[normalize-space(.)='${label}']` });

describe("first-run setup", () => {
  let app;
  after(async () => app && (await app.stop()));

  test("installs the starting Bible in the chosen language and theme and opens John 1", async () => {
    app = await startApp({ env, firstRun: true });
    await app.waitFor(() => text(app, "[data-setup]"), { timeout: 60000, message: "the setup dialog" });
    await pressButton(app, "አማርኛ");
    await app.waitFor(async () => (await text(app, "[data-setup] h2"))?.includes("እንኳን ደህና መጡ"), { message: "Amharic texts" });
    await pressButton(app, "ቀጣይ");
    await pressButton(app, "ቀጣይ");
    await app.click("main", { xpath: "//*[@data-setup]//*[@role='radio'][contains(., 'እኩለ ሌሊት')]" });
    await app.screenshot("setup-appearance", { settle: 1000 });
    await pressButton(app, "ንባብ ጀምር");
    await app.waitFor(async () => (await text(app, "[data-setup]")) === null, { timeout: 60000, message: "setup to close" });
    const state = await app.run(
      "main",
      "return { hash: location.hash, theme: localStorage.getItem('vite-ui-theme'), prefs: JSON.parse(localStorage.getItem('eluvora-app-preferences')) }",
    );
    assert.equal(state.hash, "#/bible");
    assert.equal(state.theme, "midnight");
    assert.equal(state.prefs.setupComplete, true);
    assert.equal(state.prefs.dateLocale, "am");
    assert.match(state.prefs.defaultBible, /^en\//);
    const library = await app.invoke("main", "get_library");
    assert.equal(library.value.translations.length, 1);
    await app.waitFor(async () => (await app.invoke("main", "get_library")).value.position?.bookCode === "JHN", { timeout: 20000, message: "John opened" });
    assert.equal((await app.invoke("main", "get_library")).value.position.chapter, 1);
    await app.screenshot("setup-done", { settle: 1000 });
  });
});
