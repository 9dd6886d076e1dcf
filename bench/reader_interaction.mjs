// Reader benchmark in the real program under Xvfb (run by hand, not a test):
//   node bench/reader_interaction.mjs [runs]
// 1. Cold start: from launching the program (after its profile was copied) to the first chapter
//    text painted in "main" with the start page "Bible" (the page's
//    "eluvora-first-chapter-painted" mark), median of runs.
// 2. On Psalm 119 (KJV, the longest chapter): a keystroke in the find bar to the painted result,
//    and "Next" from Psalm 118 to Psalm 119 painted; medians of repeated runs.
// ELUVORA_BINARY selects the program (default build/eluvora).
import { cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { startApp } from "../tests/e2e/harness.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// A profile copy without the caches (they hold the session's sockets).
const copyHome = (from, to) => cpSync(from, to, { recursive: true, filter: (path) => !path.startsWith(join(from, ".cache")) });
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 5);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fmt = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, n=${values.length})`;

async function onlyMain(app) {
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
}

async function prepareHome() {
  const app = await startApp({ env });
  try {
    await onlyMain(app);
    // The first start installs the built-in Bibles; the position makes later starts open KJV.
    await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 0, { timeout: 30000, message: "the library" });
    const library = (await app.invoke("main", "get_library")).value;
    const kjv = library.translations.find((translation) => translation.abbreviation === "KJV");
    await app.invoke("main", "save_reading_position", { position: { translationId: kjv.id, bookCode: "PSA", chapter: 118 }, recordHistory: true });
    await app.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ startPage: "Bible" }));`);
    await sleep(2000);
    app.run("main", "window.eluvora.window.close()").catch(() => {});
    await Promise.race([app.exited, sleep(15000)]);
    const saved = mkdtempSync(join(tmpdir(), "eluvora-bench-reader-"));
    copyHome(app.home, saved);
    return saved;
  } finally {
    await app.stop();
  }
}

// Runs in the page: resolves with the time from `act()` until `done()` holds and a frame has
// been painted after it (a rendering frame, then a task after it).
const measureInPage = `
  const [kind, value, finish] = arguments;
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const checks = {
    find: () => /^\\d+ \\/ \\d+\\+?$/.test(document.querySelector("[data-find-status]")?.textContent ?? "") &&
      document.querySelectorAll("[data-find-match]").length > 0,
    next: () => document.querySelector("[data-chapter-heading]")?.textContent === value &&
      !!document.querySelector("[data-chapter-text] [data-verse]"),
  };
  const act = {
    find: () => {
      const input = document.querySelector("[data-find-bar] input");
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      setter.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    },
    next: () => document.querySelector("[data-next-chapter]").click(),
  };
  const start = performance.now();
  act[kind]();
  const poll = () => {
    if (checks[kind]()) painted().then(() => finish(performance.now() - start));
    else requestAnimationFrame(poll);
  };
  poll();`;

async function setChapter(app, chapter) {
  await app.run(
    "main",
    `const select = document.querySelector("select[aria-label='Chapter']");
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, String(arguments[0]));
     select.dispatchEvent(new Event("change", { bubbles: true }));`,
    chapter,
  );
  await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-chapter-heading]')?.textContent")) === `Psalms ${chapter}`, { timeout: 20000 });
  await sleep(300);
}

const saved = await prepareHome();
const cold = [];
let interactive;
try {
  for (let run = 0; run < runs; run += 1) {
    const app = await startApp({ env, setupHome: ({ home }) => copyHome(saved, home) });
    try {
      await onlyMain(app);
      const paintedAt = await app.waitFor(
        () => app.run("main", `const mark = performance.getEntriesByName("eluvora-first-chapter-painted")[0]; return mark ? performance.timeOrigin + mark.startTime : null`),
        { timeout: 30000, message: "the first chapter painted" },
      );
      cold.push(paintedAt - app.launchedAt);
      if (run === runs - 1) interactive = app;
    } finally {
      if (run !== runs - 1) await app.stop();
    }
  }
  console.log(`cold start to first chapter painted: ${fmt(cold)}`);

  const app = interactive;
  const next = [];
  for (let run = 0; run < runs * 2; run += 1) {
    await setChapter(app, 118);
    next.push(await app.runAsync("main", measureInPage, "next", "Psalms 119"));
  }
  console.log(`next chapter (Psalm 118 → 119) to painted: ${fmt(next)}`);

  await setChapter(app, 119);
  await app.run("main", "document.querySelector('[data-chapter-text]').focus?.()");
  await app.run("main", `window.dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true }))`);
  await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-find-bar] input')"));
  for (const query of ["s", "st", "sta", "stat", "statutes", "a"]) {
    const times = [];
    for (let run = 0; run < runs * 2; run += 1) {
      await app.run("main", `const input = document.querySelector("[data-find-bar] input"); Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ""); input.dispatchEvent(new Event("input", { bubbles: true }));`);
      await sleep(150);
      times.push(await app.runAsync("main", measureInPage, "find", query));
    }
    const status = await app.run("main", "return document.querySelector('[data-find-status]').textContent");
    console.log(`find keystroke "${query}" (${status}) to painted: ${fmt(times)}`);
  }
  await app.stop();
} finally {
  rmSync(saved, { recursive: true, force: true });
}
