// Why a frame in which the find bar's text changes costs so much more than one that repaints
// highlight ranges, on Psalm 119 in the real program (a diagnosis, run by hand, not a test):
//   node bench/find_text_change_causes.mjs [runs] [variants] [programs]
// Programs run side by side on one Xvfb and take turns. `programs` is "a11y" (default: as the
// tests start it, and with its web view kept off the accessibility bus: WEBKIT_A11Y_BUS_ADDRESS
// pointing nowhere and GTK_A11Y=none), "im" (as tested, and with GTK's input method module
// "gtk-im-context-none") or "one" (as tested only). These environments are diagnoses only.
// In each program a change is made directly in the page on a fresh frame (no interface code
// runs): the field's text, the match count's text, or only the caret moved in the field; each is
// timed to the next frame painted, as in find_frame_costs.mjs, with the layout it forces at once
// (the time to read the document's height right after it) and the CPU time the program's
// processes spend on it (the scheduler's per-thread figures, less a turn with no change), which
// the machine's load inflates far less than the wall time. Variants of the find bar are set up
// 150 ms before each turn: as it is; the field without spell checking or other input help; the
// bar and the count contained (layout and paint, fixed sizes); the bar's sticky or fixed
// ancestors made relative; the field not focused; the
// caret transparent; a plain text field; the chapter text hidden; the count without its live
// region. `variants` is a comma-separated subset of those names. ELUVORA_BINARY selects the
// program.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { onlyMain, prepareReaderProfile } from "./profiles.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const runs = Number(process.argv[2] ?? 10);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const baseEnv = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const programs = {
  a11y: {
    "as tested": baseEnv,
    "off the accessibility bus": { ...baseEnv, WEBKIT_A11Y_BUS_ADDRESS: "unix:path=/nonexistent/eluvora-bench-a11y", GTK_A11Y: "none" },
  },
  im: { "as tested": baseEnv, "no input method module": { ...baseEnv, GTK_IM_MODULE: "gtk-im-context-none" } },
  one: { "as tested": baseEnv },
}[process.argv[4] ?? "a11y"];

// Runs in the page: sets up a variant of the find bar (and undoes any other).
const setVariant = `
  const [variant] = arguments;
  const bar = document.querySelector("[data-find-bar]");
  const input = bar.querySelector("input");
  const status = document.querySelector("[data-find-status]");
  for (const name of ["spellcheck", "autocomplete", "autocorrect", "autocapitalize"]) input.removeAttribute(name);
  bar.style.cssText = "";
  input.style.caretColor = "";
  input.type = "search";
  for (const element of document.querySelectorAll("[data-bench-unstuck]")) element.style.removeProperty("position");
  document.querySelector("[data-chapter-text]").style.display = "";
  status.style.cssText = "";
  status.setAttribute("aria-live", "polite");
  if (variant !== "unfocused" && document.activeElement !== input) input.focus();
  if (variant === "no input help") {
    input.spellcheck = false;
    input.setAttribute("autocomplete", "off");
    input.setAttribute("autocorrect", "off");
    input.setAttribute("autocapitalize", "off");
  } else if (variant === "contained") {
    const { width, height } = status.getBoundingClientRect();
    bar.style.cssText = "contain: layout paint style; height: " + bar.offsetHeight + "px; will-change: transform";
    status.style.cssText = "contain: strict; display: inline-block; width: " + width + "px; height: " + height + "px";
  } else if (variant === "unfocused") {
    input.blur();
  } else if (variant === "not sticky") {
    for (let element = bar; element; element = element.parentElement) {
      if (["sticky", "fixed"].includes(getComputedStyle(element).position)) element.style.setProperty("position", "relative", "important"), element.setAttribute("data-bench-unstuck", "");
    }
  } else if (variant === "no caret") {
    input.style.caretColor = "transparent";
  } else if (variant === "plain text field") {
    input.type = "text";
  } else if (variant === "no chapter text") {
    document.querySelector("[data-chapter-text]").style.display = "none";
  } else if (variant === "no live region") {
    status.removeAttribute("aria-live");
  }`;

// Runs in the page: makes one change on a fresh frame; answers the layout it forced at once and
// the time to the next frame painted after the change.
const changesPerTurn = 4;
const measureInPage = `
  const [kind, finish] = arguments;
  const input = document.querySelector("[data-find-bar] input");
  const status = document.querySelector("[data-find-status]");
  const field = (word) => Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, word);
  const count = (word) => { status.textContent = "1 / " + word.length; };
  const caret = (word) => { const at = word === "law" ? 0 : input.value.length; input.setSelectionRange(at, at); };
  const changes = { nothing: () => {}, field, count, caret };
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  (async () => {
    const layouts = [];
    const frames = [];
    await painted();
    for (let turn = 0; turn < ${changesPerTurn}; turn += 1) {
      window.__benchFlip = !window.__benchFlip;
      const start = performance.now();
      changes[kind](window.__benchFlip ? "law" : "way");
      const changed = performance.now();
      void document.documentElement.offsetHeight;
      layouts.push(performance.now() - changed);
      await painted();
      frames.push(performance.now() - start);
    }
    finish({ layouts, frames });
  })();`;
const kinds = ["nothing", "field", "count", "caret"];
const variants = process.argv[3]?.split(",") ?? ["as it is", "no input help", "contained", "not sticky", "unfocused", "no caret", "plain text field", "no chapter text", "no live region"];

// The CPU time (ms) the program has used so far: its own process and the web processes it
// started, every thread, from the scheduler's figures.
function cpuOf(pid) {
  const processCpu = (each) => {
    let ns = 0;
    try {
      for (const task of readdirSync(`/proc/${each}/task`)) ns += Number(readFileSync(`/proc/${each}/task/${task}/schedstat`, "utf8").split(" ")[0]);
    } catch {
      // A process or thread that has just ended.
    }
    return ns / 1e6;
  };
  const children = readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/).filter(Boolean);
  return { ui: processCpu(pid), web: children.reduce((sum, child) => sum + processCpu(child), 0) };
}

const saved = await prepareReaderProfile({ env: baseEnv, psalm: 119, prefix: "causes" });
const pidFolder = mkdtempSync(join(tmpdir(), "eluvora-bench-causes-pid-"));
const apps = {};
try {
  for (const [index, [name, env]] of Object.entries(programs).entries()) {
    const pidFile = join(pidFolder, `pid${index}`);
    const launcher = ["sh", "-c", `echo $$ > '${pidFile}'; exec "$0" "$@"`];
    const app = await startApp({ env, launcher, setupHome: ({ home }) => copyHome(saved, home) });
    apps[name] = app;
    app.pid = Number(readFileSync(pidFile, "utf8"));
    await onlyMain(app);
    await app.waitFor(
      async () => (await app.run("main", "return document.querySelector('[data-chapter-heading]')?.textContent")) === "Psalms 119" && (await app.run("main", "return !!document.querySelector('[data-chapter-text] [data-verse]')")),
      { timeout: 60000, message: `Psalm 119 (${name})` },
    );
    await app.run("main", `window.dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true }))`);
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-find-bar] input')"), { message: "the find bar" });
  }
  await sleep(1000);
  const loads = [loadavg()[0]];
  const cases = [];
  for (const program of Object.keys(programs)) for (const variant of variants) for (const kind of kinds) cases.push({ program, variant, kind });
  const times = new Map(cases.map((item) => [item, { layout: [], frame: [], cpu: [], ui: [] }]));
  for (let run = 0; run < runs; run += 1) {
    for (const item of [...cases].sort(() => Math.random() - 0.5)) {
      const app = apps[item.program];
      await app.run("main", setVariant, item.variant);
      await sleep(150);
      const before = cpuOf(app.pid);
      const { layouts, frames } = await app.runAsync("main", measureInPage, item.kind);
      const after = cpuOf(app.pid);
      const cpu = (after.ui + after.web - before.ui - before.web) / changesPerTurn;
      times.get(item).ui.push((after.ui - before.ui) / changesPerTurn);
      const entry = times.get(item);
      entry.layout.push(...layouts);
      entry.frame.push(...frames);
      entry.cpu.push(cpu);
    }
    loads.push(loadavg()[0]);
  }
  console.log(`each change on a fresh frame (${runs} turns of ${changesPerTurn} changes), load ${Math.min(...loads).toFixed(1)}–${Math.max(...loads).toFixed(1)}`);
  console.log("  frame: median ms from the change to the next frame painted; layout: median ms of the layout forced right after it;");
  console.log("  cpu: median of the turns' CPU ms per change, program and web processes (ui: the program's own process), less the same for no change");
  for (const program of Object.keys(programs)) {
    console.log(`  ${program}:`);
    const entryOf = (variant, kind) => times.get(cases.find((item) => item.program === program && item.variant === variant && item.kind === kind));
    for (const variant of variants) {
      const idle = median(entryOf(variant, "nothing").cpu);
      const line = kinds.map((kind) => {
        const entry = entryOf(variant, kind);
        const uiIdle = median(entryOf(variant, "nothing").ui);
        const cpu = kind === "nothing" ? `cpu ${idle.toFixed(1)} (ui ${uiIdle.toFixed(1)})` : `cpu +${(median(entry.cpu) - idle).toFixed(1)} (ui +${(median(entry.ui) - uiIdle).toFixed(1)})`;
        return `${kind}: frame ${median(entry.frame).toFixed(1)}, layout ${median(entry.layout).toFixed(1)}, ${cpu}`;
      });
      console.log(`    ${variant}: ${line.join("; ")}`);
    }
  }
} finally {
  for (const app of Object.values(apps)) await app.stop();
  rmSync(saved, { recursive: true, force: true });
  rmSync(pidFolder, { recursive: true, force: true });
}
