// The selection bar floats over the bottom of the reader: in a small window a verse selected
// near the bottom is brought up above it, and the chapter's end can be scrolled clear of it.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";

const inText = "[data-page-screen=Bible] [data-chapter-text]";

describe("the selection bar in an 800 × 600 window", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    await app.click("main", "a[href='#/bible']");
    await app.waitFor(() => app.run("main", `return !!document.querySelector("${inText} [data-verse]")`), { timeout: 30000, message: "a chapter" });
  });
  after(async () => app && (await app.stop()));

  test("a verse selected under the bar is brought above it", async () => {
    // The first verse whose text starts 60 to 220 px above the bottom of the window (under where
    // the bar opens), pressed where it is.
    const label = await app.run(
      "main",
      `const verses = [...document.querySelectorAll("${inText} [data-verse]")];
       const low = verses.find((verse) => { const r = verse.getBoundingClientRect(); return r.top > innerHeight - 220 && r.top < innerHeight - 60; });
       return low ? low.dataset.verse : null;`,
    );
    assert.ok(label, "a verse near the bottom of the window");
    await app.use("main");
    const found = await app.webdriver("POST", "/element", { using: "css selector", value: `${inText} [data-verse='${label}']` });
    await app.webdriver("POST", `/element/${Object.values(found)[0]}/click`, {});
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-selection-bar]')"), { message: "the selection bar" });
    await app.waitFor(
      () =>
        app.run(
          "main",
          `const verse = document.querySelector("${inText} [data-verse='${label}']").getBoundingClientRect();
           return verse.bottom <= document.querySelector("[data-selection-bar]").getBoundingClientRect().top;`,
        ),
      { message: `verse ${label} above the bar` },
    );
    // Scrolled to the end, the chapter's last line stays clear of the bar. Paragraphs far from
    // view are laid out late, so the end is asked for again until it holds still.
    await app.waitFor(
      () =>
        app.run(
          "main",
          `const box = document.querySelector("[data-page-screen=Bible] [data-reader-scroll]");
           const before = box.scrollTop;
           box.scrollTop = box.scrollHeight;
           const verses = document.querySelectorAll("${inText} [data-verse]");
           const clear = verses[verses.length - 1].getBoundingClientRect().bottom <= document.querySelector("[data-selection-bar]").getBoundingClientRect().top;
           return box.scrollTop === before && clear;`,
        ),
      { message: "the chapter's end clear of the bar" },
    );
    await app.screenshot("selection-bar-small-window");
  });
});
