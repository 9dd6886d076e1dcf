// Starts on damaged profiles (run by hand, not a test):
//   node bench/damaged_profiles.mjs [only-variant-substring]
// A profile copied at the wrong moment can hold files cut mid-write: a library whose log has
// lost its index or carries another run's, a settings file cut anywhere. This bench prepares a
// restarted profile the way bench/restart_starts.mjs does, keeps copies taken from the running
// program, then damages them in the ways such a copy can be damaged, and starts the program on
// each one with a time limit. Every start must reach the first chapter painted
// ("eluvora-first-chapter-painted") or show an error on screen; a start that does neither in
// 90 s is reported with every thread's stack (gdb) and a screenshot in artifacts/damaged-*.
// ELUVORA_BINARY selects the program.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readdirSync, rmSync, statSync, truncateSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { keepReading, stackKeeper } from "./profiles.mjs";

const only = process.argv[2];
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const limitMs = 90000;

const scratch = mkdtempSync(join(tmpdir(), "eluvora-bench-damaged-"));
const { launcher, keepStacks } = stackKeeper("damaged-pid");

// Every call to the driver is raced against a limit, since a driver call can wait without end.
const within = (promise, ms, what) =>
  Promise.race([promise, sleep(ms).then(() => { throw new Error(`no answer to ${what} in ${ms} ms`); })]);

async function onlyMain(app, ms) {
  await app.waitFor(async () => (await within(app.labels(), 20000, "labels")).join() === "main", { timeout: ms, message: "only main left" });
}

const paintedScript = `const mark = performance.getEntriesByName("eluvora-first-chapter-painted")[0]; return mark ? performance.timeOrigin + mark.startTime : null`;
// An error on screen, the reader's invitation to add a translation (a library that could not
// be kept), or the home page when the page's own storage lost the start page "Bible" also count
// as a start that reached the user; the last is told apart, as a bench waiting for the first
// chapter would wait for ever there.
const shownErrorScript = `const alert = document.querySelector('[role="alert"]');
  if (alert) return "error shown: " + alert.textContent.slice(0, 200);
  if (document.body.innerText.includes("Add a translation to start reading")) return "reader without translations";
  if (/Good (morning|afternoon|evening)\\./.test(document.body.innerText))
    return "home page; the start page kept: " + localStorage.getItem("eluvora-app-preferences");
  return null`;

function filesUnder(root) {
  const out = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) {
        if (path !== join(root, ".cache")) walk(path);
      } else if (entry.isFile()) {
        out.push(path);
      }
    }
  };
  walk(root);
  return out;
}

// A first start, as in bench/restart_starts.mjs, then copies: `clean` after the exit, `live`
// and `live2` from the running program after writes of their own (their library log and its
// index are those of different runs).
async function prepare() {
  const keep = (name) => join(scratch, name);
  const app = await startApp({ env, launcher });
  try {
    await onlyMain(app, 90000);
    await keepReading(app, [1, 2, 117, 118]);
    copyHome(app.home, keep("live"));
    app.run("main", "window.eluvora.window.close()").catch(() => {});
    await within(app.exited, 60000, "the exit");
    copyHome(app.home, keep("clean"));
  } finally {
    await app.stop();
  }
  const second = await startApp({ env, launcher, setupHome: ({ home }) => copyHome(keep("clean"), home) });
  try {
    await onlyMain(second, 90000);
    await second.waitFor(() => second.run("main", paintedScript), { timeout: 90000, message: "the first chapter painted" });
    const library = (await second.invoke("main", "get_library")).value;
    const kjv = library.translations.find((translation) => translation.abbreviation === "KJV");
    // The library's log and index exist only while a connection is open: copies are taken
    // during writes until one holds both.
    const log = join(keep("live2"), ".local/share/org.eluvora.desktop/library.sqlite-wal");
    for (let attempt = 1; attempt <= 20; attempt += 1) {
      const writes = Promise.all([1, 2, 3, 4].map((verse) =>
        second.invoke("main", "save_reading_position", { position: { translationId: kjv.id, bookCode: "JHN", chapter: verse }, recordHistory: true })));
      rmSync(keep("live2"), { recursive: true, force: true });
      copyHome(second.home, keep("live2"));
      await writes;
      if (existsSync(log) && existsSync(log.replace(/-wal$/, "-shm"))) break;
    }
  } finally {
    await second.stop();
  }
  // The program's connections end with each command, so a copy rarely holds the library's log.
  // These are copied while another connection holds written pages in the log (as a copy taken
  // mid-command would): `held` from the first copy, `held2` from the second, different writes.
  for (const [name, from, chapter] of [["held", "clean", 7], ["held2", "live2", 9]]) {
    copyHome(keep(from), keep(name));
    const library = join(keep(name), ".local/share/org.eluvora.desktop/library.sqlite");
    execFileSync("python3", ["-c", holdAndCopy, library, String(chapter)]);
  }
  return { clean: keep("clean"), live: keep("live"), live2: keep("live2"), held: keep("held"), held2: keep("held2") };
}

// Writes through an open connection that never checkpoints, then copies the library, its log
// and its index over the originals while the connection is still open.
const holdAndCopy = `
import shutil, sqlite3, sys, tempfile, os
library, chapter = sys.argv[1], int(sys.argv[2])
work = tempfile.mkdtemp()
shutil.copy(library, os.path.join(work, "library.sqlite"))
db = sqlite3.connect(os.path.join(work, "library.sqlite"), isolation_level=None)
db.execute("PRAGMA wal_autocheckpoint=0")
for _ in range(3):
    db.execute("UPDATE reading_positions SET chapter = ?", (chapter,))
for suffix in ("", "-wal", "-shm"):
    shutil.copy(os.path.join(work, "library.sqlite") + suffix, library + suffix)
os._exit(0)
`;

// Each variant: a name and how to damage a fresh copy of one of the kept profiles.
function variants(kept) {
  const out = [];
  const dataOf = (home) => join(home, ".local/share/org.eluvora.desktop");
  const library = (home) => join(dataOf(home), "library.sqlite");
  const add = (name, from, damage) => out.push({ name, from, damage });
  add("live copy as taken", kept.live, () => {});
  add("log and index held open", kept.held, () => {});
  add("log without its index", kept.held, (home) => rmSync(`${library(home)}-shm`));
  add("index from another run", kept.held, (home) => copyFileSync(`${library(kept.held2)}-shm`, `${library(home)}-shm`));
  add("log from another run", kept.held, (home) => copyFileSync(`${library(kept.held2)}-wal`, `${library(home)}-wal`));
  add("index without its log", kept.held, (home) => rmSync(`${library(home)}-wal`));
  add("log cut mid-frame", kept.held, (home) => truncateSync(`${library(home)}-wal`, Math.floor(statSync(`${library(home)}-wal`).size / 2) + 7));
  add("index cut short", kept.held, (home) => truncateSync(`${library(home)}-shm`, 100));
  const storage = (home) => join(home, ".local/share/eluvora/localstorage/eluvora_localhost_0.localstorage");
  add("page storage log without its index", kept.live, (home) => rmSync(`${storage(home)}-shm`));
  // A plain copy taken while the web view ends: its main file read before the log was folded
  // into it, the log gone by the time the copy reached it.
  add("page storage without its log", kept.live, (home) => rmSync(`${storage(home)}-wal`));
  add("page storage index from another run", kept.live, (home) => copyFileSync(`${storage(kept.live2)}-shm`, `${storage(home)}-shm`));
  add("library cut in half", kept.clean, (home) => truncateSync(library(home), Math.floor(statSync(library(home)).size / 2)));
  add("library empty", kept.clean, (home) => truncateSync(library(home), 0));
  add("library header only", kept.clean, (home) => truncateSync(library(home), 100));
  // Every JSON file of the profile (the window's placement, catalogs kept as answers, the web
  // view's own files), cut at a spread of lengths, and emptied.
  for (const file of filesUnder(kept.clean)) {
    const path = relative(kept.clean, file);
    if (!/\.json$/i.test(path)) continue;
    const size = statSync(file).size;
    const cuts = new Set([0, 1]);
    const step = Math.max(1, Math.ceil(size / 6));
    for (let at = step; at < size; at += step) cuts.add(at);
    cuts.add(size - 1);
    for (const at of [...cuts].sort((a, b) => a - b)) {
      add(`${path} cut at ${at} of ${size}`, kept.clean, (home) => truncateSync(join(home, path), at));
    }
    add(`${path} as binary noise`, kept.clean, (home) => writeFileSync(join(home, path), Buffer.from([0x7b, 0x22, 0xff, 0xfe, 0x00, 0x22, 0x3a])));
  }
  // The web view's own stores (local storage and the like), cut in half.
  for (const file of filesUnder(kept.live)) {
    const path = relative(kept.live, file);
    if (path.includes("org.eluvora.desktop/library.sqlite")) continue;
    if (!/(sqlite3?|db|localstorage)(-wal|-shm)?$/i.test(path)) continue;
    add(`${path} cut in half`, kept.live, (home) => truncateSync(join(home, path), Math.floor(statSync(join(home, path)).size / 2)));
  }
  return out;
}

async function startOn(variant) {
  let skipped = null;
  const app = await startApp({
    env,
    launcher,
    setupHome: ({ home }) => {
      copyHome(variant.from, home);
      try {
        variant.damage(home);
      } catch (error) {
        skipped = error.code === "ENOENT" ? `not made: ${relative(home, error.path ?? "")} is not in the kept copy` : error.message;
      }
    },
  });
  if (skipped) return { app, result: { outcome: skipped, stuck: false } };
  const deadline = app.launchedAt + limitMs;
  return { app, result: await watch(app, deadline) };
}

async function watch(app, deadline) {
  try {
    for (;;) {
      if (Date.now() > deadline) break;
      try {
        const labels = await within(app.labels(), 20000, "labels");
        if (labels.includes("main")) {
          const painted = await within(app.run("main", paintedScript), 20000, "the paint mark");
          if (painted) return { outcome: "first chapter", ms: painted - app.launchedAt };
          const shown = await within(app.run("main", shownErrorScript), 20000, "the error check");
          if (shown) return { outcome: shown, ms: Date.now() - app.launchedAt };
        }
      } catch (error) {
        if (/no answer/.test(error.message)) return { outcome: `stalled: ${error.message}`, stuck: true };
      }
      const ended = await Promise.race([app.exited, sleep(250).then(() => null)]);
      if (ended) return { outcome: `program ended (${ended.code ?? ended.signal})`, stuck: false, stderr: app.stderr().slice(-600) };
    }
    return { outcome: "neither the first chapter nor an error in 90 s", stuck: true };
  } catch (error) {
    return { outcome: `probe failed: ${error.message}`, stuck: true };
  }
}

const kept = await prepare();
for (const [name, home] of Object.entries(kept)) {
  console.log(`${name}: ${filesUnder(home).map((file) => `${relative(home, file)} ${statSync(file).size}`).join(", ")}`);
}
let stuck = 0;
let index = 0;
for (const variant of variants(kept)) {
  if (only && !variant.name.includes(only)) continue;
  index += 1;
  const { app, result } = await startOn(variant);
  let extra = "";
  if (result.stuck) {
    stuck += 1;
    await app.screenshot(`damaged-${index}`).catch(() => {});
    extra = ` (stacks: ${keepStacks(`damaged-${index}`)}; stderr: ${app.stderr().slice(-400).replace(/\n/g, " | ")})`;
  } else if (result.stderr) {
    extra = ` (stderr: ${result.stderr.replace(/\n/g, " | ")})`;
  }
  console.log(`${variant.name}: ${result.outcome}${result.ms ? ` after ${result.ms} ms` : ""}${extra}`);
  await app.stop();
}
rmSync(scratch, { recursive: true, force: true });
console.log(`${index} damaged starts, ${stuck} stalled`);
if (stuck) process.exitCode = 1;
