// The Downloads drawer in the real window: opened from the narrow layout's "More" drawer, it
// shows that nothing runs and offers the catalog; the native cancel command answers as the
// controller expects when no operation matches.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";


const bodyText = (app) => app.run("main", "return document.body.innerText");

const click = (app, xpath) => app.click("main", { xpath });

describe("the downloads drawer", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    await app.use("main");
    // The narrow layout shows the bottom bar and its "More" drawer.
    await app.webdriver("POST", "/window/rect", { width: 600, height: 800 });
    await app.waitFor(async () => app.run("main", "return !!document.querySelector('nav[aria-label=\"Main navigation\"]')"), {
      message: "the bottom bar",
    });
  });
  after(async () => app && (await app.stop()));

  test("opens from More and shows that nothing is downloading", async () => {
    await click(app, "//nav[@aria-label='Main navigation']//button[normalize-space()='More']");
    await app.waitFor(async () => (await bodyText(app)).includes("Your library and study tools"), { message: "the More drawer" });
    await click(app, "//button[normalize-space()='Downloads']");
    await app.waitFor(async () => (await bodyText(app)).includes("No downloads in progress"), { message: "the Downloads drawer" });
    const text = await bodyText(app);
    assert.ok(text.includes("Save once, read and listen offline"));
    assert.ok(text.includes("Browse Bibles"));
    await app.screenshot("downloads-drawer");
  });

  test("cancelling an operation that is not running answers null", async () => {
    const answer = await app.invoke("main", "cancel_download", { operationId: "not-running" });
    assert.deepEqual(answer, { ok: true, value: null });
  });

  test("Browse Bibles closes the drawer and opens the catalog", async () => {
    await click(app, "//button[normalize-space()='Browse Bibles']");
    await app.waitFor(async () => (await app.run("main", "return location.hash")) === "#/catalog", { message: "#/catalog" });
    assert.ok(!(await bodyText(app)).includes("No downloads in progress"));
  });
});
