// The Highlights page at a real library's size, in the real program under Xvfb (run by hand, not
// a test):
//   node bench/highlights_page.mjs [runs] [counts]
// For each count (default 1000,100000) a profile is made once by a first start, and that many
// verses of the installed Bibles are highlighted in its library by SQL (five colours in turn).
// With the shell's highlight store loaded, in turns of `runs`:
// - a frame: nothing changed, to the next frame painted (the floor of the steps below);
// - the answer: `get_highlights` called from the page, to its parsed answer (for scale);
// - open: on a fresh page (reloaded on Home, whose highlights card shows once the store has its
//   answer), from the route change to "/highlights" until the count and the first rows are in
//   the page and the next frame has been painted; and shown again later from the Bible page;
// - keystroke: one search typed into "Search highlights" (an input event), a reference from the
//   middle of the list, that narrows it to a few verses, to the filtered rows painted; and clearing it again, to all rows painted;
//   then the same search typed a letter at a time, each letter to its rows painted;
// - scroll: the page scrolled 3,000 px down at once, to the rows of the new place painted;
// then the resident memory of the program's web process with the page open (the sum of its
// WebKitWebProcess processes), to tell whether memory grows with the count.
// Medians with min and max; the ratio of each median at the largest count to the smallest.
// BENCH_SPLIT=1 also splits each keystroke, clear and scroll into the page's script (the input's
// handlers and the render they cause, up to the microtask after them; for a scroll, the time to
// the end of the page's scroll handlers, then their microtasks), the style and layout that follow
// (forced there), and the rest to the painted frame; forcing the layout early leaves the sum as it was.
// ELUVORA_BINARY selects the program (default build/eluvora).
import { readdirSync, readFileSync, rmSync } from "node:fs";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { highlightVerses } from "../tests/e2e/highlightsProfile.mjs";
import { onlyMain, prepareReaderProfile } from "./profiles.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 7);
const counts = (process.argv[3] ?? "1000,100000").split(",").map(Number);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fmt = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, n=${values.length})`;

/** Resident memory, in MB, of the web processes started for the profile `home`. */
function webProcessMegabytes(home) {
  let kilobytes = 0;
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("WebKitWebProcess")) continue;
      if (!readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").includes(`HOME=${home}`)) continue;
      kilobytes += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
    } catch {
      // the process ended while it was read
    }
  }
  return kilobytes / 1024;
}

// Each answers its time from the change to the next frame painted once the page shows the result.
const split = process.env.BENCH_SPLIT === "1";
// In split mode, \`mark()\` notes the end of the script's part: after the microtasks the change
// queued, the style and layout are forced and timed.
const marks = split
  ? `let markAt = -1, scriptEnd = -1, layoutEnd = -1; const mark = () => { if (markAt >= 0) return; markAt = performance.now(); Promise.resolve().then(() => Promise.resolve()).then(() => { scriptEnd = performance.now(); document.documentElement.getBoundingClientRect(); document.body.offsetHeight; layoutEnd = performance.now(); }); };`
  : "const mark = () => {};";
const finish = split ? "done({ total: performance.now() - start, wait: markAt - start, script: scriptEnd - markAt, layout: layoutEnd - scriptEnd })" : "done(performance.now() - start)";
// \`look()\` may also be called from an event's handler, for a change the page makes there (a scroll).
const painted = `let finished = false; const finishOnce = () => { if (!finished) { finished = true; ${finish}; } };
  const look = () => { if (ready()) { requestAnimationFrame(() => setTimeout(finishOnce, 0)); return true; } return false; };
  const check = () => { if (!look()) requestAnimationFrame(check); }; check();`;
const nothing = `const done = arguments[0]; ${marks} const start = performance.now(); const ready = () => true; ${painted}`;
const answer = `const done = arguments[0]; const start = performance.now();
  window.eluvora.invoke("get_highlights", {}).then((list) => done(list.length ? performance.now() - start : -1), () => done(-1));`;
const open = (count) => `const done = arguments[0]; ${marks} const start = performance.now(); location.hash = "#/highlights";
  const ready = () => !document.querySelector("[data-page-screen=Highlights]")?.classList.contains("invisible") && document.querySelector("[data-highlights-count]")?.textContent?.startsWith("${count} saved verse") && !!document.querySelector("[data-highlight-entry]");
  ${painted}`;
const search = (query, narrowed) => `const done = arguments[0]; ${marks}
  const input = document.querySelector("input[aria-label='Search highlights']");
  const start = performance.now();
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ${JSON.stringify(query)});
  input.dispatchEvent(new Event("input", { bubbles: true }));
  mark();
  const ready = () => { const count = document.querySelector("[data-highlights-count]")?.textContent ?? ""; return ${narrowed ? "count.includes(' of ')" : "!count.includes(' of ')"} && !!document.querySelector("[data-highlight-entry]"); };
  ${painted}`;
const scroll = `const done = arguments[0]; ${marks}
  const scroller = document.querySelector("[data-page-screen=Highlights]");
  const rows = () => [...document.querySelectorAll("[data-highlights-list] > li")];
  const start = performance.now();
  scroller.scrollTop += 3000;
  const box = scroller.getBoundingClientRect();
  const ready = () => rows().some((row) => { const rect = row.getBoundingClientRect(); return rect.top < box.top + box.height / 2 && rect.bottom > box.top + box.height / 2; });
  ${painted}
  // The page draws the rows of the new place in its scroll handler, in the frame that scrolled:
  // looked at after that handler (registered after it), they are painted in that frame, not the
  // next. The split's script part ends there too.
  scroller.addEventListener("scroll", () => { mark(); look(); }, { once: true });`;

const saved = await prepareReaderProfile({ env, psalm: 23, prefix: "highlights" });
const results = new Map();
try {
  for (const count of counts) {
    highlightVerses(saved, count);
    const app = await startApp({ env, setupHome: ({ home }) => copyHome(saved, home) });
    try {
      await onlyMain(app);
      await app.run("main", "location.hash = '#/highlights'");
      await app.waitFor(() => app.run("main", `return document.querySelector("[data-highlights-count]")?.textContent?.startsWith("${count} saved verse") ?? false`), { timeout: 120000, message: `${count} highlights listed` });
      if (process.env.BENCH_TRACE) console.error(`${count} listed`);
      // A search for one reference from the middle of the list: its verse in each Bible.
      const query = await app.runAsync("main", `const done = arguments[0]; window.eluvora.invoke("get_highlights", {}).then((list) => { const entry = list[list.length >> 1]; done(entry.bookName + " " + entry.chapter + ":" + entry.verse); });`);
      const times = { frame: [], answer: [], open: [], reshow: [], keystroke: [], typed: [], clear: [], scroll: [] };
      // In split mode each step answers its parts: the total is timed, the parts kept beside it.
      const parts = { keystroke: [], typed: [], clear: [], scroll: [] };
      const step = (kind, value) => {
        if (typeof value === "number") return times[kind].push(value);
        times[kind].push(value.total);
        parts[kind]?.push(value);
      };
      for (let run = 0; run < runs; run += 1) {
        if (process.env.BENCH_TRACE) console.error(`run ${run}`);
        // A fresh page on Home, whose highlights card shows once the store has its answer.
        await app.run("main", "location.hash = '#/home'; location.reload()");
        await sleep(1000);
        await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 30000 });
        await app.waitFor(() => app.run("main", "return !!document.querySelector('[role=region][aria-labelledby=home-highlights-title]')"), { timeout: 120000, message: "the highlights loaded" });
        await sleep(500);
        step("frame", await app.runAsync("main", nothing));
        await sleep(100);
        times.answer.push(await app.runAsync("main", answer));
        await sleep(300);
        step("open", await app.runAsync("main", open(count)));
        await sleep(200);
        step("keystroke", await app.runAsync("main", search(query, true)));
        await sleep(200);
        step("clear", await app.runAsync("main", search("", false)));
        await sleep(200);
        // The same search typed a letter at a time, 150 ms apart, each letter to its rows painted.
        for (let length = 1; length <= query.length; length += 1) {
          if (query[length - 1] === " ") continue;
          step("typed", await app.runAsync("main", search(query.slice(0, length), true)));
          await sleep(150);
        }
        step("clear", await app.runAsync("main", search("", false)));
        await sleep(200);
        for (let turn = 0; turn < 3; turn += 1) {
          step("scroll", await app.runAsync("main", scroll));
          await sleep(100);
        }
        await app.run("main", "location.hash = '#/bible'");
        await app.waitFor(() => app.run("main", "return document.querySelector('[data-page]')?.getAttribute('data-page') === 'Bible'"));
        await sleep(300);
        step("reshow", await app.runAsync("main", open(count)));
      }
      const memory = webProcessMegabytes(app.home);
      results.set(count, { times, memory });
      console.log(`${count} highlights (search "${query}")`);
      console.log(`  a frame with no change:      ${fmt(times.frame)}`);
      console.log(`  get_highlights answer:       ${fmt(times.answer)}`);
      console.log(`  open to first rows painted:  ${fmt(times.open)}`);
      console.log(`  shown again from the Bible:  ${fmt(times.reshow)}`);
      console.log(`  search keystroke to painted: ${fmt(times.keystroke)}`);
      console.log(`  typed, each letter painted:  ${fmt(times.typed)}`);
      console.log(`  search cleared to painted:   ${fmt(times.clear)}`);
      console.log(`  scroll 3,000 px to painted:  ${fmt(times.scroll)}`);
      console.log(`  web process resident memory: ${memory.toFixed(0)} MB`);
      for (const [kind, list] of Object.entries(parts)) {
        if (list.length === 0) continue;
        const part = (name) => median(list.map((value) => value[name])).toFixed(1);
        console.log(`  ${kind} parts (medians): to the event ${part("wait")}, script ${part("script")}, style and layout ${part("layout")}, to the painted frame ${(median(list.map((value) => value.total - value.wait - value.script - value.layout))).toFixed(1)} ms`);
      }
    } finally {
      await app.stop();
    }
  }
  if (counts.length > 1) {
    const [low, high] = [results.get(Math.min(...counts)), results.get(Math.max(...counts))];
    for (const count of counts) {
      const { times } = results.get(count);
      const against = (kind) => (median(times[kind]) / median(times.frame)).toFixed(2);
      console.log(`against a frame, ${count} highlights: open ${against("open")}, shown again ${against("reshow")}, keystroke ${against("keystroke")}, typed ${against("typed")}, clear ${against("clear")}, scroll ${against("scroll")}`);
    }
    const ratio = (kind) => (median(high.times[kind]) / median(low.times[kind])).toFixed(2);
    console.log(`ratios ${Math.max(...counts)} : ${Math.min(...counts)} highlights: open ${ratio("open")}, keystroke ${ratio("keystroke")}, typed ${ratio("typed")}, clear ${ratio("clear")}, scroll ${ratio("scroll")}, memory ${(high.memory / low.memory).toFixed(2)}`);
  }
} finally {
  rmSync(saved, { recursive: true, force: true });
}
