// Find in chapter as a person sees it, in the real window at 800×600: "a" typed into the find bar
// on Psalm 119 (716 matches) marks the matched letters at their own height, not the whole line:
// read from the screen, the rows between two lines stay the page's colour over every match, in a
// light and in a dark theme. The text on every mark reads (4.5:1), the active match is drawn
// apart, and Escape closes the bar, takes the marks away and gives the keys back to the chapter.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";
import { checkContrast } from "./contrastCheck.mjs";

const status = (app) => app.run("main", "return document.querySelector('[data-find-status]')?.textContent ?? null");

async function keys(app, ...values) {
  await app.use("main");
  const down = values.map((value) => ({ type: "keyDown", value }));
  const up = values.reverse().map((value) => ({ type: "keyUp", value }));
  await app.webdriver("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: [...down, ...up] }] });
  await app.webdriver("DELETE", "/actions");
}

/** The screen as rows of [r, g, b]. */
function pixels(file) {
  const [width, height] = execFileSync("identify", ["-format", "%w %h", file], { encoding: "utf8" }).split(" ").map(Number);
  const raw = execFileSync("convert", [file, "-depth", "8", "rgb:-"], { maxBuffer: 64 * 1024 * 1024 });
  return { width, height, at: (x, y) => [0, 1, 2].map((k) => raw[(y * width + x) * 3 + k]) };
}

// Where each of the first matches in the verses (none the active one, none in a highlighted
// verse) has its glyphs, found from the text itself, and the line height they are set in.
const glyphBoxes = `
  const pane = document.querySelector("[data-reader-scroll]").getBoundingClientRect();
  const bar = document.querySelector("[data-find-bar]").getBoundingClientRect();
  const found = [];
  for (const verse of document.querySelectorAll("[data-chapter-text] [data-verse]")) {
    const walker = document.createTreeWalker(verse, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node && found.length < 12; node = walker.nextNode()) {
      for (let at = node.data.toLowerCase().indexOf("a"); at >= 0 && found.length < 12; at = node.data.toLowerCase().indexOf("a", at + 1)) {
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + 1);
        const [box] = range.getClientRects();
        if (!box || box.top < bar.bottom + 8 || box.bottom > pane.bottom - 60) continue;
        found.push({ left: box.left, right: box.right, top: box.top, bottom: box.bottom, line: parseFloat(getComputedStyle(node.parentElement).lineHeight) });
      }
    }
  }
  return { boxes: found, page: [pane.left + 4, (bar.bottom + pane.bottom) / 2], window: [window.screenX, window.screenY] };`;

// What the screen shows at those matches: the share of the glyph rows that are marked (differ
// from the page) and the count of marked pixels in the rows between the glyphs and the line's
// edges above and below.
async function measureMarks(app, name) {
  const { boxes, page, window: origin } = await app.run("main", glyphBoxes);
  assert.ok(boxes.length >= 8, `matches in view (${boxes.length})`);
  const file = await app.screenshot(name);
  const screen = pixels(file);
  const at = (x, y) => screen.at(Math.round(x + origin[0]), Math.round(y + origin[1]));
  const background = at(page[0], page[1]);
  const marked = (x, y) => at(x, y).reduce((sum, value, k) => sum + Math.abs(value - background[k]), 0) > 24;
  let glyphRows = 0;
  let glyphMarked = 0;
  let between = 0;
  for (const box of boxes) {
    const leading = (box.line - (box.bottom - box.top)) / 2;
    for (let x = Math.ceil(box.left) + 1; x < Math.floor(box.right) - 1; x += 1) {
      for (let y = Math.ceil(box.top) + 1; y < Math.floor(box.bottom) - 1; y += 1) {
        glyphRows += 1;
        if (marked(x, y)) glyphMarked += 1;
      }
      // The rows of the line's leading, a pixel clear of the glyphs' edges and of the next line.
      for (let y = Math.ceil(box.top - leading) + 1; y < Math.floor(box.top) - 1; y += 1) if (marked(x, y)) between += 1;
      for (let y = Math.ceil(box.bottom) + 2; y < Math.floor(box.bottom + leading) - 1; y += 1) if (marked(x, y)) between += 1;
    }
  }
  return { covered: glyphMarked / glyphRows, between, leading: (boxes[0].line - (boxes[0].bottom - boxes[0].top)) / 2 };
}

// Every mark drawn in view with the colour of the text over it: opaque, so the two are all the
// contrast there is.
const marksInView = `
  const pane = document.querySelector("[data-reader-scroll]").getBoundingClientRect();
  const inView = (rect) => rect.top >= pane.top && rect.bottom <= pane.bottom;
  return [...document.querySelectorAll("[data-find-layer] > *")].filter((mark) => inView(mark.getBoundingClientRect())).map((mark) => {
    const rect = mark.getBoundingClientRect();
    const x = rect.left + rect.width / 2, y = rect.top + rect.height / 2;
    const text = document.elementsFromPoint(x, y).find((element) => element.closest("[data-chapter-text]") && element.matches("[data-find-at], [data-find-at] *"));
    return { active: mark.hasAttribute("data-find-active"), mark: getComputedStyle(mark).backgroundColor, text: text ? getComputedStyle(text).color : null };
  });`;
// The letters "a" whose glyphs lie in the pane below the bar, and how many of them no mark covers
// exactly.
const unmarkedInView = `
  const pane = document.querySelector("[data-reader-scroll]").getBoundingClientRect();
  const bar = document.querySelector("[data-find-bar]").getBoundingClientRect();
  const marks = [...document.querySelectorAll("[data-find-layer] > *")].map((mark) => mark.getBoundingClientRect());
  let shown = 0, unmarked = 0;
  for (const text of document.querySelectorAll("[data-chapter-text] [data-find-at]")) {
    const walker = document.createTreeWalker(text, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let at = node.data.toLowerCase().indexOf("a"); at >= 0; at = node.data.toLowerCase().indexOf("a", at + 1)) {
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + 1);
        const box = range.getBoundingClientRect();
        if (box.top < bar.bottom || box.bottom > pane.bottom) continue;
        shown += 1;
        if (!marks.some((mark) => ["left", "top", "width", "height"].every((side) => Math.abs(mark[side] - box[side]) < 0.5))) unmarked += 1;
      }
    }
  }
  return { shown, unmarked };`;
const channels = (css) => css.match(/[\d.]+/g).map(Number);
const luminance = ([r, g, b]) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
const lin = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
const ratio = (a, b) => {
  const [x, y] = [luminance(channels(a)), luminance(channels(b))].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};

describe("find marks in the real window", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 0, { timeout: 60000, message: "the library" });
    const kjv = (await app.invoke("main", "get_library")).value.translations.find((translation) => translation.abbreviation === "KJV");
    await app.invoke("main", "save_reading_position", { position: { translationId: kjv.id, bookCode: "PSA", chapter: 119 }, recordHistory: true });
  });
  after(async () => app && (await app.stop()));

  for (const theme of ["zen-light", "github"]) {
    test(`"a" on Psalm 119 marks the glyphs, not the lines (${theme})`, async () => {
      await app.run("main", `localStorage.setItem("vite-ui-theme", arguments[0]); localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, startPage: "Bible" })); location.hash = "#/bible"; location.reload();`, theme);
      await new Promise((resolve) => setTimeout(resolve, 1000));
      await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 30000, message: "the page again" });
      await app.waitFor(
        () => app.run("main", "return document.documentElement.dataset.theme === arguments[0] && document.querySelector('[data-chapter-heading]')?.textContent === 'Psalms 119' && !!document.querySelector('[data-chapter-text] [data-verse]')", theme),
        { timeout: 30000, message: "Psalm 119 in the theme" },
      );
      // Ctrl+F and the letter pressed as keys.
      await keys(app, "\uE009", "f");
      await app.waitFor(() => app.run("main", "return document.activeElement?.matches('[data-find-bar] input') ?? false"), { message: "the find field focused" });
      await keys(app, "a");
      await app.waitFor(async () => (await status(app)) === "1 / 716", { timeout: 15000, message: "716 matches" });

      const drawn = await measureMarks(app, `find-marks-${theme}`);
      // The line is set with room between lines, which a mark of the line's height would fill.
      assert.ok(drawn.leading >= 3, `leading of ${drawn.leading} px`);
      assert.ok(drawn.covered > 0.6, `the glyph rows are marked (${(drawn.covered * 100).toFixed(0)} %)`);
      assert.equal(drawn.between, 0, "marked pixels between the lines");

      const marks = await app.run("main", marksInView);
      assert.ok(marks.length >= 8 && marks.filter((mark) => mark.active).length === 1, `${marks.length} marks in view, one active`);
      const [plain, active] = [marks.find((mark) => !mark.active).mark, marks.find((mark) => mark.active).mark];
      assert.notEqual(active, plain, "the active match is drawn apart");
      for (const mark of marks) {
        assert.ok(mark.text && channels(mark.mark)[3] === undefined, `an opaque mark under text (${mark.mark}, ${mark.text})`);
        assert.ok(ratio(mark.text, mark.mark) >= 4.5, `text ${mark.text} on ${mark.mark}: ${ratio(mark.text, mark.mark).toFixed(2)}:1`);
      }
      assert.deepEqual(await checkContrast(app, "[data-chapter-text]"), []);

      // Every letter in view is marked, and still so once the chapter is scrolled far down.
      const marked = async () => {
        const { shown, unmarked } = await app.run("main", unmarkedInView);
        return shown >= 20 && unmarked === 0;
      };
      assert.ok(await marked(), "every match in view marked");
      await app.run("main", "document.querySelector('[data-reader-scroll]').scrollTop += 5000");
      await app.waitFor(marked, { message: "every match in view marked after a scroll" });

      // Escape: the bar closes, the marks go, and Page Down scrolls the chapter.
      await keys(app, "\uE00C");
      await app.waitFor(() => app.run("main", "return !document.querySelector('[data-find-bar]')"), { message: "the bar closed" });
      assert.equal(await app.run("main", "return document.activeElement?.matches('[data-reader-scroll]') ?? false"), true);
      assert.equal(await app.run("main", "return document.querySelectorAll('[data-find-layer] > *').length"), 0);
      const top = await app.run("main", "return document.querySelector('[data-reader-scroll]').scrollTop");
      await keys(app, "\uE00F");
      await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-reader-scroll]').scrollTop")) > top + 100, { message: "Page Down scrolled the chapter" });
    });
  }
});
