// Where the first visit to the Catalog page or the Highlights page spends its time, in the real
// program under Xvfb (run by hand, a diagnosis beside bench/first_open.mjs):
//   node bench/first_open_trace.mjs [runs] [catalog|highlights] [highlights]
// On a fresh page on Home (as first_open.mjs makes it), the route change is timed to each step
// the page shows: the screen in the page, its first rows, its status settled (the Catalog's
// installed editions checked), and the first frame painted after that; beside them, every
// rendering frame between the change and that paint (its start, and the script and layout time
// before it, as the gap between frames), and the native commands the page sent meanwhile (the
// page's performance marks "invoke:<command>" and "answer:<command>", which the bridge wrapper
// makes while the page's flag `__eluvoraTrace` is set). Prints each run's steps and the medians.
import { rmSync } from "node:fs";
import { loadavg } from "node:os";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { highlightVerses } from "../tests/e2e/highlightsProfile.mjs";
import { onlyMain, prepareReaderProfile } from "./profiles.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 5);
const kind = process.argv[3] ?? "catalog";
const highlights = Number(process.argv[4] ?? 1000);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const traceInPage = `
  const [kind, count, finish] = arguments;
  const screen = (page) => document.querySelector('[data-page-screen="' + page + '"]');
  const page = kind === "catalog" ? "Catalog" : "Highlights";
  const steps = {
    screen: () => !!screen(page),
    rows: () => !!screen(page)?.querySelector(kind === "catalog" ? 'ul[aria-label="Browse Bibles"] > li' : "[data-highlight-entry]"),
    checking: () => kind === "catalog" && screen(page)?.querySelector("[aria-live=polite]")?.textContent === "Checking your installed editions…",
    // The Catalog's count is there before its check of the installed editions begins as well.
    settled: () => kind === "catalog"
      ? "checking" in seen && /^\\d+ translations?/.test(screen(page)?.querySelector("[aria-live=polite]")?.textContent ?? "")
      : (screen(page)?.querySelector("[data-highlights-count]")?.textContent ?? "").startsWith(count + " saved verse"),
  };
  const seen = {};
  const frames = [];
  performance.clearMarks();
  window.__eluvoraTrace = true;
  const observer = new MutationObserver(() => {
    const now = performance.now();
    for (const [name, test] of Object.entries(steps)) if (!(name in seen) && test()) seen[name] = now;
  });
  requestAnimationFrame(() => requestAnimationFrame(() => {
    observer.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
    const start = performance.now();
    const frame = (time) => {
      frames.push(performance.now() - start);
      if ("settled" in seen && "rows" in seen) {
        setTimeout(() => {
          observer.disconnect();
          window.__eluvoraTrace = false;
          const marks = performance.getEntriesByType("mark").filter((mark) => mark.startTime >= start).map((mark) => [mark.name, +(mark.startTime - start).toFixed(1)]);
          const at = Object.fromEntries(Object.entries(seen).map(([name, time]) => [name, +(time - start).toFixed(1)]));
          finish({ at, painted: +(performance.now() - start).toFixed(1), frames: frames.map((time) => +time.toFixed(1)), marks });
        }, 0);
      } else requestAnimationFrame(frame);
    };
    location.hash = "#/" + (kind === "catalog" ? "catalog" : "highlights");
    requestAnimationFrame(frame);
  }));
`;

const saved = await prepareReaderProfile({ env, prefix: "first-open-trace" });
try {
  highlightVerses(saved, highlights);
  const app = await startApp({ env, setupHome: ({ home }) => copyHome(saved, home) });
  try {
    await onlyMain(app);
    console.log(`load average before: ${loadavg().map((value) => value.toFixed(2)).join(", ")}`);
    const results = [];
    for (let run = 0; run < runs; run += 1) {
      await app.run("main", "location.hash = '#/home'; location.reload()");
      await sleep(1000);
      await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 30000 });
      await app.waitFor(() => app.run("main", "return !!document.querySelector('[role=region][aria-labelledby=home-highlights-title]')"), { timeout: 120000, message: "the highlights loaded" });
      await sleep(1500);
      const result = await app.runAsync("main", traceInPage, kind, highlights);
      results.push(result);
      console.log(JSON.stringify(result));
    }
    for (const step of ["screen", "rows", "checking", "settled"]) console.log(`${step}: median ${median(results.map((result) => result.at[step] ?? NaN)).toFixed(1)} ms`);
    console.log(`painted: median ${median(results.map((result) => result.painted)).toFixed(1)} ms`);
    console.log(`load average after: ${loadavg().map((value) => value.toFixed(2)).join(", ")}`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(saved, { recursive: true, force: true });
}
