// Jumps in the reader land where they say, in the real window at 800×600 and at 1280×900: "Go back"
// returns the verse that was at the top of the view, End reaches the chapter's end, Home its top,
// Page Down and Page Up move by a page, and a reference typed in the passage picker opens with its
// verse at the top (a range marked whole). Psalm 119 of the built-in KJV is long enough that most
// of its paragraphs are out of view, and so laid out at an estimated height, when a jump starts.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";
import { chooseTranslation, choosePassage } from "./passagePicker.mjs";

// The 1280×900 window needs a screen taller than the usual one.
process.env.ELUVORA_E2E_SCREEN ??= "1400x1000x24";
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const sizes = [
  [800, 600],
  [1280, 900],
];
const KEY = { End: "\uE010", Home: "\uE011", PageUp: "\uE00E", PageDown: "\uE00F" };
const scroller = "[data-page-screen=Bible] [data-reader-scroll]";

// In the page: the line below which the text is read (the bottom of the reader's sticky toolbar),
// and the verse at the top of the view: the last verse number at or above that line (a number
// standing on it counts), else the first.
const measure = `
  const s = document.querySelector(${JSON.stringify(scroller)});
  const bar = s.querySelector(':scope > [data-reader-toolbar]');
  const top = Math.max(s.getBoundingClientRect().top, bar ? bar.getBoundingClientRect().bottom : 0);
  const bottom = s.getBoundingClientRect().bottom;
  // A paragraph out of view skips its layout and answers stale boxes for what it holds: only the
  // numbers of paragraphs that reach into the view are read.
  const blockOf = (n) => n.closest('[data-block]')?.getBoundingClientRect();
  const numbers = [...s.querySelectorAll('[data-chapter-text] [data-verse-number]')].filter((n) => { const b = blockOf(n); return !b || (b.bottom > top && b.top < bottom); });
  let verse = numbers[0]?.dataset.verseNumber ?? null;
  for (const n of numbers) { if (n.getBoundingClientRect().top > top + 2) break; verse = n.dataset.verseNumber; }
  // What begins the top line of the text, when the text reaches the top: a line holds several
  // verse numbers in prose, and the first words on it are the verse at the top.
  const text = s.querySelector('[data-chapter-text]').getBoundingClientRect();
  const hit = document.elementFromPoint(text.left + 2, top + 12);
  verse = hit?.closest('[data-verse-number]')?.dataset.verseNumber ?? hit?.closest('[data-chapter-text] [data-verse]')?.dataset.verse ?? verse;
  const box = (label) => {
    const n = s.querySelector('[data-chapter-text] [data-verse-number="' + label + '"]');
    if (!n) return null;
    const b = blockOf(n);
    // Out of view, its paragraph's box stands for it.
    const r = b && !(b.bottom > top && b.top < bottom) ? b : n.getBoundingClientRect();
    return { top: r.top - top, bottom: r.bottom - top, view: bottom - top, estimated: r === b };
  };`;

const place = (app) =>
  app.run("main", `${measure} return { verse, scrollTop: Math.round(s.scrollTop), end: s.scrollHeight - s.clientHeight };`);
const inView = (app, label) => app.run("main", `${measure} const b = box(arguments[0]); return !!b && !b.estimated && b.top >= -1 && b.bottom <= b.view + 1;`, label);
const lastVisible = (app) =>
  app.run("main", `${measure} let last = null; for (const n of numbers) { const r = n.getBoundingClientRect(); if (r.top >= top && r.bottom <= bottom) last = n.dataset.verseNumber; } return last;`);

/** The place once it has stayed the same over a few looks (paragraphs drawn late move text). */
async function steady(app, message) {
  let last = "";
  let value;
  await app.waitFor(
    async () => {
      value = await place(app);
      const same = JSON.stringify(value) === last;
      last = JSON.stringify(value);
      return same;
    },
    { interval: 400, timeout: 20000, message },
  );
  return value;
}

async function keys(app, ...names) {
  await app.use("main");
  await app.webdriver("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: names.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]) }] });
}

const heading = (app) => app.run("main", "return document.querySelector('[data-page-screen=Bible] [data-chapter-heading]')?.textContent ?? null");
async function waitForChapter(app, text) {
  await app.waitFor(async () => (await heading(app)) === text && (await app.run("main", "return !!document.querySelector('[data-page-screen=Bible] [data-chapter-text] [data-verse]')")), {
    timeout: 20000,
    message: `the chapter ${text}`,
  });
}

/** Types a reference into the passage dialog's "Search books". */
async function typeReference(app, text) {
  await app.click("main", "[data-passage-button]");
  await app.waitFor(() => app.run("main", "return document.querySelector('[data-header-picker]')?.dataset.headerPicker === 'passage'"), { message: "the passage dialog" });
  await app.use("main");
  const found = await app.webdriver("POST", "/element", { using: "css selector", value: "[data-header-picker] input[aria-label='Search books']" });
  await app.webdriver("POST", `/element/${Object.values(found)[0]}/value`, { text });
}
const typedOffer = (app) =>
  app.run("main", "return { offer: document.querySelector('[data-typed-passage]')?.textContent ?? null, missing: document.querySelector('[data-typed-missing]')?.textContent ?? null }");
async function closeDialog(app) {
  await keys(app, "\uE00C");
  await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector('[data-header-picker]')")), { message: "the passage dialog closed" });
}

describe("jumps in the reader land where they say", () => {
  let app;
  before(async () => {
    app = await startApp({ env });
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "only main left" });
    await app.run("main", "location.hash = '#/bible'");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-page-screen=Bible] [data-chapter-text] [data-verse]')"), { timeout: 30000, message: "a chapter" });
    assert.ok(await chooseTranslation(app, "KJV"), "the built-in KJV is offered");
  });
  after(async () => {
    if (app) await app.stop();
  });

  for (const [width, height] of sizes) {
    const size = `${width}×${height}`;

    test(`${size}: Go back returns Psalm 119 with verse 89 at the top`, async () => {
      await app.webdriver("POST", "/window/rect", { width, height });
      await choosePassage(app, { search: "Psalms", bookCode: "PSA", chapter: 119 });
      await waitForChapter(app, "Psalms 119");
      // As a person scrolls: to the end of the psalm, then back up a third of a view at a time,
      // each step drawn, until verse 89's number stands at the top of the view. The paragraphs
      // drawn on the way up take their real heights and push those below them down.
      await app.runAsync(
        "main",
        `const done = arguments[0]; ${measure}
         s.scrollTop = s.scrollHeight;
         const step = () => { const b = box("89"); if (!b.estimated && b.top > 0 && b.top < (bottom - top) / 2) return done(); s.scrollTop -= (bottom - top) / 3; requestAnimationFrame(() => requestAnimationFrame(step)); };
         requestAnimationFrame(() => requestAnimationFrame(step));`,
      );
      await app.waitFor(
        () =>
          app.run(
            "main",
            `${measure} const b = box("89"); if (b.estimated || Math.abs(b.top) > 0.5) { s.scrollTop += b.top; return false; } return true;`,
          ),
        { interval: 300, message: "verse 89 at the top" },
      );
      assert.equal((await steady(app, "Psalm 119 read at verse 89")).verse, "89");
      await choosePassage(app, { search: "Psalms", bookCode: "PSA", chapter: 120 });
      await waitForChapter(app, "Psalms 120");
      await app.click("main", "button[aria-label='Reading tools']");
      await app.click("main", { xpath: "//*[@role='menuitem'][normalize-space()='Go back']" });
      await waitForChapter(app, "Psalms 119");
      assert.equal((await steady(app, "Psalm 119 back")).verse, "89");
      await app.screenshot(`reader-place-back-${width}`);
    });

    test(`${size}: End reaches the end of Psalm 119, Home its top, Page Down and Page Up a page`, async () => {
      // A fresh copy of the chapter, its paragraphs out of view at their estimated height.
      await choosePassage(app, { search: "Psalms", bookCode: "PSA", chapter: 118 });
      await waitForChapter(app, "Psalms 118");
      await choosePassage(app, { search: "Psalms", bookCode: "PSA", chapter: 119 });
      await waitForChapter(app, "Psalms 119");
      // A press on the text (a stanza's heading, not a verse) gives the keys to it.
      await app.click("main", "[data-page-screen=Bible] [data-chapter-text] h3");
      await app.waitFor(() => app.run("main", "return !!document.activeElement?.matches(arguments[0])", scroller), { message: "the reading text focused" });
      await keys(app, KEY.End);
      const end = await steady(app, "End");
      assert.ok(end.scrollTop >= end.end - 1, `End stops at the end: ${JSON.stringify(end)}`);
      assert.ok(await inView(app, "176"), "the last verse is in view");

      // Page Up from the end: the verse at the top stays in sight, a page further down.
      const beforeUp = end.verse;
      await keys(app, KEY.PageUp);
      const up = await steady(app, "Page Up");
      assert.ok(up.scrollTop < end.scrollTop, "Page Up moved up");
      assert.ok(await inView(app, beforeUp), `verse ${beforeUp}, at the top before, is in view after Page Up (${JSON.stringify(up)})`);

      await keys(app, KEY.Home);
      const home = await steady(app, "Home");
      assert.deepEqual([home.scrollTop, home.verse], [0, "1"]);

      // Page Down: the last verse wholly in view before is still in view, near the top.
      const lastBefore = await lastVisible(app);
      await keys(app, KEY.PageDown);
      const down = await steady(app, "Page Down");
      assert.ok(down.scrollTop > 0, "Page Down moved down");
      assert.ok(await inView(app, lastBefore), `verse ${lastBefore}, at the foot before, is in view after Page Down`);
      await app.screenshot(`reader-place-keys-${width}`);
    });

    test(`${size}: a reference typed in the passage picker opens with its verse at the top`, async () => {
      await typeReference(app, "Ps 119:105");
      await app.waitFor(async () => (await typedOffer(app)).offer === "Open Psalms 119:105", { message: "Ps 119:105 offered" });
      await app.click("main", "[data-typed-passage]");
      await waitForChapter(app, "Psalms 119");
      assert.equal((await steady(app, "Psalm 119:105")).verse, "105");

      // "jn" is John, not 1 John; chapter and verse without a colon.
      for (const typed of ["jn 3:16", "jn 3 16"]) {
        await typeReference(app, typed);
        await app.waitFor(async () => (await typedOffer(app)).offer === "Open John 3:16", { message: `${typed} offered as John 3:16` });
        await closeDialog(app);
      }

      // A verse the psalm does not have is not offered, and the picker says so.
      await typeReference(app, "Psalm 119:200");
      await app.waitFor(async () => (await typedOffer(app)).missing === "Psalms 119:200 is not in KJV.", { message: "Psalm 119:200 not found" });
      assert.equal((await typedOffer(app)).offer, null);
      await app.screenshot(`reader-place-missing-${width}`, { settle: 500 });
      await closeDialog(app);

      // A range opens at its first verse and is marked whole.
      await typeReference(app, "Ps 23:1-4");
      await app.waitFor(async () => (await typedOffer(app)).offer === "Open Psalms 23:1–4", { message: "Ps 23:1-4 offered as the range" });
      await app.screenshot(`reader-place-range-offer-${width}`, { settle: 500 });
      await app.click("main", "[data-typed-passage]");
      await waitForChapter(app, "Psalms 23");
      assert.equal((await steady(app, "Psalm 23:1")).verse, "1");
      await app.waitFor(() => app.run("main", "return document.querySelector('[data-selection-bar] header p')?.textContent ?? ''").then((text) => text.startsWith("Psalms 23:1–4")), { message: "Psalm 23:1–4 marked" });
      await keys(app, "\uE00C");
    });
  }
});
