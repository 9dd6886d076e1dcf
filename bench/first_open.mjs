// The first-open cost of four surfaces in the real program under Xvfb (run by hand, not a test):
//   node bench/first_open.mjs [runs] [highlights]
// On a profile with the built-in Bibles and `highlights` highlighted verses (default 1000, made
// by SQL), from Home, each measured in the page from the press to the first frame painted with
// the opened surface drawn, against its floor: the same surface's final DOM (kept by the bench
// from a real opening) put into the page at once, and painted:
//   - Settings: the sidebar's "Settings" button to the dialog with its first section's rows;
//   - the palette: Ctrl+K to the palette drawn with its search field and status line;
//   - the Catalog page, its first visit on a fresh page: the route change to the page shown with
//     its first cards and its count after its check of the installed editions ("Checking your
//     installed editions…" put into the page, then the count); the floor puts the page's
//     DOM where the page host puts it, with Home hidden as the host hides it;
//   - the Highlights page, its first visit on a fresh page (reloaded on Home, whose highlights
//     card shows once the store has its answer): the route change to the count and first rows
//     painted; its floor the same way as the Catalog page's.
// A surface counts as drawn in the microtask after the change that completes it, and the first
// frame painted after that ends the measure, as after the floor's insertion. Beside each time,
// the CPU time the program's processes and the screen server used for the opening (less
// inflated by the machine's load than the time on the clock).
// Settings and the palette are opened once uncounted (their code and fonts), then again in each
// run; the pages are visited first after a reload in each run. Medians of the runs and the ratio
// of the medians; the real openings and their floors take turns. The load average is printed
// before and after. ELUVORA_BINARY selects the program (default build/eluvora).
import { loadavg } from "node:os";
import { rmSync } from "node:fs";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { highlightVerses } from "../tests/e2e/highlightsProfile.mjs";
import { measureInPage, programCpuMs, teardownInPage } from "./first_open_page.mjs";
import { onlyMain, prepareReaderProfile, reloadOnHome } from "./profiles.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 15);
const highlights = Number(process.argv[3] ?? 1000);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fmt = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, n=${values.length})`;
const against = (name, [real, floor], [realCpu, floorCpu]) =>
  console.log(
    `${name}: ${fmt(real)}\n  floor: ${fmt(floor)}\n  ratio of medians: ${(median(real) / median(floor)).toFixed(2)}×\n` +
      `  CPU of the program's processes: median ${median(realCpu).toFixed(1)} ms, floor ${median(floorCpu).toFixed(1)} ms, ratio ${(median(realCpu) / median(floorCpu)).toFixed(2)}×`,
  );
const load = () => loadavg().map((value) => value.toFixed(2)).join(", ");

const saved = await prepareReaderProfile({ env, prefix: "first-open" });
try {
  highlightVerses(saved, highlights);
  const app = await startApp({ env, setupHome: ({ home }) => copyHome(saved, home) });
  try {
    await onlyMain(app);
    const freshHome = () => reloadOnHome(app);
    // Answers the opening's time on the page's clock, the surface's HTML and the CPU time the
    // program used for the call (its WebDriver round trip included, the same on both sides).
    const measure = async (kind, kept = null) => {
      const before = programCpuMs(app.home);
      const [elapsed, html] = await app.runAsync("main", measureInPage, kind, highlights, kept, null);
      const cpu = programCpuMs(app.home) - before;
      await app.runAsync("main", teardownInPage);
      return [elapsed, html, cpu];
    };
    const kept = {};
    const results = { settings: [[], []], palette: [[], []], catalog: [[], []], highlights: [[], []] };
    const cpu = { settings: [[], []], palette: [[], []], catalog: [[], []], highlights: [[], []] };
    const turn = async (name) => {
      const [real, html, realCpu] = await measure(`${name}:real`);
      kept[name] = html;
      const [floor, , floorCpu] = await measure(`${name}:floor`, kept[name]);
      results[name][0].push(real);
      results[name][1].push(floor);
      cpu[name][0].push(realCpu);
      cpu[name][1].push(floorCpu);
    };
    console.log(`load average before: ${load()}`);
    await freshHome();
    // A first opening draws lazily loaded code and fonts; it is not counted.
    for (const name of ["settings", "palette"]) await measure(`${name}:real`);
    for (let run = 0; run < runs; run += 1) {
      await freshHome();
      await turn("catalog");
      await turn("highlights");
      await turn("settings");
      await turn("palette");
    }
    against("Settings opening", results.settings, cpu.settings);
    against("Palette opening", results.palette, cpu.palette);
    against("Catalog page, first visit", results.catalog, cpu.catalog);
    against(`Highlights page (${highlights}), first visit`, results.highlights, cpu.highlights);
    console.log(`load average after: ${load()}`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(saved, { recursive: true, force: true });
}
