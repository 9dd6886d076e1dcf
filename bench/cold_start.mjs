// Cold start against the peers (run by hand, not a test; set-up in bench/README.md):
//   node bench/cold_start.mjs [runs]
// Eluvora (a first start, as a new user has it, and a start on an initialised profile), Xiphos
// and BibleTime each start on one Xvfb screen, taking turns in one loop, every one of them pinned
// to the same cores (BENCH_CORES, default 2,3) while the screen server and this reader of the
// screen keep to others (BENCH_OBSERVER_CORES, default 4,5). The peers see only the KJV and WEB
// SWORD modules (a module folder of their own holding just those two); Eluvora's initialised
// profile holds the same two Bibles.
//
// The clock runs from the launch until the screen shows the start's page. Every few dozen
// milliseconds the mapped top-level windows are listed; only one at least as wide as Eluvora's
// main window (MAIN_WIDTH) counts, so that a splash window never does, and in it only the
// program's chapter area (a rectangle of the window, measured from screenshots of each program
// and given with each contender below), so that a sidebar or a book list never does. The screen
// is read as grey pixels, and a row of pixels of the area counts as text when it crosses between
// ink and paper at least MIN_CROSSINGS times; a chapter is there when MIN_TEXT_ROWS such rows
// are. Eluvora's first start opens Home (its "Open on launch" preference defaults to it, and a
// new user has no stored preferences), and ends when Home's cards are painted: HOME_TEXT_ROWS rows
// of text in its content area.
//
// The frame each detection was made on is kept, with the area outlined, in
// artifacts/cold-start/<contender>-<run>.png: look at them. The CPU time the program's whole
// process tree (WebKit's processes included) has used when the page is detected is read from
// /proc and given beside the time. The load (uptime) is printed before and after.
// Beside the CPU, the memory of the whole tree (the sum of its processes' proportional set sizes,
// PSS, from /proc/<pid>/smaps_rollup) at the detection and again SETTLE_MS later, once what the
// start left for later (the highlights' list, the other pages' code) has come in. Eluvora also
// starts on that initialised profile with 100,000 highlights (made by SQL; the library gets copies
// of its Bibles to hold that many verses) and on the same library without them, so that the two
// differ in the highlights alone; BENCH_HIGHLIGHTS=0 leaves both out.
// ELUVORA_BINARY selects the program (default build/eluvora). ELUVORA_BASELINE names another
// build of it (say, main's) that takes its turns beside it, on both kinds of profile. BENCH_ONLY
// (a regular expression) keeps only the contenders whose names it matches.
import { execFile, execFileSync, spawn } from "node:child_process";
import { copyFileSync, cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { highlightVerses } from "../tests/e2e/highlightsProfile.mjs";

const run = promisify(execFile);
const here = resolve(import.meta.dirname, "..");
const binary = process.env.ELUVORA_BINARY ?? join(here, "build/eluvora");
const artifacts = join(here, "artifacts/cold-start");
const baseline = process.env.ELUVORA_BASELINE;
const runs = Number(process.argv[2] ?? 5);
const cores = process.env.BENCH_CORES ?? "2,3";
const observerCores = process.env.BENCH_OBSERVER_CORES ?? "4,5";
const WIDTH = 1280;
const HEIGHT = 800;
// Eluvora's main window opens at 800 × 600 on a new profile.
const MAIN_WIDTH = 800;
const MIN_CROSSINGS = 40;
const MIN_TEXT_ROWS = 60;
const TIMEOUT_MS = 60000;
const TICKS_PER_SECOND = 100;
const SETTLE_MS = 4000;
const HIGHLIGHTS = 100000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const pinned = (list, command, args) => ["taskset", ["-c", list, command, ...args]];

async function startXvfb() {
  const [command, args] = pinned(observerCores, "Xvfb", ["-displayfd", "3", "-screen", "0", `${WIDTH}x${HEIGHT}x24`, "-nolisten", "tcp"]);
  const child = spawn(command, args, { stdio: ["ignore", "ignore", "ignore", "pipe"] });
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

/** The mapped top-level windows at least MAIN_WIDTH wide, as { x, y, width, height }. */
async function wideWindows(display) {
  const { stdout } = await run("xwininfo", ["-display", display, "-root", "-children"]);
  const wide = [];
  for (const line of stdout.split("\n")) {
    const match = /^\s+(0x[0-9a-f]+) .* (\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$/.exec(line);
    if (!match || Number(match[2]) < MAIN_WIDTH) continue;
    const { stdout: info } = await run("xwininfo", ["-display", display, "-id", match[1]]).catch(() => ({ stdout: "" }));
    if (!/Map State: IsViewable/.test(info)) continue;
    wide.push({ x: Number(match[6]), y: Number(match[7]), width: Number(match[2]), height: Number(match[3]) });
  }
  return wide;
}

async function grabGrey(display) {
  const [command, args] = pinned(observerCores, "import", ["-display", display, "-window", "root", "-depth", "8", "gray:-"]);
  const { stdout } = await run(command, args, { encoding: "buffer", maxBuffer: WIDTH * HEIGHT * 2 });
  return stdout;
}

function clip(area) {
  const x0 = Math.max(0, Math.round(area.x0));
  const y0 = Math.max(0, Math.round(area.y0));
  return { x0, y0, x1: Math.min(WIDTH, Math.round(area.x1)), y1: Math.min(HEIGHT, Math.round(area.y1)) };
}

/** How many rows of the area look like lines of text. */
function textRows(frame, area) {
  let rows = 0;
  for (let y = area.y0; y < area.y1; y += 1) {
    let crossings = 0;
    let ink = frame[y * WIDTH + area.x0] < 128;
    for (let x = area.x0 + 1; x < area.x1; x += 1) {
      const now = frame[y * WIDTH + x] < 128;
      if (now !== ink) crossings += 1;
      ink = now;
    }
    if (crossings >= MIN_CROSSINGS) rows += 1;
  }
  return rows;
}

// A chapter is on screen when the area holds enough rows of text.
const chapterShown = (frame, area) => textRows(frame, area) >= MIN_TEXT_ROWS;

// Home is painted when its cards' text is: the date and greeting, the reading card, the verse of
// the day (on a first start the setup dialog opens over them, and its text counts as well).
const HOME_TEXT_ROWS = 24;
const homeShown = (frame, area) => textRows(frame, area) >= HOME_TEXT_ROWS;

// One session bus for every start, as a desktop has: without it GTK programs launch one of their
// own (dbus-launch) at every start, which a user's start does not pay.
async function startSessionBus() {
  const { stdout } = await run("dbus-daemon", ["--session", "--fork", "--print-address=1", "--print-pid=1"]);
  const [address, pid] = stdout.trim().split("\n");
  process.on("exit", () => process.kill(Number(pid)));
  return address;
}
const sessionBus = await startSessionBus();

function profileEnv(home, display, extra = {}) {
  return {
    ...process.env,
    DBUS_SESSION_BUS_ADDRESS: sessionBus,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    DISPLAY: display,
    NO_AT_BRIDGE: "1",
    // Xvfb has no GPU: WebKit views (Eluvora's and Xiphos's) paint nothing without this.
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    // Xiphos asks about a locale it has no book names for, in a dialog, under C.UTF-8.
    LANG: "en_US.UTF-8",
    LC_ALL: "en_US.UTF-8",
    ...extra,
  };
}

/** CPU seconds used so far by the process `root` and every process below it, in all and by the
 * processes' names (the program, WebKit's web and network processes, …). */
function treeCpu(root) {
  const processes = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, "utf8");
    } catch {
      continue;
    }
    // The fields after the command's name, which may itself hold spaces and parentheses.
    const command = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    // Its own time, and that of its children that have ended and been waited for (WebKit's web
    // process of the start-up window, closed before the main window's text comes).
    const own = Number(fields[11]) + Number(fields[12]);
    const reaped = Number(fields[13]) + Number(fields[14]);
    processes.set(Number(name), { parent: Number(fields[1]), command, ticks: own + reaped, reaped });
  }
  // Processes of one name (WebKit's web processes: one per page) are told apart by their rank in
  // CPU: "WebKitWebProces 1" used the most.
  const tree = [];
  for (const [pid, { command, ticks, reaped }] of processes) {
    for (let at = pid; at > 1; at = processes.get(at)?.parent ?? 0) {
      if (at !== root) continue;
      tree.push({ command, ticks, reaped });
      break;
    }
  }
  tree.sort((a, b) => b.ticks - b.reaped - (a.ticks - a.reaped));
  const byName = {};
  const seen = {};
  for (const { command, ticks, reaped } of tree) {
    seen[command] = (seen[command] ?? 0) + 1;
    byName[`${command} ${seen[command]}`] = (ticks - reaped) / TICKS_PER_SECOND;
    if (reaped) byName[`${command} ${seen[command]}'s ended children`] = reaped / TICKS_PER_SECOND;
  }
  return { cpu: tree.reduce((sum, entry) => sum + entry.ticks, 0) / TICKS_PER_SECOND, byName };
}

/** The pids of `root` and every process below it. */
function treePids(root) {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  const below = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) if (at === root) return true;
    return false;
  };
  return [...parents.keys()].filter(below);
}

/** The whole tree's memory in MB: the sum of its processes' PSS. */
function treePss(root) {
  let kb = 0;
  for (const pid of treePids(root)) {
    try {
      kb += Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return kb / 1024;
}

// One start: launch, wait for the page in its area, stop. Answers { ms, cpu, frame, area }; when
// the page did not come within TIMEOUT_MS, the last frame of a wide window with infinite times
// (null without one).
async function timeStart(contender, home, display) {
  const [command, args] = pinned(cores, contender.command, contender.args);
  const launched = performance.now();
  const child = spawn(command, args, { env: profileEnv(home, display, contender.env), stdio: "ignore" });
  const exited = new Promise((done) => child.on("exit", done));
  let found = null;
  let last = null;
  let mapped = null;
  try {
    while (performance.now() - launched < TIMEOUT_MS) {
      const [window] = await wideWindows(display);
      if (window) {
        mapped ??= performance.now() - launched;
        const frame = await grabGrey(display);
        const area = clip(contender.area(window));
        last = { ms: Infinity, cpu: Infinity, mapped, byName: {}, frame, area, timedOut: true };
        if (contender.shown(frame, area)) {
          const ms = performance.now() - launched;
          found = { ms, mapped, ...treeCpu(child.pid), pss: treePss(child.pid), size: `${window.width}x${window.height}`, frame, area };
          await sleep(SETTLE_MS);
          found.settledPss = treePss(child.pid);
          break;
        }
      }
      await sleep(10);
    }
  } finally {
    child.kill("SIGTERM");
    await Promise.race([exited, sleep(5000)]);
    child.kill("SIGKILL");
    await sleep(500);
  }
  return found ?? last;
}

async function keepFrame(found, name) {
  const raw = join(artifacts, `${name}.gray`);
  writeFileSync(raw, found.frame);
  const { x0, y0, x1, y1 } = found.area;
  await run("convert", ["-size", `${WIDTH}x${HEIGHT}`, "-depth", "8", `gray:${raw}`, "-fill", "none", "-stroke", "red", "-draw", `rectangle ${x0},${y0} ${x1 - 1},${y1 - 1}`, join(artifacts, `${name}.png`)]);
  rmSync(raw);
}

// Eluvora's initialised profile: one start through the test harness (first-run setup passed, as
// a user who chose "Set up later"), which leaves the built-in KJV and WEB (the Amharic New
// Testament removed, so that it holds the peers' two Bibles), the KJV at Romans 8 as the reading
// position (where the peers open) and the Bible as the start page, and closes the window.
async function prepareEluvora(display) {
  process.env.ELUVORA_E2E_DISPLAY = display;
  const app = await startApp({ env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" } });
  try {
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
    await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 0, { timeout: 30000, message: "the library" });
    const { translations } = (await app.invoke("main", "get_library")).value;
    for (const translation of translations.filter((entry) => !["KJV", "WEB"].includes(entry.abbreviation))) {
      await app.invoke("main", "remove_bible", { translationId: translation.id });
    }
    const kjv = translations.find((translation) => translation.abbreviation === "KJV");
    await app.invoke("main", "save_reading_position", { position: { translationId: kjv.id, bookCode: "ROM", chapter: 8 }, recordHistory: true });
    await app.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ ...JSON.parse(localStorage.getItem("eluvora-app-preferences") ?? "{}"), startPage: "Bible" }));`);
    await sleep(2000);
    app.run("main", "window.eluvora.window.close()").catch(() => {});
    const ended = await Promise.race([app.exited, sleep(60000).then(() => null)]);
    if (!ended) throw new Error("Eluvora did not end within 60 s of closing its window");
    const saved = mkdtempSync(join(tmpdir(), "cold-start-eluvora-"));
    copyHome(app.home, saved);
    return saved;
  } finally {
    await app.stop();
  }
}

// The peers' SWORD library: the system's KJV and WEB modules alone. Each peer's profile names it
// as its data path in ~/.sword/sword.conf, which SWORD reads in place of /etc/sword.conf (BibleTime
// does not read SWORD_PATH).
function peerModules() {
  const folder = mkdtempSync(join(tmpdir(), "cold-start-sword-"));
  mkdirSync(join(folder, "mods.d"));
  for (const conf of ["engKJV2006eb.conf", "engWEB2015eb.conf", "globals.conf"]) {
    copyFileSync(join("/usr/share/sword/mods.d", conf), join(folder, "mods.d", conf));
  }
  symlinkSync("/usr/share/sword/modules", join(folder, "modules"));
  return folder;
}

// The chapter areas, in the window's own pixels, from screenshots of each at its size here:
// Eluvora's reader right of its sidebar and below its header and toolbar; Xiphos's Bible text
// pane (its commentary and previewer panes right of it are not counted); BibleTime's text window
// right of its bookshelf, below its toolbars.
const eluvoraChapter = (w) => ({ x0: w.x + 240, y0: w.y + 110, x1: w.x + w.width - 16, y1: w.y + w.height - 40 });
const eluvoraHome = (w) => ({ x0: w.x + 240, y0: w.y + 60, x1: w.x + w.width - 16, y1: w.y + w.height - 40 });
const xiphosChapter = (w) => ({ x0: w.x + 204, y0: w.y + 104, x1: w.x + 444, y1: w.y + 520 });
const bibletimeChapter = (w) => ({ x0: w.x + 335, y0: w.y + 130, x1: w.x + w.width - 20, y1: w.y + w.height - 10 });

// A diagnosis (BENCH_STILL_SPLASH=1): the initialised profile with the "reduce motion" preference
// stored, under which the start-up window's progress bar stands still; the difference from the
// initialised start is what the moving bar costs.
function stillSplashProfile(from) {
  const home = mkdtempSync(join(tmpdir(), "cold-start-still-"));
  copyHome(from, home);
  const file = join(home, ".local/share/eluvora/localstorage/eluvora_localhost_0.localstorage");
  const key = "eluvora-app-preferences";
  const stored = String(execFileSync("sqlite3", ["-json", file, `SELECT hex(value) AS value FROM ItemTable WHERE key = '${key}'`])).trim();
  const preferences = stored ? JSON.parse(Buffer.from(JSON.parse(stored)[0].value, "hex").toString("utf16le")) : {};
  const value = Buffer.from(JSON.stringify({ ...preferences, reduceMotion: true }), "utf16le").toString("hex");
  execFileSync("sqlite3", [file, `INSERT OR REPLACE INTO ItemTable VALUES ('${key}', X'${value}');`]);
  return home;
}

// The initialised profile with HIGHLIGHTS highlights, and the same library (the same copies of its
// Bibles) without them.
function highlightsProfiles(from) {
  const withThem = mkdtempSync(join(tmpdir(), "cold-start-highlights-"));
  copyHome(from, withThem);
  highlightVerses(withThem, HIGHLIGHTS);
  const without = mkdtempSync(join(tmpdir(), "cold-start-no-highlights-"));
  copyHome(withThem, without);
  const library = (home) => join(home, ".local/share/org.eluvora.desktop/library.sqlite");
  execFileSync("sqlite3", [library(without), "DELETE FROM highlights; VACUUM;"]);
  // The highlights' own size: the answer of get_highlights, its entries written as the command does.
  const bytes = Number(String(execFileSync("sqlite3", [library(withThem), `SELECT sum(length(CAST(json_object('translationId', h.translation_id, 'bookCode', h.book_code, 'chapter', h.chapter,
      'bookName', b.name, 'abbreviation', t.abbreviation, 'language', t.language, 'direction', t.direction, 'verse', h.verse, 'text', v.text, 'color', h.color) AS BLOB)) + 1)
    FROM highlights h JOIN verses v ON v.translation_id=h.translation_id AND v.book_code=h.book_code AND v.chapter=h.chapter AND v.label=h.verse
    JOIN books b ON b.translation_id=h.translation_id AND b.code=h.book_code JOIN translations t ON t.id=h.translation_id`])).trim());
  return { withThem, without, megabytes: bytes / 1024 / 1024 };
}

const withHighlights = process.env.BENCH_HIGHLIGHTS !== "0";
const eluvora = (name, command) => [
  // A new user: no profile at all.
  { name: `${name} first start`, command, args: [], profile: null, area: eluvoraHome, shown: homeShown },
  { name: `${name} initialised`, command, args: [], profile: "eluvora", area: eluvoraChapter, shown: chapterShown },
  ...(withHighlights
    ? [
        { name: `${name} 100k highlights`, command, args: [], profile: "eluvora-highlights", area: eluvoraChapter, shown: chapterShown },
        { name: `${name} same, none`, command, args: [], profile: "eluvora-no-highlights", area: eluvoraChapter, shown: chapterShown },
      ]
    : []),
  ...(process.env.BENCH_STILL_SPLASH ? [{ name: `${name} still splash`, command, args: [], profile: "eluvora-still", area: eluvoraChapter, shown: chapterShown }] : []),
];
const sword = peerModules();
const only = process.env.BENCH_ONLY ? new RegExp(process.env.BENCH_ONLY) : null;
const contenders = [
  ...eluvora("eluvora", binary),
  ...(baseline ? eluvora("baseline", baseline) : []),
  { name: "xiphos", command: "xiphos", args: [], profile: "xiphos", area: xiphosChapter, shown: chapterShown },
  // BibleTime's settings (bench/peers/bibletimerc) turn its tip of the day off and keep one
  // session window: the KJV module at Romans 8, as Xiphos opens it.
  { name: "bibletime", command: "bibletime", args: [], profile: "bibletime", area: bibletimeChapter, shown: chapterShown },
].filter((contender) => !only || only.test(contender.name));

// BibleTime marks its settings "crashed last time" while it runs, and the bench stops it with
// a signal: its settings are put back after the preparing start, so every start reads them clean.
function writeBibleTimeSettings(home) {
  mkdirSync(join(home, ".bibletime"), { recursive: true });
  copyFileSync(join(here, "bench/peers/bibletimerc"), join(home, ".bibletime/bibletimerc"));
}

const load = async () => (await run("uptime")).stdout.trim();
rmSync(artifacts, { recursive: true, force: true });
mkdirSync(artifacts, { recursive: true });
console.log(`load before: ${await load()}`);
console.log(`contenders on cores ${cores}; the screen server and its reader on ${observerCores}`);
const display = await startXvfb();
// An initialised profile for each program: one start of it that was let finish and closed.
const profiles = {};
for (const contender of contenders) {
  if (!contender.profile || profiles[contender.profile]) continue;
  if (contender.profile.startsWith("eluvora")) {
    profiles.eluvora ??= await prepareEluvora(display);
    if (contender.profile === "eluvora-still") profiles["eluvora-still"] = stillSplashProfile(profiles.eluvora);
    if (contender.profile.includes("highlights") && !profiles["eluvora-highlights"]) {
      const made = highlightsProfiles(profiles.eluvora);
      profiles["eluvora-highlights"] = made.withThem;
      profiles["eluvora-no-highlights"] = made.without;
      console.log(`${HIGHLIGHTS} highlights: get_highlights's answer ${made.megabytes.toFixed(1)} MB`);
    }
    continue;
  }
  const home = mkdtempSync(join(tmpdir(), `cold-start-${contender.profile}-`));
  mkdirSync(join(home, ".sword"));
  writeFileSync(join(home, ".sword/sword.conf"), `[Install]\nDataPath=${sword}/\n`);
  if (contender.profile === "bibletime") writeBibleTimeSettings(home);
  const found = await timeStart(contender, home, display);
  if (found) await keepFrame(found, `${contender.profile}-prepared${found.timedOut ? "-timed-out" : ""}`);
  if (contender.profile === "bibletime") writeBibleTimeSettings(home);
  profiles[contender.profile] = home;
}
const results = Object.fromEntries(contenders.map((contender) => [contender.name, []]));
for (let turn = 0; turn < runs; turn += 1) {
  for (const contender of contenders) {
    const home = mkdtempSync(join(tmpdir(), "cold-start-run-"));
    if (contender.profile) copyHome(profiles[contender.profile], home);
    const found = await timeStart(contender, home, display);
    if (found) await keepFrame(found, `${contender.name.replaceAll(" ", "-")}-${turn}${found.timedOut ? "-timed-out" : ""}`);
    results[contender.name].push(found ?? { ms: Infinity, cpu: Infinity, mapped: null, byName: {}, pss: NaN, settledPss: NaN });
    rmSync(home, { recursive: true, force: true });
  }
}
console.log(`load after: ${await load()}`);
const medians = Object.fromEntries(
  contenders.map((contender) => {
    const list = results[contender.name];
    return [contender.name, { ms: median(list.map((r) => r.ms)), cpu: median(list.map((r) => r.cpu)), pss: median(list.map((r) => r.pss ?? NaN)), settledPss: median(list.map((r) => r.settledPss ?? NaN)) }];
  }),
);
const fasterPeer = Math.min(medians.xiphos?.ms ?? Infinity, medians.bibletime?.ms ?? Infinity);
const show = (value, digits) => (Number.isFinite(value) ? value.toFixed(digits) : "none");
for (const contender of contenders) {
  const list = results[contender.name];
  const m = medians[contender.name];
  console.log(
    `${contender.name.padEnd(22)} median ${show(m.ms, 0)} ms, CPU ${show(m.cpu, 2)} s` +
      ` (${list.map((r) => `${show(r.ms, 0)} ms/${show(r.cpu, 2)} s`).join(", ")})` +
      `  ×faster peer ${show(m.ms / fasterPeer, 2)}, ×Xiphos ${show(m.ms / (medians.xiphos?.ms ?? NaN), 2)}, CPU ×Xiphos ${show(m.cpu / (medians.xiphos?.cpu ?? NaN), 2)}, CPU ×BibleTime ${show(m.cpu / (medians.bibletime?.cpu ?? NaN), 2)}`,
  );
}
// Memory: at the detection, and SETTLE_MS later; the window's size at the detection.
for (const contender of contenders) {
  const m = medians[contender.name];
  const sizes = [...new Set(results[contender.name].map((r) => r.size).filter(Boolean))].join(", ");
  console.log(
    `${contender.name.padEnd(22)} PSS ${show(m.pss, 0)} MB at the page (×BibleTime ${show(m.pss / (medians.bibletime?.pss ?? NaN), 2)}), ${show(m.settledPss, 0)} MB ${SETTLE_MS} ms later` +
      ` (×BibleTime ${show(m.settledPss / (medians.bibletime?.settledPss ?? NaN), 2)}); window ${sizes}`,
  );
}
for (const name of ["eluvora", "baseline"]) {
  const full = medians[`${name} 100k highlights`];
  const none = medians[`${name} same, none`];
  if (!full || !none) continue;
  console.log(`${name}: ${HIGHLIGHTS} highlights against none on the same library: time ×${show(full.ms / none.ms, 2)}, PSS +${show(full.pss - none.pss, 0)} MB at the page, +${show(full.settledPss - none.settledPss, 0)} MB settled`);
}
// Where the time and CPU went: the launch to the wide window's first appearance on the screen (for
// Eluvora, its main window shown at the end of the interface's start-up), and the CPU by process.
for (const contender of contenders) {
  const list = results[contender.name].filter((r) => Number.isFinite(r.ms));
  if (!list.length) continue;
  const names = [...new Set(list.flatMap((r) => Object.keys(r.byName)))];
  const cpu = names
    .map((name) => [name, median(list.map((r) => r.byName[name] ?? 0))])
    .sort((a, b) => b[1] - a[1])
    .map(([name, seconds]) => `${name} ${seconds.toFixed(2)} s`);
  console.log(`${contender.name.padEnd(22)} window shown at ${median(list.map((r) => r.mapped)).toFixed(0)} ms; CPU by process: ${cpu.join(", ")}`);
}
for (const home of Object.values(profiles)) rmSync(home, { recursive: true, force: true });
rmSync(sword, { recursive: true, force: true });
process.exit(0);
