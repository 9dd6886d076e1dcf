// The catalog end to end in the real window: "Browse Bibles" lists the merged catalog with the
// built-in KJV and WEB first and marked as installed (the content host of this build cannot be
// reached here, so the program falls back to its built-in catalog without a word), and a USX
// book imported from the "Add a Bible" dialog becomes a translation that the reader opens.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";


async function element(app, css) {
  const found = await app.webdriver("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}

const click = (app, css) => app.click("main", css);

async function type(app, css, text) {
  await app.use("main");
  await app.webdriver("POST", `/element/${await element(app, css)}/value`, { text });
}

const cards = (app) =>
  app.run("main", "return [...document.querySelectorAll('[data-catalog-id]')].map((card) => [card.dataset.catalogId, card.dataset.installed])");

describe("the catalog", () => {
  let app;
  let folder;
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "eluvora-e2e-usx-"));
    writeFileSync(
      join(folder, "JUD.usx"),
      '<?xml version="1.0" encoding="utf-8"?><usx version="3.0"><book code="JUD" style="id">Jude</book>' +
        '<para style="h">Jude</para><chapter number="1" style="c"/>' +
        '<para style="p"><verse number="1" style="v"/>Catalog test verse one of the imported Jude.</para>' +
        '<para style="p"><verse number="2" style="v"/>Catalog test verse two.</para></usx>',
    );
    app = await startApp();
    await app.waitForMain();
    await app.use("main");
  });
  after(async () => {
    if (app) await app.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("Browse Bibles lists KJV and WEB first and installed", async () => {
    await app.run("main", "window.location.hash = '#/catalog'");
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-page]')?.dataset.page")) === "Catalog", { message: "the Catalog page" });
    await app.waitFor(async () => {
      const listed = await cards(app);
      return listed.length >= 2 && listed[0][1] === "true" && listed[1][1] === "true";
    }, { timeout: 30000, message: "installed marks" });
    const listed = await cards(app);
    assert.deepEqual(listed.slice(0, 2), [["kjv", "true"], ["web", "true"]]);
    const states = await app.run("main", "return [...document.querySelectorAll('[data-catalog-id] [data-state]')].slice(0, 2).map((s) => s.textContent)");
    assert.deepEqual(states, ["Saved offline", "Saved offline"]);
    assert.equal(await app.run("main", "return document.querySelector('[role=alert]')"), null, "no word of the failing host");
    await app.screenshot("catalog-page");
  });

  test("filters narrow the list", async () => {
    await type(app, "input[aria-label='Search Bible catalog']", "world english");
    await app.waitFor(async () => (await cards(app)).map((c) => c[0]).join() === "web", { message: "only WEB" });
    await app.run(
      "main",
      `const input = document.querySelector("input[aria-label='Search Bible catalog']");
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, "");
       input.dispatchEvent(new Event("input", { bubbles: true }));`,
    );
    await app.waitFor(async () => (await cards(app)).length >= 2, { message: "the whole list again" });
  });

  test("a USX book imported from Add a Bible opens in the reader", async () => {
    await click(app, "section[aria-labelledby='catalog-title'] header button");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('input[type=file]')"), { message: "the import dialog" });
    await app.webdriver("POST", `/element/${await element(app, "input[type=file]")}/value`, { text: join(folder, "JUD.usx") });
    await app.waitFor(async () => (await app.run("main", "return document.body.textContent.includes('1 book file selected')")), { message: "the chosen file" });
    await type(app, "input[placeholder='Berean Standard Bible']", "Catalog Test Jude");
    await type(app, "input[placeholder='BSB']", "CTJ");
    await app.screenshot("catalog-import-dialog");
    await click(app, "button[type=submit]");
    await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-page]')?.dataset.page")) === "Bible", { timeout: 30000, message: "the reader" });
    await app.waitFor(
      async () => (await app.run("main", "return document.querySelector('[data-chapter-text]')?.textContent ?? ''")).includes("Catalog test verse one"),
      { timeout: 30000, message: "the imported chapter" },
    );
    await app.screenshot("catalog-imported-in-reader");
  });
});
