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
//     installed editions…" seen, then the count); the floor puts the page's
//     DOM where the page host puts it, with Home hidden as the host hides it;
//   - the Highlights page, its first visit on a fresh page (reloaded on Home, whose highlights
//     card shows once the store has its answer): the route change to the count and first rows
//     painted; its floor the same way as the Catalog page's.
// Settings and the palette are opened once uncounted (their code and fonts), then again in each
// run; the pages are visited first after a reload in each run. Medians of the runs and the ratio
// of the medians; the real openings and their floors take turns. The load average is printed
// before and after. ELUVORA_BINARY selects the program (default build/eluvora).
import { loadavg } from "node:os";
import { rmSync } from "node:fs";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { highlightVerses } from "../tests/e2e/highlightsProfile.mjs";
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
const against = (name, real, floor) =>
  console.log(`${name}: ${fmt(real)}\n  floor: ${fmt(floor)}\n  ratio of medians: ${(median(real) / median(floor)).toFixed(2)}×`);
const load = () => loadavg().map((value) => value.toFixed(2)).join(", ");

// Runs in the page: resolves with the time from the press until the surface is drawn and a frame
// has been painted after it (a rendering frame, then a task after it), and the surface's HTML.
// "floor" puts the HTML given in at once: a dialog at the end of the body, a page in the page
// host in place of Home.
const measureInPage = `
  const [kind, count, kept, finish] = arguments;
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const screen = (page) => document.querySelector('[data-page-screen="' + page + '"]');
  const shownPage = (page) => screen(page) && !screen(page).classList.contains("invisible") ? screen(page) : null;
  const surfaces = {
    settings: {
      press: () => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Settings" && !b.closest("[data-settings]")).click(),
      drawn: () => document.querySelector("[data-settings] [data-setting-row]"),
      root: () => document.querySelector("[data-settings]"),
    },
    palette: {
      press: () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "k", code: "KeyK", ctrlKey: true, bubbles: true })),
      drawn: () => document.querySelector('input[aria-label="Search study and commands"]') && document.querySelector("[data-palette-status]"),
      // The palette's backdrop with everything drawn on it.
      root: () => document.querySelector("[data-palette-status]")?.parentElement?.parentElement?.parentElement,
      // The copy is drawn as the palette looks once its appearance has run: opaque, at full size.
      finalLook: (copy) => {
        const box = copy.querySelector("[data-palette-status]").parentElement.parentElement;
        box.style.opacity = "1";
        box.style.transform = "none";
      },
    },
    catalog: {
      page: "Catalog",
      press: () => { location.hash = "#/catalog"; },
      // The installed editions are checked once the page has shown its check and then its count:
      // the count alone is also there before the check begins.
      drawn: () => {
        const page = shownPage("Catalog");
        return checked && page && page.querySelector('ul[aria-label="Browse Bibles"] > li') && /^\\d+ translations?/.test(page.querySelector("[aria-live=polite]")?.textContent ?? "");
      },
      root: () => screen("Catalog"),
    },
    highlights: {
      page: "Highlights",
      press: () => { location.hash = "#/highlights"; },
      drawn: () => {
        const page = shownPage("Highlights");
        return page && page.querySelector("[data-highlights-count]")?.textContent?.startsWith(count + " saved verse") && page.querySelector("[data-highlight-entry]");
      },
      root: () => screen("Highlights"),
    },
  };
  let checked = false;
  const checking = new MutationObserver(() => {
    if (screen("Catalog")?.querySelector("[aria-live=polite]")?.textContent === "Checking your installed editions…") checked = true;
  });
  const [name, mode] = kind.split(":");
  const surface = surfaces[name];
  (async () => {
    await painted();
    const home = screen("Home");
    const start = performance.now();
    let copy = null;
    if (mode === "floor") {
      copy = document.createElement("div");
      copy.setAttribute("data-bench-copy", "");
      copy.innerHTML = kept;
      if (surface.page) {
        copy = copy.firstElementChild;
        copy.setAttribute("data-bench-copy", "");
        copy.removeAttribute("data-page-screen");
        home.classList.add("invisible", "absolute", "inset-0");
        home.parentElement.append(copy);
      } else document.body.append(copy);
      surface.finalLook?.(copy);
    } else {
      checking.observe(document.body, { childList: true, subtree: true, characterData: true });
      surface.press();
      while (!surface.drawn()) await new Promise((resolve) => setTimeout(resolve, 0));
      checking.disconnect();
    }
    await painted();
    const elapsed = performance.now() - start;
    let html = null;
    if (mode === "floor") {
      copy.remove();
      if (surface.page) home.classList.remove("invisible", "absolute", "inset-0");
    } else {
      html = surface.root().outerHTML;
      if (surface.page) {
        location.hash = "#/home";
        while (!shownPage("Home")) await new Promise((resolve) => setTimeout(resolve, 16));
      } else {
        document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
        document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
        while (surface.root()) await new Promise((resolve) => setTimeout(resolve, 16));
      }
    }
    await painted();
    finish([elapsed, html]);
  })();
`;

const saved = await prepareReaderProfile({ env, prefix: "first-open" });
try {
  highlightVerses(saved, highlights);
  const app = await startApp({ env, setupHome: ({ home }) => copyHome(saved, home) });
  try {
    await onlyMain(app);
    const freshHome = () => reloadOnHome(app);
    const measure = (kind, kept = null) => app.runAsync("main", measureInPage, kind, highlights, kept);
    const kept = {};
    const results = { settings: [[], []], palette: [[], []], catalog: [[], []], highlights: [[], []] };
    const turn = async (name) => {
      const [real, html] = await measure(`${name}:real`);
      kept[name] = html;
      const [floor] = await measure(`${name}:floor`, kept[name]);
      results[name][0].push(real);
      results[name][1].push(floor);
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
    against("Settings opening", ...results.settings);
    against("Palette opening", ...results.palette);
    against("Catalog page, first visit", ...results.catalog);
    against(`Highlights page (${highlights}), first visit`, ...results.highlights);
    console.log(`load average after: ${load()}`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(saved, { recursive: true, force: true });
}
