// Find inside a Markdown study resource in the real window: its find bar counts and draws the
// matches, Escape closes it, and a study search hit on the resource opens it with the query as
// the find text.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";

const NOTES = "# Travel notes\n\nA waymarker stands on the hill road.\n\nThe second **way**marker is by the well.";

async function find(app, css) {
  await app.use("main");
  const found = await app.webdriver("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}
const click = (app, css) => app.click("main", css);
const type = async (app, css, text) => app.webdriver("POST", `/element/${await find(app, css)}/value`, { text });
const text = (app, css) => app.run("main", "return document.querySelector(arguments[0])?.textContent ?? null", css);
const clickButton = (app, label) => app.click("main", { css: "button", text: label });
/** The drawn matches: the marks of the layer under the text (each as the match's number, "*"
 * for the active one), and marks in the text itself. */
const drawn = (app) =>
  app.run(
    "main",
    `return { layer: [...document.querySelectorAll("[role=dialog] article [data-find-layer] > *")].map((m) => m.dataset.findMatch + (m.hasAttribute("data-find-active") ? "*" : "")),
              marks: [...document.querySelectorAll("[role=dialog] article mark[data-find-match]")].map((m) => m.textContent) };`,
  );

describe("find in a study resource", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
  });
  after(async () => app && (await app.stop()));

  test("finds in a Markdown file, and a search hit opens it on its query", async () => {
    await app.waitFor(() => app.run("main", "return !!Array.from(document.querySelectorAll('button')).find((b) => b.textContent === 'Study resources')"), { timeout: 30000, message: "the sidebar button" });
    await clickButton(app, "Study resources");
    await app.waitFor(async () => (await text(app, "[role=dialog]"))?.includes("Your study resource library"), { timeout: 15000, message: "the empty library" });
    await app.run(
      "main",
      `const input = document.querySelector('input[type="file"][accept*=".epub"]');
       const transfer = new DataTransfer();
       transfer.items.add(new File([arguments[0]], "Travel notes.md"));
       input.files = transfer.files;
       input.dispatchEvent(new Event("change", { bubbles: true }));`,
      NOTES,
    );
    await app.waitFor(async () => (await text(app, "[role=dialog] article h1")) === "Travel notes", { timeout: 30000, message: "the Markdown file opened" });

    await click(app, "[role=dialog] button[aria-pressed]");
    await app.waitFor(() => app.run("main", "return document.activeElement?.matches('[data-find-bar] input') ?? false"), { message: "the find field focused" });
    await type(app, "[data-find-bar] input", "WAYMARKER");
    await app.waitFor(async () => (await text(app, "[data-find-status]")) === "1 / 2", { timeout: 15000, message: "two matches" });
    // The second match, half of it bold, is one mark all the same.
    assert.deepEqual(await drawn(app), { layer: ["0*", "1"], marks: [] });
    await click(app, "[data-find-bar] button[aria-label='Next match']");
    await app.waitFor(async () => (await text(app, "[data-find-status]")) === "2 / 2", { message: "the second match" });
    await app.screenshot("resource-find");
    await type(app, "[data-find-bar] input", "\uE00C");
    await app.waitFor(() => app.run("main", "return !document.querySelector('[data-find-bar]')"), { message: "the bar closed by Escape" });
    assert.equal(await app.run("main", "return document.activeElement?.textContent ?? null"), "Find in resource");
    assert.deepEqual(await drawn(app), { layer: [], marks: [] });
    assert.ok(await app.run("main", "return !!document.querySelector('[role=dialog]')"), "Escape closed only the find bar");
    await clickButton(app, "Done");
    await app.waitFor(() => app.run("main", "return !document.querySelector('[role=dialog]')"), { message: "the dialog closed" });

    // The search hit opens the resource with the query's first word as the find text.
    await click(app, "button[aria-label=Search]");
    await app.waitFor(() => app.run("main", "return !!document.getElementById('study-search-panel')"), { message: "the search panel" });
    await type(app, "#study-search-panel input[aria-label='Search study library']", "waymarker hill");
    const hit = "#study-search-panel section[aria-label='Resources'] [data-search-result]";
    await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0])", hit), { timeout: 20000, message: "the resource hit" });
    await click(app, hit);
    await app.waitFor(() => app.run("main", "return document.querySelector('[role=dialog] [data-find-bar] input')?.value ?? null").then((value) => value === "waymarker"), { timeout: 15000, message: "the find bar on the query" });
    await app.waitFor(async () => (await text(app, "[data-find-status]")) === "1 / 2", { timeout: 15000, message: "the hit's matches counted" });
    await app.screenshot("resource-find-from-search");
  });
});
