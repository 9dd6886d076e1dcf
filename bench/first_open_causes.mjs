// A diagnosis of what the first openings of bench/first_open.mjs pay for in style and paint (run
// by hand, not a test):
//   node bench/first_open_causes.mjs [runs] [settings|palette|catalog|highlights] [variants JSON]
// On the same profile as first_open.mjs (the built-in Bibles and 1,000 highlights), one surface
// is opened as there, really and as its floor (its final DOM put in at once), under each variant:
// a style sheet put into the page before the opening and taken out after it, which leaves out or
// restyles a part of the surface or of the page under it. The pages are visited on a fresh page
// each time; the dialogs are opened on a page where the Catalog and Highlights pages have been
// visited, as in first_open.mjs, once uncounted first. Variants take turns within each run;
// medians of the runs, with each variant's ratio to "as it is", and the load before and after.
// ELUVORA_BINARY selects the program (default build/eluvora).
import { rmSync } from "node:fs";
import { loadavg } from "node:os";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { highlightVerses } from "../tests/e2e/highlightsProfile.mjs";
import { measureInPage, teardownInPage } from "./first_open_page.mjs";
import { onlyMain, prepareReaderProfile, reloadOnHome } from "./profiles.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 7);
const surface = process.argv[3] ?? "settings";
const highlights = 1000;
// Every element, the surface's and the page's: the surface is in the page for a real opening.
const everywhere = (rule) => `*, *::before, *::after { ${rule} !important; }`;
const defaults = {
  "as it is": null,
  "no box shadows": everywhere("box-shadow: none"),
  "no dimmed backdrop": ".bg-black\\/30 { background: transparent !important; }",
  "no rounded corners": everywhere("border-radius: 0"),
  "system fonts only": everywhere("font-family: sans-serif"),
  "no borders": everywhere("border-color: transparent"),
};
const variants = process.argv[4] ? JSON.parse(process.argv[4]) : defaults;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const load = () => loadavg().map((value) => value.toFixed(2)).join(", ");
const page = surface === "catalog" || surface === "highlights";

const saved = await prepareReaderProfile({ env, prefix: "first-open-causes" });
try {
  highlightVerses(saved, highlights);
  const app = await startApp({ env, setupHome: ({ home }) => copyHome(saved, home) });
  try {
    await onlyMain(app);
    const open = async (kind, css, kept = null) => {
      const result = await app.runAsync("main", measureInPage, kind, highlights, kept, css);
      await app.runAsync("main", teardownInPage);
      return result;
    };
    const measure = (mode, css, kept = null) => open(`${surface}:${mode}`, css, kept);
    const results = Object.fromEntries(Object.keys(variants).map((name) => [name, { real: [], floor: [] }]));
    console.log(`load average before: ${load()}`);
    if (!page) {
      await reloadOnHome(app);
      for (const name of ["catalog", "highlights"]) await open(`${name}:real`, null);
      await measure("real", null);
    }
    for (let run = 0; run < runs; run += 1) {
      for (const [name, css] of Object.entries(variants)) {
        if (page) await reloadOnHome(app);
        const [real, html] = await measure("real", css);
        const [floor] = await measure("floor", css, html);
        results[name].real.push(real);
        results[name].floor.push(floor);
      }
    }
    const base = results["as it is"];
    for (const [name, { real, floor }] of Object.entries(results)) {
      const ratios = base ? ` (${(median(real) / median(base.real)).toFixed(2)}×, ${(median(floor) / median(base.floor)).toFixed(2)}× as it is)` : "";
      console.log(`${surface}, ${name}: real ${median(real).toFixed(1)} ms, floor ${median(floor).toFixed(1)} ms${ratios}, n=${real.length}`);
    }
    console.log(`load average after: ${load()}`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(saved, { recursive: true, force: true });
}
