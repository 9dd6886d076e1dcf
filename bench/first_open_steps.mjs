// Where an opening of Settings, the palette, the Catalog page or the Highlights page spends its
// time, in the real program under Xvfb (run by hand, a diagnosis beside bench/first_open.mjs):
//   node bench/first_open_steps.mjs [runs] [highlights]
// On a fresh page on Home (as first_open.mjs makes it) for each page visit, and after the
// Highlights page for the two dialogs (each opened once uncounted first), each opening is split
// into: the press's own task ("pressed"), the time until the surface is drawn ("drawn": renders,
// effects and native answers; "polls" the tasks the page ran meanwhile), the start of the next
// animation frame ("frameStart") and the style and layout still due then, forced and timed
// ("layout"), and a task after that frame ("painted"). Prints the medians of each step.
import { rmSync } from "node:fs";
import { loadavg } from "node:os";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { highlightVerses } from "../tests/e2e/highlightsProfile.mjs";
import { onlyMain, prepareReaderProfile, reloadOnHome } from "./profiles.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 5);
const highlights = Number(process.argv[3] ?? 1000);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const load = () => loadavg().map((value) => value.toFixed(2)).join(", ");

const stepsInPage = `
  const [name, count, finish] = arguments;
  const screen = (page) => document.querySelector('[data-page-screen="' + page + '"]');
  const shownPage = (page) => screen(page) && !screen(page).classList.contains("invisible") ? screen(page) : null;
  let checked = false;
  const surfaces = {
    settings: {
      press: () => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Settings" && !b.closest("[data-settings]")).click(),
      drawn: () => document.querySelector("[data-settings] [data-setting-row]"),
      close: async () => {
        document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
        while (document.querySelector("[data-settings]")) await new Promise((resolve) => setTimeout(resolve, 16));
      },
    },
    palette: {
      press: () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "k", code: "KeyK", ctrlKey: true, bubbles: true })),
      drawn: () => document.querySelector('input[aria-label="Search study and commands"]') && document.querySelector("[data-palette-status]"),
      close: async () => {
        document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
        while (document.querySelector("[data-palette-status]")) await new Promise((resolve) => setTimeout(resolve, 16));
      },
    },
    catalog: {
      press: () => { location.hash = "#/catalog"; },
      drawn: () => {
        const page = shownPage("Catalog");
        return checked && page && page.querySelector('ul[aria-label="Browse Bibles"] > li') && /^\\d+ translations?/.test(page.querySelector("[aria-live=polite]")?.textContent ?? "");
      },
    },
    highlights: {
      press: () => { location.hash = "#/highlights"; },
      drawn: () => {
        const page = shownPage("Highlights");
        return page && page.querySelector("[data-highlights-count]")?.textContent?.startsWith(count + " saved verse") && page.querySelector("[data-highlight-entry]");
      },
    },
  };
  const surface = surfaces[name];
  const checking = new MutationObserver(() => {
    if (screen("Catalog")?.querySelector("[aria-live=polite]")?.textContent === "Checking your installed editions…") checked = true;
  });
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  (async () => {
    await frame();
    await new Promise((resolve) => setTimeout(resolve, 0));
    checking.observe(document.body, { childList: true, subtree: true, characterData: true });
    const start = performance.now();
    surface.press();
    const pressed = performance.now() - start;
    let polls = 0;
    while (!surface.drawn()) { polls += 1; await new Promise((resolve) => setTimeout(resolve, 0)); }
    checking.disconnect();
    const drawn = performance.now() - start;
    const layout = await new Promise((resolve) => requestAnimationFrame(() => {
      const before = performance.now();
      document.documentElement.getBoundingClientRect();
      void document.documentElement.offsetHeight;
      resolve([before - start, performance.now() - before]);
    }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    const painted = performance.now() - start;
    if (surface.close) await surface.close();
    finish({ pressed, drawn, polls, frameStart: layout[0], layout: layout[1], painted });
  })();
`;

const saved = await prepareReaderProfile({ env, prefix: "first-open-steps" });
try {
  highlightVerses(saved, highlights);
  const app = await startApp({ env, setupHome: ({ home }) => copyHome(saved, home) });
  try {
    await onlyMain(app);
    const freshHome = () => reloadOnHome(app);
    console.log(`load average before: ${load()}`);
    const results = { settings: [], palette: [], catalog: [], highlights: [] };
    for (let run = 0; run < runs; run += 1) {
      await freshHome();
      results.catalog.push(await app.runAsync("main", stepsInPage, "catalog", highlights));
      await freshHome();
      results.highlights.push(await app.runAsync("main", stepsInPage, "highlights", highlights));
      await app.run("main", "location.hash = '#/home'");
      await sleep(500);
      // Their first opening on this page (their code and fonts) is not counted.
      for (const name of ["settings", "palette"]) await app.runAsync("main", stepsInPage, name, highlights);
      for (const name of ["settings", "palette"]) results[name].push(await app.runAsync("main", stepsInPage, name, highlights));
    }
    for (const [name, list] of Object.entries(results)) {
      const steps = Object.keys(list[0]).map((step) => `${step} ${median(list.map((result) => result[step])).toFixed(1)}`);
      console.log(`${name}: ${steps.join(", ")} (ms, medians of ${list.length})`);
    }
    console.log(`load average after: ${load()}`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(saved, { recursive: true, force: true });
}
