// The split view end to end: from John 3 in the KJV reader, "Split view" and the second
// translation compare KJV with WEB; moving one pane to John 4 moves the other, scrolling one
// scrolls the other, the separator answers the keyboard, a saved workspace comes back after a
// restart, a study backup carries the workspaces to a fresh profile, and a verse found by a search
// shows in the moved pane and the linked one while they scroll together.
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { copyHome, startApp } from "./harness.mjs";
import { choosePassage, chooseTranslation, shownTranslation } from "./passagePicker.mjs";


// A profile copy without the caches (they hold the session's sockets); a file that vanishes
// while it is copied starts the copy again.

async function element(app, css) {
  await app.use("main");
  const found = await app.webdriver("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}
async function type(app, css, text) {
  await app.webdriver("POST", `/element/${await element(app, css)}/value`, { text });
}
async function keys(app, ...values) {
  await app.use("main");
  await app.webdriver("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: values.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]) }] });
}
/** Picks an option of a select as a person would, through the change event React listens to. */
async function choose(app, css, value) {
  await app.run(
    "main",
    `const select = document.querySelector(arguments[0]);
     const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
     setter.call(select, String(arguments[1]));
     select.dispatchEvent(new Event("change", { bubbles: true }));`,
    css,
    value,
  );
}
const optionValue = (app, css, label) =>
  app.run("main", "return [...document.querySelector(arguments[0]).options].find((option) => option.label === arguments[1])?.value ?? null", css, label);

const split = "[data-page-screen='Split view']";
const pane = (n) => `${split} [data-pane-index='${n}']`;
const reader = "[data-page-screen=Bible]";
const translationOf = (scope) => `${scope} select[aria-label^='Bible translation']`;
const headingOf = (app, scope) => app.run("main", "const h = document.querySelector(arguments[0] + ' [data-chapter-heading]'); return h && document.querySelector(arguments[0] + ' [data-chapter-text] [data-verse]') ? h.textContent : null", scope);
// The Bible page shows its translation in the page header; each split-view pane in its own select.
const chosen = (app, scope) =>
  scope === reader ? shownTranslation(app) : app.run("main", "return document.querySelector(arguments[0])?.selectedOptions[0]?.label ?? null", translationOf(scope));
async function waitForChapter(app, scope, text, translation) {
  await app.waitFor(async () => (await headingOf(app, scope)) === text && (!translation || (await chosen(app, scope)) === translation), { timeout: 20000, message: `${text}${translation ? " in " + translation : ""} in ${scope}` });
}
/** For each pane, whether the given verse number stands inside its reader's visible area. */
const versesInView = (app, verse) =>
  app.run(
    "main",
    `return [1, 2].map((n) => {
       const scroll = document.querySelector("${split} [data-pane-index='" + n + "'] [data-reader-scroll]");
       const mark = scroll?.querySelector("[data-verse-number='" + arguments[0] + "']");
       if (!mark) return null;
       const [outer, inner] = [scroll.getBoundingClientRect(), mark.getBoundingClientRect()];
       return inner.top >= outer.top && inner.bottom <= outer.bottom;
     })`,
    verse,
  );
/** For each pane, the label of the verse whose number is the last at or above the bottom of its
 * reader's sticky toolbar: the verse the reader is reading at the top of the pane. A paragraph out
 * of view is not laid out, and the boxes of the verse numbers inside it are stale: they stand
 * where the paragraph's own box is. */
const topVerses = (app) =>
  app.run(
    "main",
    `return [1, 2].map((n) => {
       const scroll = document.querySelector("${split} [data-pane-index='" + n + "'] [data-reader-scroll]");
       if (!scroll) return null;
       const line = scroll.querySelector(":scope > [data-reader-toolbar]")?.getBoundingClientRect().bottom ?? scroll.getBoundingClientRect().top;
       const top = (mark) => {
         const drawn = typeof mark.checkVisibility !== "function" || mark.checkVisibility({ contentVisibilityAuto: true });
         return (drawn ? mark : mark.closest("[data-block]") ?? mark).getBoundingClientRect().top;
       };
       let label = null;
       for (const mark of scroll.querySelectorAll("[data-chapter-text] [data-verse-number]")) {
         if (top(mark) > line + 1) break;
         label = mark.dataset.verseNumber;
       }
       return label;
     })`,
  );
/** Waits until both panes read the same verse, past the given one, and still do ten frames later. */
async function sameVerseAtTop(app, { past = 0, not, verse, message }) {
  const agree = async () => {
    const [first, second] = await topVerses(app);
    return first !== null && first === second && Number(first) > past && first !== not && (verse === undefined || first === verse) ? first : null;
  };
  try {
    await app.waitFor(async () => (await agree()) !== null && (await app.runAsync("main", "const [done] = arguments; let n = 0; const step = () => (++n === 10 ? done(true) : requestAnimationFrame(step)); requestAnimationFrame(step);")) && (await agree()) !== null, { timeout: 20000, message });
  } catch (error) {
    throw new Error(`${error.message}; the panes read verses ${(await topVerses(app)).join(" and ")}`);
  }
  return agree();
}
const scrollPane = (app, n, fraction) =>
  app.run("main", "const s = document.querySelector(arguments[0] + ' [data-reader-scroll]'); s.scrollTop = arguments[1] * (s.scrollHeight - s.clientHeight)", pane(n), fraction);
const pageShown = (app) => app.run("main", "return document.querySelector('[data-page]')?.dataset.page ?? null");

async function restart(app) {
  await app.waitForLocalStorageSaved();
  const exit = await app.close();
  const home = mkdtempSync(join(tmpdir(), "eluvora-e2e-workspaces-"));
  copyHome(app.home, home);
  await app.stop();
  const next = await startApp({ setupHome: ({ home: target }) => copyHome(home, target) });
  rmSync(home, { recursive: true, force: true });
  await next.waitForMain();
  return next;
}

/** Opens Settings at "Privacy & data", where the study backup controls are. */
async function openBackupSettings(app) {
  const settings = "//button[normalize-space()='Settings' or @aria-label='Settings']";
  await app.waitFor(async () => app.run("main", "return !!document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue", settings), { message: "the shell" });
  await app.click("main", { xpath: settings });
  await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-settings]')"), { message: "the settings dialog" });
  await app.click("main", { xpath: "//*[@data-settings]//button[normalize-space()='Privacy & data']" });
  await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-study-backup]')"), { message: "the backup controls" });
}
const bodyText = (app) => app.run("main", "return document.body.textContent");
const savedNames = (app) => app.run("main", "return [...document.querySelectorAll('[data-saved-workspace]')].map((row) => row.dataset.savedWorkspace)");

describe("the split view", () => {
  let app;
  let fresh;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    // Two versions side by side, as on a wide window (below 720 px of workspace the panes stack;
    // the window keeps this size across the restart below).
    await app.webdriver("POST", "/window/rect", { x: 0, y: 0, width: 1280, height: 800 });
    await app.waitFor(async () => (await app.run("main", "return innerWidth")) === 1280, { message: "the wide window" });
  });
  after(async () => {
    if (app) await app.stop();
    if (fresh) await fresh.stop();
  });

  test("compares John 3 in KJV and WEB in two clicks from the reader", async () => {
    // Linked passages and synchronised scrolling start off; this profile has them on, as the
    // Settings toggles would leave them.
    await app.run("main", "localStorage.setItem('eluvora-linked-passages', 'true'); localStorage.setItem('eluvora-sync-scrolling', 'true')");
    await app.run("main", "location.hash = '#/bible'");
    await app.waitFor(async () => (await pageShown(app)) === "Bible", { message: "the Bible page" });
    await app.waitFor(async () => (await headingOf(app, reader)) !== null, { timeout: 30000, message: "a chapter" });
    assert.ok(await chooseTranslation(app, "KJV"), "the built-in KJV is offered");
    await choosePassage(app, { search: "John", bookCode: "JHN", chapter: 3 });
    await waitForChapter(app, reader, "John 3", "KJV");

    // First click: the header's split-view button.
    await app.click("main", "button[aria-label='Open split view']");
    await app.waitFor(async () => (await pageShown(app)) === "Split view", { message: "the split view" });
    await waitForChapter(app, pane(1), "John 3", "KJV");
    // Second click: the second translation in the other pane.
    await choose(app, translationOf(pane(2)), await optionValue(app, translationOf(pane(2)), "WEB"));
    await waitForChapter(app, pane(2), "John 3", "WEB");
    const text = await app.run("main", "return document.querySelector(arguments[0] + ' [data-chapter-text]').textContent", pane(2));
    assert.match(text, /For God so loved the world/);
    await app.screenshot("workspaces-kjv-web");
  });

  test("the panes follow each other and scroll together", async () => {
    await app.click("main", `${pane(1)} [data-next-chapter]`);
    await waitForChapter(app, pane(1), "John 4", "KJV");
    await waitForChapter(app, pane(2), "John 4", "WEB");
    await app.click("main", `${pane(2)} [data-next-chapter]`);
    await waitForChapter(app, pane(2), "John 5", "WEB");
    await waitForChapter(app, pane(1), "John 5", "KJV");

    // KJV and WEB word John 5 differently, so the same verse stands at another fraction of each
    // pane: the panes must match by verse, and keep matching while either one is scrolled.
    await scrollPane(app, 1, 0.5);
    const middle = await sameVerseAtTop(app, { past: 5, message: "the same verse at the top of both panes" });
    // Scrolled as a reader scrolls back to a verse: verse 3's number just under the second pane's toolbar.
    await app.run(
      "main",
      `const s = document.querySelector(arguments[0] + " [data-reader-scroll]");
       const line = s.querySelector(":scope > [data-reader-toolbar]").getBoundingClientRect().bottom;
       s.scrollTop += s.querySelector("[data-chapter-text] [data-verse-number='3']").getBoundingClientRect().top - line;`,
      pane(2),
    );
    assert.notEqual(middle, "3");
    await sameVerseAtTop(app, { verse: "3", message: "the first pane following the second to verse 3" });
    // A chapter change brings both to the top of John 6, from where they scroll together again.
    await app.click("main", `${pane(1)} [data-next-chapter]`);
    await waitForChapter(app, pane(1), "John 6", "KJV");
    await waitForChapter(app, pane(2), "John 6", "WEB");
    await scrollPane(app, 1, 0.4);
    await sameVerseAtTop(app, { past: 5, message: "the same verse after the chapter change" });
    await app.screenshot("workspaces-synced");
  });

  test("the separator answers the keyboard", async () => {
    const separator = `${split} [role=separator][aria-label='Resize study panes']`;
    const value = () => app.run("main", "return document.querySelector(arguments[0]).getAttribute('aria-valuenow')", separator);
    assert.equal(await value(), "52");
    await app.run("main", "document.querySelector(arguments[0]).focus()", separator);
    await keys(app, "\uE014");
    await app.waitFor(async () => (await value()) === "54", { message: "ArrowRight by 2" });
    await keys(app, "\uE011");
    await app.waitFor(async () => (await value()) === "20", { message: "Home at 20" });
    await keys(app, "\uE010");
    await app.waitFor(async () => (await value()) === "80", { message: "End at 80" });
  });

  test("a saved workspace comes back after a restart", async () => {
    await app.click("main", { xpath: "//button[normalize-space()='Workspaces']" });
    await type(app, "input[aria-label='Workspace name']", "Gospel comparison");
    await app.click("main", "[data-save-workspace]");
    await app.waitFor(() => app.run("main", "return !!document.querySelector(\"[data-saved-workspace='Gospel comparison']\")"), { message: "the saved workspace listed" });
    await app.click("main", { xpath: "//button[normalize-space()='Done']" });
    // Move on after saving, so that opening the saved one visibly brings John 6 back.
    await app.click("main", `${pane(1)} [data-next-chapter]`);
    await waitForChapter(app, pane(1), "John 7", "KJV");
    await waitForChapter(app, pane(2), "John 7", "WEB");
    await scrollPane(app, 1, 0.6);
    const verse = await sameVerseAtTop(app, { past: 5, message: "the panes in the middle of John 7" });
    // Both tabs have written down where they are before the window closes.
    const kept = () => app.run("main", "const tabs = JSON.parse(localStorage.getItem('eluvora-last-workspace') ?? 'null')?.tabs; const panes = []; const walk = (node) => node.kind === 'pane' ? panes.push(node) : (walk(node.first), walk(node.second)); if (tabs) walk(tabs.root); return panes.map((p) => p.tabs.find((tab) => tab.id === p.active)?.scroll ?? 0)");
    await app.waitFor(async () => (await kept()).every((scroll) => scroll > 0.2), { message: "the scroll of both tabs remembered" });

    app = await restart(app);
    // The split view was showing, so it opens again at its last state, each pane at its verse.
    await app.waitFor(async () => (await pageShown(app)) === "Split view", { timeout: 20000, message: "the split view resumed" });
    await waitForChapter(app, pane(1), "John 7", "KJV");
    await waitForChapter(app, pane(2), "John 7", "WEB");
    await sameVerseAtTop(app, { verse, message: `verse ${verse} at the top of both panes after the restart` });

    await app.click("main", { xpath: "//button[normalize-space()='Workspaces']" });
    await app.click("main", "[data-saved-workspace='Gospel comparison'] [data-open-workspace]");
    await waitForChapter(app, pane(1), "John 6", "KJV");
    await waitForChapter(app, pane(2), "John 6", "WEB");
    await app.screenshot("workspaces-restored");
  });

  test("a study backup carries the workspaces in their portable form to a fresh profile", async () => {
    await openBackupSettings(app);
    await app.click("main", { xpath: "//*[@data-study-backup]//button[normalize-space()='Back up study']" });
    const downloads = join(app.home, "Downloads");
    await app.waitFor(async () => readdirSync(downloads).some((name) => /^eluvora-study-\d{4}-\d{2}-\d{2}\.json$/.test(name)), { timeout: 30000, message: "the backup file" });
    const name = readdirSync(downloads).find((entry) => /^eluvora-study-/.test(entry));
    const contents = readFileSync(join(downloads, name), "utf8");
    // The file refers to Bibles by the backup's own keys, never by this library's row ids.
    const { workspaces } = JSON.parse(contents);
    assert.deepEqual(workspaces.saved.map((entry) => entry.name), ["Gospel comparison"]);
    const portable = JSON.stringify(workspaces);
    assert.doesNotMatch(portable, /"translationId"/);
    assert.match(portable, /"translationKey":"bible-\d+"/);

    fresh = await startApp();
    await fresh.waitForMain();
    await openBackupSettings(fresh);
    // The file as the user picks it in the file chooser.
    await fresh.run(
      "main",
      `const input = document.querySelector('input[aria-label="Choose study backup"]');
       const transfer = new DataTransfer();
       transfer.items.add(new File([arguments[0]], arguments[1], { type: "application/json" }));
       input.files = transfer.files;
       input.dispatchEvent(new Event("change", { bubbles: true }));`,
      contents,
      name,
    );
    await fresh.waitFor(async () => fresh.run("main", "return !!document.querySelector('[data-restore-preview]') && !document.querySelector('[data-study-restore] [role=status]')"), { timeout: 30000, message: "the preview" });
    const includeLast = await fresh.run("main", "const row = [...document.querySelectorAll('[data-study-restore] label')].find((label) => label.textContent.includes('Include last session as a saved workspace')); return row?.querySelector('input')?.checked ?? null");
    assert.equal(includeLast, true, "the last session is offered, checked");
    await fresh.click("main", { xpath: "//*[@data-study-restore]//button[normalize-space()='Restore study']" });
    await fresh.waitFor(async () => (await bodyText(fresh)).includes("Imported 2 workspaces"), { timeout: 30000, message: "the workspaces imported" });
    if (await fresh.run("main", "return !!document.querySelector('[aria-label=\"Close settings\"]')")) await fresh.click("main", "[aria-label='Close settings']");

    await fresh.run("main", "location.hash = '#/bible/split'");
    await fresh.waitFor(async () => (await pageShown(fresh)) === "Split view", { message: "the split view" });
    await fresh.click("main", { xpath: "//button[normalize-space()='Workspaces']" });
    await fresh.waitFor(async () => (await savedNames(fresh)).length === 2, { message: "the imported workspaces listed" });
    assert.deepEqual(await savedNames(fresh), ["Gospel comparison", "Last session from backup"]);
    await fresh.screenshot("workspaces-imported");
    await fresh.click("main", "[data-saved-workspace='Gospel comparison'] [data-open-workspace]");
    await waitForChapter(fresh, pane(1), "John 6", "KJV");
    await waitForChapter(fresh, pane(2), "John 6", "WEB");
  });

  test("a verse found in the search panel opens in the focused Bible pane, without leaving the split view", async () => {
    // The fresh profile's window shares the screen; it goes, so that the screenshot shows this one.
    if (fresh) await fresh.stop();
    fresh = null;
    await waitForChapter(app, pane(1), "John 6", "KJV");
    const tabs = () => app.run("main", "return document.querySelectorAll(arguments[0] + ' [role=tab]').length", split);
    const before = await tabs();
    // The saved workspaces dialog of the test before is closed first; pressing pane 1's tab focuses that pane.
    if (await app.run("main", "return !!document.querySelector('[role=dialog]')")) await keys(app, "\uE00C");
    await app.waitFor(() => app.run("main", "return !document.querySelector('[role=dialog]')"), { message: "no dialog open" });
    await app.click("main", `${pane(1)} [role=tab][aria-selected=true]`);
    await app.click("main", "button[aria-label=Search]");
    await app.waitFor(() => app.run("main", "return !!document.getElementById('study-search-panel')"), { message: "the search panel" });
    await type(app, "#study-search-panel input[aria-label='Search study library']", "God so loved the world");
    const hit = `//*[@id='study-search-panel']//section[@aria-label='Bible']//button[@data-search-result][contains(., 'John 3:16') and contains(., 'KJV')]`;
    await app.waitFor(() => app.run("main", "return !!document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue", hit), { timeout: 30000, message: "the KJV hit" });
    await app.click("main", { xpath: hit });
    await waitForChapter(app, pane(1), "John 3", "KJV");
    assert.equal(await pageShown(app), "Split view");
    assert.equal(await tabs(), before, "the pane's own Bible tab moved; none was added");
    // The hit's verse is on screen, not the top of the chapter, once both panes have settled with
    // synchronised scrolling on; the linked pane stands at the same verse in its translation.
    await waitForChapter(app, pane(2), "John 3", "WEB");
    await app.waitFor(async () => (await versesInView(app, "16")).every(Boolean), { message: "John 3:16 in view in both panes" });
    await app.screenshot("workspaces-search-hit");
  });
});

describe("stacked panes at the default window size", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    await app.webdriver("POST", "/window/rect", { x: 0, y: 0, width: 800, height: 600 });
    await app.waitFor(async () => (await app.run("main", "return innerWidth")) === 800, { message: "the 800 px window" });
  });
  after(async () => {
    if (app) await app.stop();
  });

  // Each pane's reading settings button, and whether what is drawn at its middle is that button
  // (the reader's floating controls sit at the pane's foot, and a pane cut too short lays them over it).
  const settingsButtons = (app) =>
    app.run(
      "main",
      `return [...document.querySelectorAll(arguments[0] + " [data-pane-index]")].map((pane) => {
         const button = pane.querySelector("[data-reading-settings-button]");
         if (!button) return null;
         const r = button.getBoundingClientRect();
         return button.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
       })`,
      split,
    );

  test("the separator keeps each pane tall enough for its toolbar and its floating controls", async () => {
    await app.run("main", "location.hash = '#/bible/split'");
    await app.waitFor(async () => (await pageShown(app)) === "Split view", { message: "the split view" });
    await app.waitFor(async () => (await headingOf(app, pane(1))) !== null && (await headingOf(app, pane(2))) !== null, { timeout: 30000, message: "a chapter in each pane" });
    const separator = `${split} [role=separator][aria-label='Resize study panes']`;
    assert.equal(await app.run("main", "return document.querySelector(arguments[0]).getAttribute('aria-orientation')", separator), "horizontal", "the panes stack at 800 px");
    await app.run("main", "document.querySelector(arguments[0]).focus()", separator);
    for (const [key, name] of [["\uE011", "Home"], ["\uE010", "End"]]) {
      await keys(app, key);
      await app.waitFor(async () => (await settingsButtons(app)).length === 2, { message: `two panes after ${name}` });
      // Laid out and drawn at the new ratio before the hit test.
      await app.run("main", "return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))");
      assert.deepEqual(await settingsButtons(app), [true, true], `each pane's "Aa" is drawn uncovered after ${name}`);
    }
    await app.screenshot("workspaces-stacked-least");
  });
});
