// Starts on a restarted profile, again and again (run by hand, not a test):
//   node bench/restart_starts.mjs [runs] [clean|torn|live]
// One first start installs the built-in Bibles, keeps a reading position with some history and
// the Bible as the start page. Each run then starts the program on the profile the run before
// left, waits for the first chapter painted ("eluvora-first-chapter-painted"), closes the main
// window as a user would and keeps the profile for the next run. How the profile is kept:
//   clean  copied after the program has ended (the default);
//   torn   copied 300 ms after the close request, while the program may still be ending;
//   live   copied before the close request, from the running program.
// Prints each start's time from launch and the time from the close request to the exit, then
// the median. A start that does not reach its first chapter, or any step that has not moved on
// for 150 s (a driver call can wait without end), ends the bench with every thread's stack of
// the program (gdb) and the screen in artifacts/restart-*.
// ELUVORA_BINARY selects the program.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { keepReading, onlyMain, stackKeeper } from "./profiles.mjs";

const runs = Number(process.argv[2] ?? 20);
const mode = process.argv[3] ?? "clean";
if (!["clean", "torn", "live"].includes(mode)) throw new Error(`unknown mode ${mode}`);
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// The program is started through a shell that notes its process id, for gdb.
const scratch = mkdtempSync(join(tmpdir(), "eluvora-bench-restarts-"));
const { launcher, keepStacks } = stackKeeper("restarts-pid");


// A watchdog beside the awaits, since an await that never ends would stop the bench silently.
let step = "the first start";
let stepSince = Date.now();
const enter = (name) => {
  step = name;
  stepSince = Date.now();
};
setInterval(() => {
  if (Date.now() - stepSince < 150000) return;
  console.log(`no progress in "${step}" for ${Math.round((Date.now() - stepSince) / 1000)} s`);
  console.log(`every thread's stack: ${keepStacks("restart-stuck")}`);
  process.exit(2);
}, 5000).unref();

async function closeAndKeep(app) {
  const kept = mkdtempSync(join(tmpdir(), "eluvora-bench-restarts-"));
  if (mode === "live") copyHome(app.home, kept);
  const closedAt = Date.now();
  // Not awaited: the driver may never answer a script whose window goes away.
  app.run("main", "window.eluvora.window.close()").catch(() => {});
  if (mode === "torn") {
    await sleep(300);
    copyHome(app.home, kept);
  }
  const ended = await Promise.race([app.exited.then(() => true), sleep(60000).then(() => false)]);
  const exitMs = ended ? Date.now() - closedAt : null;
  if (mode === "clean") {
    if (!ended) throw new Error("the program did not end within 60 s of its window closing");
    copyHome(app.home, kept);
  }
  return { kept, exitMs };
}

let profile;
{
  const app = await startApp({ env, launcher });
  try {
    await onlyMain(app);
    await keepReading(app, [1, 2, 117, 118]);
    profile = (await closeAndKeep(app)).kept;
  } finally {
    await app.stop();
  }
}

const starts = [];
const exits = [];
for (let run = 1; run <= runs; run += 1) {
  const from = profile;
  const app = await startApp({ env, launcher, setupHome: ({ home }) => copyHome(from, home) });
  try {
    enter(`run ${run}: the first chapter`);
    let paintedAt;
    try {
      await onlyMain(app);
      paintedAt = await app.waitFor(
        () => app.run("main", `const mark = performance.getEntriesByName("eluvora-first-chapter-painted")[0]; return mark ? performance.timeOrigin + mark.startTime : null`),
        { timeout: 60000, message: "the first chapter painted" },
      );
    } catch (error) {
      console.log(`run ${run}: ${error.message}`);
      // A copy that tore the web view's storage (its log cut or gone) loses the start page
      // "Bible": the program then waits on its home page, which is not a stall of its own.
      const home = await Promise.race([
        app.run("main", `return /Good (morning|afternoon|evening)\\./.test(document.body.innerText) ? String(localStorage.getItem("eluvora-app-preferences")) : null`),
        sleep(20000).then(() => null),
      ]).catch(() => null);
      if (home !== null) console.log(`run ${run}: the program shows its home page; the start page kept in its storage: ${home}`);
      await app.screenshot(`restart-${run}`).catch(() => {});
      console.log(`every thread's stack: ${keepStacks(`restart-${run}`)}`);
      console.log(`program stderr:\n${app.stderr().slice(-4000)}`);
      process.exitCode = 1;
      break;
    }
    enter(`run ${run}: close`);
    const { kept, exitMs } = await closeAndKeep(app);
    starts.push(paintedAt - app.launchedAt);
    if (exitMs !== null) exits.push(exitMs);
    console.log(`run ${run}: first chapter painted ${paintedAt - app.launchedAt} ms after launch; exit ${exitMs ?? "over 60 s"} ms after the close request`);
    rmSync(from, { recursive: true, force: true });
    profile = kept;
  } finally {
    enter(`run ${run}: stop`);
    await app.stop();
  }
}
rmSync(profile, { recursive: true, force: true });
rmSync(scratch, { recursive: true, force: true });
console.log(`${starts.length} of ${runs} starts (${mode}) reached the first chapter: median ${median(starts)} ms, max ${Math.max(...starts)} ms; close to exit median ${median(exits)} ms, max ${Math.max(...exits)} ms`);
