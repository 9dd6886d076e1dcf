// A diagnosis of what makes a full-window repaint dear (run by hand, not a test):
//   node bench/full_repaint_causes.mjs [turns] [variants JSON]
// On a fresh profile's Home page in the real program under Xvfb, drawn in software: a transparent
// layer over the whole window is put in (as a dialog's backdrop or the palette is), and the time
// from there to the next frame painted is taken, against a small box put in the same way (the
// floor: a repaint of a few pixels). Each variant first changes the page, then repaints the
// same way: a variant is [selector, style], where the style is given to every element matching
// the selector ("display:none" leaves the part out), or [selector] alone for "display:none".
// Medians of the turns, with the ratio to the floor; the load average before and after.
// ELUVORA_BINARY selects the program (default build/eluvora).
import { loadavg } from "node:os";

import { startApp } from "../tests/e2e/harness.mjs";
import { onlyMain } from "./profiles.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const turns = Number(process.argv[2] ?? 9);
const variants = JSON.parse(
  process.argv[3] ??
    JSON.stringify({
      "as it is": null,
      "the sidebar left out": ["nav[aria-label='Main navigation']"],
      "the sidebar without its shadow": ["nav[aria-label='Main navigation']", "box-shadow:none"],
      "the sidebar with a 3 px blurred shadow": ["nav[aria-label='Main navigation']", "box-shadow:0 1px 3px 0 rgb(0 0 0 / 0.1)"],
      "the pages left out": ["[data-page-screen]"],
    }),
);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const load = () => loadavg().map((value) => value.toFixed(2)).join(", ");

const repaint = `
  const [layer, variant, finish] = arguments;
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  (async () => {
    const changed = variant ? [...document.querySelectorAll(variant[0])] : [];
    for (const element of changed) element.setAttribute("style", variant[1] ?? "display:none");
    await painted();
    await painted();
    const box = document.createElement("div");
    box.style.cssText = layer === "whole" ? "position:fixed;inset:0" : "position:fixed;left:8px;top:8px;width:50px;height:20px;background:red";
    const start = performance.now();
    document.body.append(box);
    await painted();
    const elapsed = performance.now() - start;
    box.remove();
    for (const element of changed) element.removeAttribute("style");
    await painted();
    finish(elapsed);
  })();
`;

const app = await startApp({ env });
try {
  await onlyMain(app);
  await app.waitFor(() => app.run("main", "return document.querySelector('[data-page]')?.dataset.page === 'Home'"), { timeout: 30000, message: "the Home page" });
  console.log(`load average before: ${load()}`);
  const floor = [];
  const times = Object.fromEntries(Object.keys(variants).map((name) => [name, []]));
  for (let turn = 0; turn < turns; turn += 1) {
    floor.push(await app.runAsync("main", repaint, "small", null));
    for (const [name, variant] of Object.entries(variants)) times[name].push(await app.runAsync("main", repaint, "whole", variant));
  }
  console.log(`floor, a small box: median ${median(floor).toFixed(1)} ms`);
  for (const [name, values] of Object.entries(times)) {
    console.log(`whole window, ${name}: median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}), ${(median(values) / median(floor)).toFixed(2)}× the floor`);
  }
  console.log(`load average after: ${load()}`);
} finally {
  await app.stop();
}
