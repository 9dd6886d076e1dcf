// Where a start on an initialised profile spends its time (run by hand, not a test):
//   node bench/start_breakdown.mjs [runs]
// The profile is made by one start that installs the built-in Bibles and keeps the Bible as the
// start page. Each run then starts the program on a copy of it and splits the time from the
// launch to the first chapter's text in the page into: the host's start (launch until the
// page's navigation begins, performance.timeOrigin), the page's load (until its load event)
// and the interface's start-up work (until a chapter heading and its verses are in the page,
// found by asking the page in a loop; each ask is one WebDriver round trip, so this part is
// known to within about one round trip, printed beside it). ELUVORA_BINARY selects the program.
import { rmSync } from "node:fs";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { prepareReaderProfile } from "./profiles.mjs";

const runs = Number(process.argv[2] ?? 5);
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const prepareHome = () => prepareReaderProfile({ env, psalm: null, prefix: "breakdown" });

// Answers null until a chapter is in the page, then the page's own times.
const probe = `
  const heading = document.querySelector("[data-chapter-heading]");
  if (!heading || !document.querySelector("[data-verse]")) return null;
  const now = performance.now();
  const navigation = performance.getEntriesByType("navigation")[0];
  const paint = Object.fromEntries(performance.getEntriesByType("paint").map((entry) => [entry.name, entry.startTime]));
  return { now, origin: performance.timeOrigin, loaded: navigation?.loadEventEnd ?? null,
    domReady: navigation?.domContentLoadedEventEnd ?? null, firstPaint: paint["first-contentful-paint"] ?? null };
`;

const saved = await prepareHome();
const parts = { host: [], page: [], interface: [], total: [], ask: [] };
for (let run = 0; run < runs; run += 1) {
  const app = await startApp({ env, setupHome: ({ home }) => copyHome(saved, home) });
  try {
    let found = null;
    let ask = 0;
    while (!found) {
      const asked = Date.now();
      try {
        found = await app.run("main", probe);
      } catch {
        found = null;  // no page with the bridge yet
      }
      ask = Date.now() - asked;
      if (!found) await sleep(5);
    }
    const host = found.origin - app.launchedAt;
    parts.host.push(host);
    parts.page.push(found.loaded);
    parts.interface.push(found.now - found.loaded);
    parts.total.push(host + found.now);
    parts.ask.push(ask);
    console.log(
      `run ${run + 1}: host ${host.toFixed(0)} ms, page load ${found.loaded.toFixed(0)} ms (DOM ready ${found.domReady?.toFixed(0)}),` +
        ` interface ${(found.now - found.loaded).toFixed(0)} ms, first paint at ${found.firstPaint?.toFixed(0) ?? "?"} ms; total ${(host + found.now).toFixed(0)} ms`,
    );
  } finally {
    await app.stop();
  }
}
console.log(
  `medians: host start ${median(parts.host).toFixed(0)} ms, page load ${median(parts.page).toFixed(0)} ms,` +
    ` interface start-up ${median(parts.interface).toFixed(0)} ms (± one ask, ${median(parts.ask).toFixed(0)} ms),` +
    ` launch to chapter ${median(parts.total).toFixed(0)} ms`,
);
rmSync(saved, { recursive: true, force: true });
process.exit(0);
