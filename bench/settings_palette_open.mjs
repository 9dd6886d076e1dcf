// Opening the Settings dialog and the command palette in the real program under Xvfb (run by hand,
// not a test):
//   node bench/settings_palette_open.mjs [runs]
// On a fresh profile with the built-in Bibles, on the Home page, each measured in the page from
// the press to the first frame painted with the opened surface drawn:
//   - Settings: the sidebar's "Settings" button to the dialog with its first section's rows;
//     floor: the same dialog's final DOM (kept by the bench from a real opening) put into the page
//     at once, and painted;
//   - the palette: Ctrl+K to the palette drawn with its search field and status line; floor: the
//     same for the palette's DOM (its backdrop and all it holds).
// Medians of the runs and the ratio of the medians; the real openings and their floors take turns.
// ELUVORA_BINARY selects the program (default build/eluvora).
import { startApp } from "../tests/e2e/harness.mjs";
import { onlyMain } from "./profiles.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 15);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fmt = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, n=${values.length})`;
const against = (name, real, floor) =>
  console.log(`${name}: ${fmt(real)}\n  floor: ${fmt(floor)}\n  ratio of medians: ${(median(real) / median(floor)).toFixed(2)}×`);

// Runs in the page: resolves with the time from the press until the surface is drawn and a frame
// has been painted after it (a rendering frame, then a task after it). "keep" stores the drawn
// surface's HTML for the floor; "floor" puts that HTML in at once.
const measureInPage = `
  const [kind, finish] = arguments;
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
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
      root: () => document.querySelector("[data-palette-status]")?.parentElement?.parentElement,
    },
  };
  const [name, mode] = kind.split(":");
  const surface = surfaces[name];
  (async () => {
    await painted();
    const start = performance.now();
    if (mode === "floor") {
      const copy = document.createElement("div");
      copy.setAttribute("data-bench-copy", "");
      copy.innerHTML = window.__benchSurface[name];
      document.body.append(copy);
    } else {
      surface.press();
      while (!surface.drawn()) await new Promise((resolve) => setTimeout(resolve, 0));
    }
    await painted();
    const elapsed = performance.now() - start;
    if (mode === "floor") document.querySelector("[data-bench-copy]").remove();
    else {
      window.__benchSurface = window.__benchSurface ?? {};
      window.__benchSurface[name] = surface.root().outerHTML;
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      while (surface.root()) await new Promise((resolve) => setTimeout(resolve, 16));
    }
    finish(elapsed);
  })();
`;

const app = await startApp({ env });
try {
  await onlyMain(app);
  await app.waitFor(() => app.run("main", "return document.querySelector('[data-page]')?.dataset.page === 'Home'"), { timeout: 30000, message: "the Home page" });
  const results = { settings: [[], []], palette: [[], []] };
  for (const name of ["settings", "palette"]) {
    // A first opening draws lazily loaded code and fonts; it is not counted.
    await app.runAsync("main", measureInPage, `${name}:real`);
    for (let run = 0; run < runs; run += 1) {
      results[name][0].push(await app.runAsync("main", measureInPage, `${name}:real`));
      results[name][1].push(await app.runAsync("main", measureInPage, `${name}:floor`));
    }
  }
  against("Settings opening", ...results.settings);
  against("Palette opening", ...results.palette);
} finally {
  await app.stop();
}
