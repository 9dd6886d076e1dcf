// The full KJV imported as USX through the "Add a Bible" dialog of the real program (under Xvfb),
// against the bare insert of the same books (bench_usx_import --bare-insert: the parsed rows put
// into a fresh library by prepared statements in one transaction, the cost of storing them at
// all), in turns. The 66 books are the SWORD KJV module converted by the test converter, chosen in
// the dialog's real file input through WebDriver. The time runs from the press of the dialog's
// import button to the command's answer, split into the page's reading of the files, the upload
// of the request and the command itself (marks taken by wrapping fetch, and the end seen in the
// dialog, within a frame).
//
// ELUVORA_BASELINE=/path/to/eluvora gives another build (say, main's) a turn after ours in every
// turn, through the same steps.
//
//   cmake --build build --target bench_usx_import
//   ELUVORA_BINARY=build/eluvora node bench/usx_import_page.mjs [turns]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { binary, startApp } from "../tests/e2e/harness.mjs";

const turns = Number(process.argv[2] ?? 5);
const benchBinary = process.env.ELUVORA_BENCH_USX ?? join(dirname(binary), "bench_usx_import");
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const load = () => loadavg().map((value) => value.toFixed(1)).join(" ");

const work = mkdtempSync(join(tmpdir(), "eluvora-bench-usx-page-"));
execFileSync(benchBinary, ["--write-usx", work]);
const books = readdirSync(work).filter((name) => name.endsWith(".usx")).map((name) => join(work, name));
if (books.length !== 66) throw new Error(`expected 66 books, got ${books.length}`);

const element = async (app, css) => Object.values(await app.webdriver("POST", "/element", { using: "css selector", value: css }))[0];
const type = async (app, css, text) => app.webdriver("POST", `/element/${await element(app, css)}/value`, { text });

// Marks of the page's steps from the press; done when the dialog's "Importing your Bible…" has
// gone, which it does as the import command answers (the bridge itself cannot be wrapped).
const watch = `
  window.__bench = null;
  const marks = {};
  const now = () => performance.now();
  document.addEventListener("click", () => { marks.press ??= now(); }, { capture: true, once: true });
  const fetched = window.fetch;
  window.fetch = async (...args) => { marks.uploadStart ??= now(); try { return await fetched(...args); } finally { marks.uploadEnd = now(); } };
  let seen = false;
  const poll = () => {
    const busy = document.body.textContent.includes("Importing your Bible…");
    const alert = document.querySelector("[role=dialog] [role=alert]")?.textContent;
    seen ||= busy;
    if (seen && !busy) {
      window.fetch = fetched;
      window.__bench = alert ? { ok: false, error: alert } : { ok: true, marks: { ...marks, end: now() } };
    } else requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
  return true;`;

const ours = [], floors = [], steps = [], baselineTimes = [];
const baseline = process.env.ELUVORA_BASELINE;
const loadBefore = load();
try {
  // One import through the dialog of the program `launcher` starts (ours without one); its time
  // and steps.
  const importOnce = async (launcher) => {
    const app = await startApp({ env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" }, launcher });
    try {
      await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
      await app.use("main");
      await app.run("main", "window.location.hash = '#/catalog'");
      await app.waitFor(async () => (await app.run("main", "return document.querySelector('[data-page]')?.dataset.page")) === "Catalog", { timeout: 60000, message: "the Catalog page" });
      await app.waitFor(() => app.run("main", "const b = document.querySelector(\"section[aria-labelledby='catalog-title'] header button\"); return !!b && !b.disabled"), { timeout: 60000, message: "Import USX files" });
      await app.click("main", "section[aria-labelledby='catalog-title'] header button");
      await app.waitFor(() => app.run("main", "return !!document.querySelector('input[type=file][accept*=\".usx\"]')"), { timeout: 30000, message: "the import dialog" });
      await type(app, 'input[type=file][accept*=".usx"]', books.join("\n"));
      await app.waitFor(() => app.run("main", "return document.body.textContent.includes('66 book files selected')"), { timeout: 30000, message: "the chosen books" });
      await type(app, "input[placeholder='Berean Standard Bible']", "Bench King James");
      await type(app, "input[placeholder='BSB']", "BKJV");
      await app.run("main", watch);
      await app.click("main", "button[type=submit]");
      const answer = await app.waitFor(() => app.run("main", "return window.__bench"), { timeout: 300000, interval: 20, message: "the import's answer" });
      if (!answer.ok) throw new Error(answer.error);
      const { press, uploadStart, uploadEnd, end } = answer.marks;
      return { seconds: (end - press) / 1000, step: { read: (uploadStart - press) / 1000, upload: (uploadEnd - uploadStart) / 1000, command: (end - uploadEnd) / 1000 } };
    } finally {
      await app.stop();
    }
  };
  for (let turn = 1; turn <= turns; turn++) {
    const ran = await importOnce(undefined);
    ours.push(ran.seconds);
    steps.push(ran.step);
    if (baseline) baselineTimes.push((await importOnce(["bash", "-c", 'shift; exec "$ELUVORA_BASELINE" "$@"', "baseline"])).seconds);
    floors.push(Number(execFileSync(benchBinary, ["--bare-insert"], { encoding: "utf8" }).trim()));
    const step = steps.at(-1);
    console.log(`turn ${turn}: ours ${ours.at(-1).toFixed(3)} s (read ${step.read.toFixed(3)}, upload ${step.upload.toFixed(3)}, command ${step.command.toFixed(3)}),${baseline ? ` baseline ${baselineTimes.at(-1).toFixed(3)} s,` : ""} bare insert ${floors.at(-1).toFixed(3)} s`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
const of = (key) => median(steps.map((step) => step[key])).toFixed(3);
console.log(`load average before ${loadBefore}, after ${load()}`);
console.log(`import_usx of the KJV from the dialog: median ${median(ours).toFixed(3)} s (read ${of("read")}, upload ${of("upload")}, command ${of("command")}), n=${ours.length}`);
console.log(`bare insert of the same books: median ${median(floors).toFixed(3)} s`);
console.log(`ratio ${(median(ours) / median(floors)).toFixed(2)}x`);
if (baseline) console.log(`baseline ${baseline}: median ${median(baselineTimes).toFixed(3)} s, ratio ${(median(baselineTimes) / median(floors)).toFixed(2)}x; ours / baseline ${(median(ours) / median(baselineTimes)).toFixed(2)}x`);
