// The reader end to end: the real program with the start page "Bible" on a fresh data folder.
// The built-in KJV opens at a chapter, previous and next cross book boundaries, the page
// header's passage dialog opens John 3, find in chapter finds "world", a highlight on John
// 3:16–17 is stored and shown again after a restart, and the reader reopens at the last position.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { copyHome, startApp } from "./harness.mjs";
import { chooseChapter, choosePassage, chooseTranslation, shownTranslation } from "./passagePicker.mjs";

// A profile copy without the caches (they hold the session's sockets). WebKit's helper
// processes can outlive the program for a moment and remove a database's "-shm" file while
// it is copied; a copy that meets a vanished file starts again.

/** A data folder whose interface starts on the Bible page: set once, then carried over. */
async function bibleStartHome() {
  const app = await startApp();
  try {
    await app.waitForMain();
    await app.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, startPage: "Bible" }));`);
    await app.waitForLocalStorageSaved();
    await app.close();
    const saved = mkdtempSync(join(tmpdir(), "eluvora-e2e-reader-"));
    copyHome(app.home, saved);
    return saved;
  } finally {
    await app.stop();
  }
}

const heading = (app) => app.run("main", "const h = document.querySelector('[data-chapter-heading]'); return h ? h.textContent : null");
const chapterShown = (app) => app.run("main", "return !!document.querySelector('[data-chapter-text] [data-verse]')");

async function waitForChapter(app, text) {
  return app.waitFor(async () => (await heading(app)) === text && (await chapterShown(app)), { timeout: 20000, message: `the chapter ${text}` });
}

async function element(app, css) {
  const found = await app.webdriver("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}

const click = (app, css) => app.click("main", css);

async function type(app, css, text) {
  await app.use("main");
  await app.webdriver("POST", `/element/${await element(app, css)}/value`, { text });
}

describe("the reader", () => {
  let saved;
  let first;
  let second;
  before(async () => {
    saved = await bibleStartHome();
    first = await startApp({ setupHome: ({ home }) => copyHome(saved, home) });
    await first.waitForMain();
  });
  after(async () => {
    if (first) await first.stop();
    if (second) await second.stop();
    if (saved) rmSync(saved, { recursive: true, force: true });
  });

  test("the built-in KJV opens at a chapter", async () => {
    await first.waitFor(async () => (await first.run("main", "return document.querySelector('[data-page]')?.dataset.page")) === "Bible", { message: "the Bible page" });
    await first.waitFor(async () => await chapterShown(first), { timeout: 30000, message: "a chapter" });
    // Nothing was pressed yet: the keys that scroll go to the reading text.
    await first.waitFor(() => first.run("main", "return !!document.activeElement?.matches('[data-reader-scroll]')"), { message: "the reading text focused at start" });
    assert.ok(await chooseTranslation(first, "KJV"), "the built-in KJV is offered");
    await first.waitFor(async () => (await shownTranslation(first)) === "KJV", { message: "KJV chosen" });
    await waitForChapter(first, "Genesis 1");
    const text = await first.run("main", "return document.querySelector('[data-chapter-text]').textContent");
    assert.match(text, /In the beginning God created the heaven and the earth\./);
    assert.equal(await first.run("main", "return document.querySelector('[data-chapter-place]').textContent"), "1 of 50");
    await first.screenshot("reader-reading-mode");
  });

  test("next and previous chapter work across book boundaries", async () => {
    await chooseChapter(first, 50);
    await waitForChapter(first, "Genesis 50");
    await click(first, "[data-next-chapter]");
    await waitForChapter(first, "Exodus 1");
    await click(first, "[data-previous-chapter]");
    await waitForChapter(first, "Genesis 50");
    // At the very start nothing comes before.
    await chooseChapter(first, 1);
    await waitForChapter(first, "Genesis 1");
    assert.equal(await first.run("main", "return document.querySelector('[data-previous-chapter]').disabled"), true);
  });

  test("the keyboard: the skip link reaches the reading text, where End, Home and PageDown scroll it", async () => {
    await chooseChapter(first, 1);
    await waitForChapter(first, "Genesis 1");
    await first.use("main");
    const keys = (...names) =>
      first.webdriver("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: names.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]) }] });
    const [TAB, ENTER, END, HOME, PAGE_DOWN] = ["\uE004", "\uE007", "\uE010", "\uE011", "\uE00F"];
    const scroll = () => first.run("main", "const s = document.querySelector('[data-page-screen=Bible] [data-reader-scroll]'); return [s.scrollTop, s.scrollHeight - s.clientHeight]");
    // The focus where the last press left it, taken away as a person would by starting over.
    await first.run("main", "document.activeElement?.blur(); window.focus();");
    await keys(TAB);
    await first.waitFor(() => first.run("main", "return document.activeElement?.dataset.skipLink === ''"), { message: "Tab reaches the skip link first" });
    await keys(ENTER);
    await first.waitFor(() => first.run("main", "return !!document.activeElement?.matches('[data-reader-scroll]')"), { message: "the skip link focuses the reading text" });
    // End scrolls smoothly toward the end, while paragraphs drawn on the way take their real height:
    // it lands at the chapter's last part.
    await keys(END);
    let last;
    await first.waitFor(
      async () => {
        const [top, end] = await scroll();
        const settled = end > 0 && top >= 0.75 * end && top === last;
        last = top;
        return settled;
      },
      { interval: 300, message: "End scrolls to the chapter's end" },
    );
    await keys(HOME);
    await first.waitFor(async () => (await scroll())[0] === 0, { message: "Home scrolls back to the top" }).catch(async (error) => {
      throw new Error(`${error.message}: ${JSON.stringify(await scroll())}, focus on ${await first.run("main", "return document.activeElement?.outerHTML.slice(0, 80)")}`);
    });
    await keys(PAGE_DOWN);
    await first.waitFor(async () => (await scroll())[0] > 100, { message: "PageDown scrolls a page" });
  });

  test("Go back returns Psalm 119 to the verse that was at the top, not to a pixel offset", async () => {
    const heading119 = async (chapter) => first.waitFor(async () => /^Psalms? /.test((await heading(first)) ?? "") && (await heading(first)).endsWith(` ${chapter}`) && (await chapterShown(first)), { timeout: 20000, message: `Psalm ${chapter}` });
    await choosePassage(first, { search: "Psalms", bookCode: "PSA", chapter: 119 });
    await heading119(119);
    const scroller = "[data-page-screen=Bible] [data-reader-scroll]";
    // The verse whose number is the last at or above the top of the view. A paragraph out of view
    // skips its layout and answers stale boxes for the numbers it holds: only the numbers of
    // paragraphs that reach into the view are read.
    const topVerse = () =>
      first.run(
        "main",
        `const s = document.querySelector(arguments[0]); const top = s.getBoundingClientRect().top; const bottom = s.getBoundingClientRect().bottom; let verse = null;
         for (const n of s.querySelectorAll('[data-verse-number]')) {
           const block = n.closest('[data-block]')?.getBoundingClientRect();
           if (block && block.bottom <= top) { verse = n.dataset.verseNumber; continue; }
           if (n.getBoundingClientRect().top - top > 1 || (block && block.top >= bottom)) break;
           verse = n.dataset.verseNumber;
         }
         return verse;`,
        scroller,
      );
    // Paragraphs drawn as they come into view take their real height: the place is read once it stays.
    const steady = async (message) => {
      let last;
      await first.waitFor(async () => { const verse = await topVerse(); const same = verse !== null && verse === last; last = verse; return same; }, { interval: 400, message });
      return last;
    };
    await first.run("main", "const s = document.querySelector(arguments[0]); s.scrollTop = (s.scrollHeight - s.clientHeight) / 2;", scroller);
    const before = await steady("a steady place half-way through Psalm 119");
    assert.ok(Number(before) > 10, `well into the psalm (verse ${before})`);
    // Away by the header's passage dialog, which leaves the text where it is.
    await choosePassage(first, { search: "Psalms", bookCode: "PSA", chapter: 120 });
    await heading119(120);
    await click(first, "button[aria-label='Reading tools']");
    await click(first, { xpath: "//*[@role='menuitem'][normalize-space()='Go back']" });
    await heading119(119);
    assert.equal(await steady("a steady place back in Psalm 119"), before);
  });

  test("the passage dialog opens John 3", async () => {
    const listed = await choosePassage(first, { search: "John", bookCode: "JHN", chapter: 3 });
    assert.deepEqual(listed, ["JHN", "1JN", "2JN", "3JN"]);
    await waitForChapter(first, "John 3");
    await first.screenshot("reader-passage-header");
  });

  test("the find bar finds “world” in John 3", async () => {
    await first.use("main");
    await first.webdriver("POST", "/actions", {
      actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: "f" }, { type: "keyUp", value: "f" }, { type: "keyUp", value: "\uE009" }] }],
    });
    await first.waitFor(() => first.run("main", "return !!document.querySelector('[data-find-bar] input')"), { message: "the find bar" });
    await type(first, "[data-find-bar] input", "world");
    await first.waitFor(async () => /^1 \/ \d+$/.test(await first.run("main", "return document.querySelector('[data-find-status]').textContent")), { message: "the find status" });
    // The matches are marks in a layer under the text, one for each match in or near the view,
    // the active one apart; the text itself holds no marks.
    assert.equal(await first.run("main", "return document.querySelectorAll('[data-chapter-text] mark[data-find-match]').length"), 0);
    // Each mark with the verse of the occurrence of "world" whose glyphs it covers exactly.
    const marks = () => first.run("main", `
      const words = [];
      const walker = document.createTreeWalker(document.querySelector("[data-chapter-text]"), NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (let at = node.data.toLowerCase().indexOf("world"); at >= 0; at = node.data.toLowerCase().indexOf("world", at + 1)) {
          const range = document.createRange();
          range.setStart(node, at);
          range.setEnd(node, at + 5);
          words.push({ rect: range.getBoundingClientRect(), verse: node.parentElement.closest("[data-verse]").dataset.verse });
        }
      }
      return [...document.querySelectorAll("[data-find-layer] > *")].map((mark) => {
        const rect = mark.getBoundingClientRect();
        const word = words.find((w) => ["left", "top", "width", "height"].every((side) => Math.abs(w.rect[side] - rect[side]) < 0.5));
        return { match: Number(mark.dataset.findMatch), active: mark.hasAttribute("data-find-active"), verse: word?.verse ?? null, top: rect.top, bottom: rect.bottom };
      });`);
    const drawn = (await marks()).map(({ match, active, verse }) => [match, active, verse]);
    // John 3:16, 3:17 (three times) and 3:19 in the King James text: those near the view are
    // drawn, the active one first.
    const all = [[0, true, "16"], [1, false, "17"], [2, false, "17"], [3, false, "17"], [4, false, "19"]];
    assert.ok(drawn.length >= 4, `${drawn.length} marks`);
    assert.deepEqual(drawn, all.slice(0, drawn.length));
    assert.equal(await first.run("main", "return document.querySelector('[data-find-status]').textContent"), "1 / 5");
    await first.screenshot("reader-find-world");
    // Shift+Enter in the field wraps to the last match, which is scrolled into the pane below
    // the sticky toolbar.
    await first.webdriver("POST", "/actions", {
      actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE008" }, { type: "keyDown", value: "\uE007" }, { type: "keyUp", value: "\uE007" }, { type: "keyUp", value: "\uE008" }] }],
    });
    await first.waitFor(async () => (await first.run("main", "return document.querySelector('[data-find-status]').textContent")) === "5 / 5", { message: "the last match active" });
    const pane = await first.run("main", "const pane = document.querySelector('[data-reader-scroll]').getBoundingClientRect(); const bar = document.querySelector('[data-find-bar]').getBoundingClientRect(); return { top: bar.bottom, bottom: pane.bottom };");
    const last = (await marks()).find((mark) => mark.active);
    assert.equal(last.match, 4);
    assert.deepEqual({ verse: last.verse, inView: last.top >= pane.top && last.bottom <= pane.bottom }, { verse: "19", inView: true });
    await click(first, "[data-find-bar] button[aria-label='Close find']");
    await first.waitFor(async () => !(await first.run("main", "return !!document.querySelector('[data-find-bar]')")), { message: "the find bar closed" });
  });

  test("selecting John 3:16–17 and choosing a colour stores the highlight", async () => {
    await click(first, "button[aria-label='Select John 3:16']");
    await click(first, "button[aria-label='Select John 3:17']");
    await first.waitFor(() => first.run("main", "return document.querySelector('[data-selection-bar] header p')?.textContent ?? ''").then((text) => text.startsWith("John 3:16–17")), { message: "the selection bar" });
    await first.screenshot("reader-selection-bar");
    await click(first, "[data-selection-bar] button[data-color=yellow]");
    await first.waitFor(() => first.run("main", "return [...document.querySelectorAll('[data-highlight]')].map((mark) => mark.dataset.highlight).join()").then((labels) => labels.includes("16") && labels.includes("17")), { message: "the highlight marks" });
    assert.equal(await first.run("main", "return !!document.querySelector('[data-selection-bar]')"), false, "the selection is emptied");
    const stored = await first.invoke("main", "get_highlights");
    assert.ok(stored.ok, stored.error);
    assert.deepEqual(stored.value.map((entry) => [entry.bookCode, entry.chapter, entry.verse, entry.color]).sort(), [["JHN", 3, "16", "yellow"], ["JHN", 3, "17", "yellow"]]);
    await first.screenshot("reader-highlight");
  });

  test("after a restart the reader reopens at the last position with the highlight", async () => {
    // The reading position is saved a moment after the chapter opens, and the interface's own
    // preferences a moment after they change.
    await first.waitFor(async () => (await first.invoke("main", "get_reading_history")).value?.some((entry) => entry.bookCode === "JHN" && entry.chapter === 3), {
      message: "John 3 in the reading history",
    });
    await first.waitForLocalStorageSaved();
    const exit = await first.close();
    const home = mkdtempSync(join(tmpdir(), "eluvora-e2e-reader-"));
    copyHome(first.home, home);
    await first.stop();
    first = undefined;
    second = await startApp({ setupHome: ({ home: target }) => copyHome(home, target) });
    rmSync(home, { recursive: true, force: true });
    await second.waitForMain();
    await waitForChapter(second, "John 3");
    assert.equal(await shownTranslation(second), "KJV");
    await second.waitFor(() => second.run("main", "return [...document.querySelectorAll('[data-highlight]')].map((mark) => mark.dataset.highlight).join()").then((labels) => labels.includes("16") && labels.includes("17")), { message: "the highlight after a restart" });
    // Yellow at its 48% over the page, drawn as one opaque colour.
    const [colour, page] = await second.run(
      "main",
      "return [getComputedStyle(document.querySelector('[data-highlight=\"16\"]')).backgroundColor, getComputedStyle(document.documentElement).getPropertyValue('--background').trim()]",
    );
    const under = [1, 3, 5].map((at) => parseInt(page.slice(at, at + 2), 16));
    const yellow = [255, 254, 0].map((value, index) => Math.round((value * 48 + under[index] * 52) / 100));
    assert.equal(colour, `rgb(${yellow.join(", ")})`);
    await second.screenshot("reader-highlight-after-restart");
  });
});
