// Cold start against the peers (run by hand, not a test; set-up in bench/README.md):
//   node bench/cold_start.mjs [runs]
// Eluvora (a fresh profile, and one initialised by an earlier start), Xiphos and BibleTime each
// start on one Xvfb screen, taking turns in one loop. The clock runs from the launch until the
// screen itself shows a page of text: the root window is read as grey pixels every few dozen
// milliseconds, and a row of pixels counts as text when it crosses between ink and paper at
// least MIN_CROSSINGS times; the start ends when MIN_TEXT_ROWS such rows are on screen (a
// chapter; menus, tree lists and splash pictures stay below it). The screen at that moment is
// kept in artifacts/cold-start-<name>-<run>.png so that what was detected can be looked at.
// ELUVORA_BINARY selects the program (default build/eluvora). ELUVORA_BASELINE names another
// build of it (say, main's) that takes its turns beside it, on both kinds of profile, so that a
// change is measured against what it changes in the same run.
import { execFile, spawn } from "node:child_process";
import { copyFileSync, cpSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";

import { startApp } from "../tests/e2e/harness.mjs";

const run = promisify(execFile);
const here = resolve(import.meta.dirname, "..");
const binary = process.env.ELUVORA_BINARY ?? join(here, "build/eluvora");
const artifacts = join(here, "artifacts");
const baseline = process.env.ELUVORA_BASELINE;
const runs = Number(process.argv[2] ?? 5);
const WIDTH = 1280;
const HEIGHT = 800;
const MIN_CROSSINGS = 40;
const MIN_TEXT_ROWS = 120;
const TIMEOUT_MS = 30000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function startXvfb() {
  const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${WIDTH}x${HEIGHT}x24`, "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  process.on("exit", () => child.kill());
  const number = await new Promise((done) => {
    let text = "";
    child.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) done(text.trim());
    });
  });
  return `:${number}`;
}

// How many rows of the screen look like lines of text.
async function textRows(display) {
  const { stdout } = await run("import", ["-display", display, "-window", "root", "-depth", "8", "gray:-"], {
    encoding: "buffer",
    maxBuffer: WIDTH * HEIGHT * 2,
  });
  let rows = 0;
  for (let y = 0; y < HEIGHT; y += 1) {
    let crossings = 0;
    let ink = stdout[y * WIDTH] < 128;
    for (let x = 1; x < WIDTH; x += 1) {
      const now = stdout[y * WIDTH + x] < 128;
      if (now !== ink) crossings += 1;
      ink = now;
    }
    if (crossings >= MIN_CROSSINGS) rows += 1;
  }
  return rows;
}

function profileEnv(home, display) {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    DISPLAY: display,
    NO_AT_BRIDGE: "1",
    // Xvfb has no GPU: WebKit views paint nothing without this.
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    // Xiphos asks about a locale it has no book names for, in a dialog, under C.UTF-8.
    LANG: "en_US.UTF-8",
    LC_ALL: "en_US.UTF-8",
  };
}

// One start: launch, wait for text on screen, stop. Answers the milliseconds, or null.
async function timeStart(name, command, args, home, display, shot) {
  const child = spawn(command, args, { env: profileEnv(home, display), stdio: "ignore" });
  const exited = new Promise((done) => child.on("exit", done));
  const launched = performance.now();
  let found = null;
  try {
    while (performance.now() - launched < TIMEOUT_MS) {
      if ((await textRows(display)) >= MIN_TEXT_ROWS) {
        found = performance.now() - launched;
        break;
      }
      await sleep(20);
    }
    if (shot) await run("import", ["-display", display, "-window", "root", join(artifacts, `cold-start-${shot}.png`)]);
  } finally {
    child.kill("SIGTERM");
    await Promise.race([exited, sleep(5000)]);
    child.kill("SIGKILL");
    await sleep(500);
  }
  return found;
}

// Eluvora's profile: started once through the test harness, which sets the start page to the
// Bible (the first start opens Home otherwise) and closes the window.
async function prepareEluvora(display) {
  process.env.ELUVORA_E2E_DISPLAY = display;
  const app = await startApp({ env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" } });
  try {
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
    await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 0, { timeout: 30000, message: "the library" });
    await app.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ startPage: "Bible" }));`);
    await sleep(2000);
    app.run("main", "window.eluvora.window.close()").catch(() => {});
    await Promise.race([app.exited, sleep(15000)]);
    const saved = mkdtempSync(join(tmpdir(), "cold-start-eluvora-"));
    cpSync(app.home, saved, { recursive: true, filter: (path) => !path.includes("/.cache") });
    return saved;
  } finally {
    await app.stop();
  }
}

const contenders = [
  // The first start keeps only the page's stored preferences (start page: Bible): no library yet.
  { name: "eluvora first start", command: binary, args: [], profile: "eluvora", fresh: true },
  { name: "eluvora initialised", command: binary, args: [], profile: "eluvora" },
  ...(baseline
    ? [
        { name: "baseline first start", command: baseline, args: [], profile: "eluvora", fresh: true },
        { name: "baseline initialised", command: baseline, args: [], profile: "eluvora" },
      ]
    : []),
  { name: "xiphos", command: "xiphos", args: [], profile: "xiphos" },
  // BibleTime's settings (bench/peers/bibletimerc) turn its tip of the day off and keep one
  // session window: the KJV module at Romans 8, as Xiphos opens it.
  { name: "bibletime", command: "bibletime", args: [], profile: "bibletime" },
];

// BibleTime marks its settings "crashed last time" while it runs, and the bench stops it with
// a signal: its settings are put back after the preparing start, so every start reads them clean.
function writeBibleTimeSettings(home) {
  mkdirSync(join(home, ".bibletime"), { recursive: true });
  copyFileSync(join(here, "bench/peers/bibletimerc"), join(home, ".bibletime/bibletimerc"));
}

mkdirSync(artifacts, { recursive: true });
const display = await startXvfb();
// An initialised profile for each program: one start of it that was let finish and closed.
const profiles = {};
for (const contender of contenders) {
  if (profiles[contender.profile]) continue;
  if (contender.profile === "eluvora") {
    profiles.eluvora = await prepareEluvora(display);
    continue;
  }
  const home = mkdtempSync(join(tmpdir(), `cold-start-${contender.profile}-`));
  if (contender.profile === "bibletime") writeBibleTimeSettings(home);
  await timeStart(contender.name, contender.command, contender.args, home, display, `${contender.profile}-prepared`);
  if (contender.profile === "bibletime") writeBibleTimeSettings(home);
  profiles[contender.profile] = home;
}
const times = Object.fromEntries(contenders.map((contender) => [contender.name, []]));
for (let turn = 0; turn < runs; turn += 1) {
  for (const contender of contenders) {
    const home = mkdtempSync(join(tmpdir(), "cold-start-run-"));
    const keep = (path) => !path.includes("/.cache") && !(contender.fresh && /library\.sqlite/.test(path));
    cpSync(profiles[contender.profile], home, { recursive: true, filter: keep });
    const shot = turn === 0 ? `${contender.name.replaceAll(" ", "-")}-${turn}` : null;
    const ms = await timeStart(contender.name, contender.command, contender.args, home, display, shot);
    times[contender.name].push(ms ?? Infinity);
    rmSync(home, { recursive: true, force: true });
  }
}
const xiphos = median(times.xiphos);
for (const contender of contenders) {
  const list = times[contender.name];
  const m = median(list);
  console.log(
    `${contender.name.padEnd(22)} median ${Number.isFinite(m) ? m.toFixed(0) : "no text"} ms` +
      ` (${list.map((t) => (Number.isFinite(t) ? t.toFixed(0) : "none")).join(", ")})` +
      (Number.isFinite(m) && Number.isFinite(xiphos) ? `  ×Xiphos ${(m / xiphos).toFixed(2)}` : "") +
      (contender.note ? `  [${contender.note}]` : ""),
  );
}
for (const home of Object.values(profiles)) rmSync(home, { recursive: true, force: true });
process.exit(0);
