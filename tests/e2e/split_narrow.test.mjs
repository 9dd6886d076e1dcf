// The split view in a narrow window, end to end: the two-pane split compares John 3 with its Bible
// panes linked, and a version read from the word study's comparison opens in the secondary pane,
// which parts the panes and stores both toggles off. A study resource added in the Resources view
// is read there, and the workspace keeps it.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";
import { choosePassage, chooseTranslation } from "./passagePicker.mjs";
import { chooseFiles } from "./resourceFiles.mjs";


const split = "[data-page-screen='Split view']";
const primary = `${split} [data-split-primary]`;
const secondary = `${split} [data-split-secondary]`;
const secondaryBible = `${secondary} [data-secondary-view='Bible']`;
const reader = "[data-page-screen=Bible]";
const headingOf = (app, scope) => app.run("main", "const h = document.querySelector(arguments[0] + ' [data-chapter-heading]'); return h && document.querySelector(arguments[0] + ' [data-chapter-text] [data-verse]') ? h.textContent : null", scope);
const translationIn = (app, scope) => app.run("main", "return document.querySelector(arguments[0] + \" select[aria-label^='Bible translation']\")?.selectedOptions[0]?.label ?? null", scope);
const pageShown = (app) => app.run("main", "return document.querySelector('[data-page]')?.dataset.page ?? null");
/** The pressed state of the split's toggle whose label is one of the two given. */
const toggle = (app, labels) =>
  app.run("main", "const b = [...document.querySelectorAll(arguments[0] + ' [role=toolbar] button')].find((button) => arguments[1].includes(button.textContent)); return b ? [b.textContent, b.getAttribute('aria-pressed')] : null", split, labels);
const stored = (app) => app.run("main", "return [localStorage.getItem('eluvora-linked-passages'), localStorage.getItem('eluvora-sync-scrolling')]");
const chooseSecondView = (app, view) =>
  app.run(
    "main",
    `const select = document.querySelector(arguments[0] + " select[aria-label='Second pane']");
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, arguments[1]);
     select.dispatchEvent(new Event("change", { bubbles: true }));`,
    split,
    view,
  );
const clickText = (app, scope, text) => app.click("main", { xpath: `//*[@data-page-screen='Split view']${scope}//button[normalize-space()='${text}']` });

describe("the two-pane split of a narrow window", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
  });
  after(async () => {
    if (app) await app.stop();
  });

  test("a version read from the word study opens in the secondary pane and unlinks the panes", async () => {
    // Linked passages and synchronised scrolling start off; this profile has them on, as the
    // Settings toggles would leave them.
    await app.run("main", "localStorage.setItem('eluvora-linked-passages', 'true'); localStorage.setItem('eluvora-sync-scrolling', 'true')");
    await app.run("main", "location.hash = '#/bible'");
    await app.waitFor(async () => (await pageShown(app)) === "Bible", { message: "the Bible page" });
    await app.waitFor(async () => (await headingOf(app, reader)) !== null, { timeout: 30000, message: "a chapter" });
    assert.ok(await chooseTranslation(app, "KJV"), "the built-in KJV is offered");
    await choosePassage(app, { search: "John", bookCode: "JHN", chapter: 3 });
    await app.waitFor(async () => (await headingOf(app, reader)) === "John 3", { timeout: 20000, message: "John 3" });

    // Narrower than 768 px: the mobile layout and its two-pane split.
    await app.webdriver("POST", "/window/rect", { width: 600, height: 800 });
    await app.waitFor(() => app.run("main", "return innerWidth < 768"), { message: "a narrow window" });
    await app.run("main", "location.hash = '#/bible/split'");
    await app.waitFor(async () => (await pageShown(app)) === "Split view", { message: "the split view" });
    await app.waitFor(async () => (await headingOf(app, primary)) === "John 3" && (await headingOf(app, secondaryBible)) === "John 3", { timeout: 20000, message: "John 3 in both panes" });
    assert.deepEqual(await toggle(app, ["Passages linked", "Link passages"]), ["Passages linked", "true"]);
    assert.deepEqual(await stored(app), ["true", "true"]);

    // The word study beside the reader, on its version comparison.
    await chooseSecondView(app, "Word study");
    await clickText(app, "//*[@data-split-secondary]", "Compare versions");
    const read = "//*[@data-split-secondary]//*[@data-compare-translation='WEB']";
    await app.waitFor(() => app.run("main", "return !!document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue", `${read}//button[normalize-space()='Read passage']`), { timeout: 20000, message: "WEB compared" });
    await app.screenshot("split-narrow-compare");
    await app.click("main", { xpath: `${read}//button[normalize-space()='Read passage']` });

    // The secondary pane reads John 3 in WEB, and the panes are no longer linked.
    await app.waitFor(async () => (await headingOf(app, secondaryBible)) === "John 3" && (await translationIn(app, secondaryBible)) === "WEB", { timeout: 20000, message: "WEB John 3 in the secondary pane" });
    assert.deepEqual(await toggle(app, ["Passages linked", "Link passages"]), ["Link passages", "false"]);
    assert.deepEqual(await toggle(app, ["Scrolling synced", "Sync scrolling"]), ["Sync scrolling", "false"]);
    assert.deepEqual(await stored(app), ["false", "false"]);
    await app.click("main", `${primary} [data-next-chapter]`);
    await app.waitFor(async () => (await headingOf(app, primary)) === "John 4", { timeout: 20000, message: "John 4 in the primary pane" });
    assert.equal(await headingOf(app, secondaryBible), "John 3", "the secondary pane stays where it was sent");
    await app.screenshot("split-narrow-unlinked");
  });

  test("a study resource added in the Resources view is read beside the Bible and kept by the workspace", async () => {
    await chooseSecondView(app, "Resources");
    const view = `${secondary} [data-secondary-view='Resources']`;
    const textOf = (selector) => app.run("main", "return document.querySelector(arguments[0])?.textContent ?? null", selector);
    await app.waitFor(async () => (await textOf(view))?.includes("Your study resource library"), { timeout: 20000, message: "the empty resource library" });
    const guide = "# Born again\n\nTo be born again is to be born from above, of water and the Spirit.\n";
    await chooseFiles(app, [["Night visit.md", Buffer.from(guide)]]);
    await app.waitFor(async () => (await textOf(`${view} [data-resource-scroll]`))?.includes("born from above, of water and the Spirit"), { timeout: 20000, message: "the guide read in the Resources view" });
    assert.equal(await app.run("main", "return document.querySelector(arguments[0] + \" select[aria-label='Reading resource']\")?.selectedOptions[0]?.label ?? null", view), "Night visit.md");
    assert.equal(await headingOf(app, primary), "John 4", "the primary reader stays beside it");
    const id = Number(await app.run("main", "return localStorage.getItem('eluvora-reading-resource')"));
    assert.ok(Number.isSafeInteger(id) && id > 0, "the resource read is stored");
    await app.run("main", "window.dispatchEvent(new Event('pagehide'))");
    const snapshot = JSON.parse(await app.run("main", "return localStorage.getItem('eluvora-last-workspace')"));
    assert.deepEqual([snapshot.pane, snapshot.resourceId, snapshot.resourceSection], ["Resources", id, 0]);
    await app.screenshot("split-narrow-resource");
  });
});
