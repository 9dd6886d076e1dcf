// Starts the program many times and checks that every start shows its main window, which only
// the main page's end of start-up shows (the loop presses nothing on the splash). A start that
// hangs (a deadlock between threads while the toolkit and the web context are set up) shows no
// window: its threads' stacks are taken with gdb, where it is installed, before it is killed,
// and kept in the artifacts folder for the failure. A start whose main page never finishes
// start-up shows the splash only; its standard error and its processes are kept.
//
// Such a race shows in one start of a few hundred on a busy machine, so the starts run in lanes
// at once, each lane on an X screen of its own, as many starts in a given time as the machine
// allows. ELUVORA_START_ROUNDS sets the number of starts (the default is cheap enough for every
// test run; a few hundred or more by hand), ELUVORA_START_LANES the number of lanes,
// ELUVORA_START_ARGS the program's arguments (say "--automation", as the harness starts it),
// ELUVORA_START_EMPTY_EVERY how often a lane starts on an empty profile (1, the default: every
// start; 5: every fifth, the others on the profile the lane's last starts made).
//
// The second test makes the race of the type system (a thread that registers types beside the
// main thread's class set-up) likely in every start, so one short loop finds it: the program
// runs with eluvora-start-race.so preloaded (tests/e2e/start_race.c, built beside the program),
// which holds every thread but the main one (a second by default) before it adds an interface
// to a type. ELUVORA_START_RACE_ROUNDS sets its number of starts, ELUVORA_START_RACE_MS the hold
// in milliseconds, ELUVORA_START_RACE_LIB the library's path.
//
// The third test makes a race of the web engine likely in every start: the network process ends
// a web process whose page asks about cookies for a site before the network process has read
// that the process may (which the first navigation of that site in the process tells it). The
// same library, with ELUVORA_START_NET_MS (500 here), holds the network process's reads of the
// application's messages. ELUVORA_START_NET_ROUNDS sets its number of starts.
import { spawn, execFile, execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { test } from "node:test";
import assert from "node:assert/strict";
import { artifactsDir, binary, display, freePort, newDisplay } from "./harness.mjs";

const ROUNDS = Number(process.env.ELUVORA_START_ROUNDS ?? 24);
const RACE_ROUNDS = Number(process.env.ELUVORA_START_RACE_ROUNDS ?? 6);
const NET_ROUNDS = Number(process.env.ELUVORA_START_NET_ROUNDS ?? 6);
const LANES = Math.max(1, Math.min(Math.max(ROUNDS, RACE_ROUNDS, NET_ROUNDS), Number(process.env.ELUVORA_START_LANES ?? 3)));
const ARGS = (process.env.ELUVORA_START_ARGS ?? "").split(/\s+/).filter(Boolean);
const EMPTY_EVERY = Math.max(1, Number(process.env.ELUVORA_START_EMPTY_EVERY ?? 1));
const raceLibrary = process.env.ELUVORA_START_RACE_LIB ?? join(dirname(binary), "eluvora-start-race.so");
// Far beyond a normal start (about a second, a few under load); only a start that hangs reaches it.
const HANG_MS = 30000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A screen's session bus is started by dbus-launch for the first program that asks for it, and
// lives on with that program's environment: the accessibility bus it starts keeps its socket in
// that program's profile folder, which then cannot be removed. The loop starts each screen's bus
// itself, with a home of its own, before the first start; every start then finds it running, as
// all but the first start of a session do.
function startScreenBus(screen, home) {
  const machineId = ["/etc/machine-id", "/var/lib/dbus/machine-id"]
    .map((file) => {
      try {
        return readFileSync(file, "utf8").trim();
      } catch {
        return "";
      }
    })
    .find(Boolean);
  execFileSync("dbus-launch", [`--autolaunch=${machineId}`, "--binary-syntax", "--close-stderr"], {
    env: { ...process.env, DISPLAY: screen, HOME: home, XDG_CACHE_HOME: join(home, ".cache"), XDG_CONFIG_HOME: join(home, ".config") },
    stdio: "ignore",
  });
}

// The window tree of the screen (xwininfo, from x11-utils). A missing tool is an error at once,
// not twenty rounds that each wait out the hang limit.
function windowNames(screen) {
  return new Promise((resolve, reject) => {
    execFile("xwininfo", ["-display", screen, "-root", "-tree"], (error, stdout) => {
      if (error?.code === "ENOENT") reject(new Error("xwininfo is not installed (Debian's x11-utils)"));
      else resolve(error ? "" : stdout);
    });
  });
}

// A line of the tree whose window name (its title) is the splash's or the main window's. The
// toolkit's own leader window, made as it opens the display and before the web context, has the
// program's class "Eluvora" in the same line but no such title: `0x… "eluvora": ("eluvora" "Eluvora")`.
const shownTitle = /^\s*0x[0-9a-f]+ "(Starting )?Eluvora":/m;
const mainTitle = /^\s*(0x[0-9a-f]+) "Eluvora":/gm;

// Whether one of the windows of the tree titled as the main window is mapped (the main window
// is made hidden and shown at the end of start-up).
async function mainWindowShown(screen, tree) {
  for (const [, id] of tree.matchAll(mainTitle)) {
    const state = await new Promise((resolve) =>
      execFile("xwininfo", ["-display", screen, "-id", id], (error, stdout) => resolve(error ? "" : stdout)),
    );
    if (/Map State: IsViewable/.test(state)) return true;
  }
  return false;
}

// The program's processes (its web engine's among them), by their command names.
function processesOf(pid) {
  return new Promise((resolve) =>
    execFile("pgrep", ["-a", "-g", String(pid)], (error, stdout) => resolve(error ? "" : stdout.trim())),
  );
}

// Every thread's stack of a live process, or why there are none.
function threadStacks(pid) {
  return new Promise((resolve) => {
    execFile(
      "gdb",
      ["-batch", "-nx", "-p", String(pid), "-ex", "set pagination off", "-ex", "thread apply all bt"],
      { timeout: 60000, maxBuffer: 16 * 1024 * 1024 },
      (error, stdout, stderr) => {
        if (error?.code === "ENOENT") resolve("(no stacks: gdb is not installed)");
        else if (error || !/^Thread /m.test(stdout)) resolve(`${stdout}\n(no stacks from gdb: ${error?.message ?? ""} ${stderr.slice(-500)})`);
        else resolve(stdout);
      },
    );
  });
}

// The innermost frames that name a function, of each thread: enough to tell a deadlock in the
// failure's message; the whole text is in the artifact.
function keyFrames(stacks) {
  return stacks
    .split(/\n(?=Thread \d)/)
    .filter((thread) => thread.startsWith("Thread "))
    .map((thread) =>
      [...thread.matchAll(/^#\d+\s+(?:0x[0-9a-f]+ in )?([A-Za-z_][\w:~]*)/gm)]
        .map((frame) => frame[1])
        .slice(0, 8)
        .join(" < "),
    );
}

async function startOnce(screen, round, extraEnv, name, home) {
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    DISPLAY: screen,
    NO_AT_BRIDGE: "1",
    // As in every end-to-end start (harness.mjs): the web context then starts its inspector
    // server while its class is initialised, which makes the socket and task types there.
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${await freePort()}`,
    ...extraEnv,
  };
  delete env.WAYLAND_DISPLAY;
  // The screen's own bus (see startScreenBus), not one the environment names.
  delete env.DBUS_SESSION_BUS_ADDRESS;
  // A process group of its own, so that its web processes end with it.
  const program = spawn(binary, ARGS, { env, stdio: ["ignore", "ignore", "pipe"], detached: true });
  let stderr = "";
  program.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => program.on("exit", (code, signal) => resolve({ code, signal })));
  let ended = null;
  exited.then((end) => (ended = end));
  const started = Date.now();
  let anyWindow = false;
  let shown = false;
  let tree = "";
  while (!ended && Date.now() - started < HANG_MS) {
    tree = await windowNames(screen);
    anyWindow ||= shownTitle.test(tree);
    if (anyWindow && (await mainWindowShown(screen, tree))) {
      shown = true;
      break;
    }
    await sleep(50);
  }
  const took = Date.now() - started;
  // Neither a window nor an end of its own within the limit: the start hangs.
  const hung = !anyWindow && !ended;
  // A splash (or a blank window) and no main window, the program still running.
  const splashOnly = anyWindow && !shown && !ended;
  const endedByItself = shown ? null : ended;
  let stacks = null;
  let processes = null;
  if (!shown && !ended) {
    processes = await processesOf(program.pid);
    mkdirSync(artifactsDir, { recursive: true });
    if (hung) {
      stacks = await threadStacks(program.pid);
      writeFileSync(join(artifactsDir, `${name}-hang-${round}.txt`), stacks);
    } else {
      writeFileSync(join(artifactsDir, `${name}-stuck-${round}.txt`), `${processes}\n\n${tree}\n\n${stderr}`);
    }
  }
  if (!ended) {
    try {
      process.kill(-program.pid, "SIGKILL");
    } catch {
      program.kill("SIGKILL");
    }
  }
  await exited;
  return { round, shown, took, hung, splashOnly, ended: endedByItself, stderr, stacks, processes };
}

// The screens, each with its session bus, made once for both tests. The first lane shares the
// screen of the other tests in this process; every other lane has one of its own, so that no
// start finds another's window.
let screensMade;
function screens() {
  screensMade ??= (async () => {
    const made = [await display(), ...(await Promise.all(Array.from({ length: LANES - 1 }, () => newDisplay())))];
    // The buses' homes stay until the screens end with this process.
    const busHome = mkdtempSync(join(tmpdir(), "eluvora-start-bus-"));
    process.on("exit", () => rmSync(busHome, { recursive: true, force: true }));
    for (const screen of made) startScreenBus(screen, busHome);
    return made;
  })();
  return screensMade;
}

// Starts the program `rounds` times in the lanes, with `extraEnv` added to each start's
// environment, and fails with every start that did not show its main window. Each lane keeps
// its profile between starts and empties it every EMPTY_EVERY starts.
async function startLoop(name, rounds, extraEnv) {
  const lanes = (await screens()).slice(0, Math.min(LANES, rounds));
  const failures = [];
  const times = [];
  let next = 1;
  let empty = 0;
  // The web processes, killed with the program, can still be ending for a moment after it has.
  const remove = (home) => rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  await Promise.all(
    lanes.map(async (screen) => {
      let home = null;
      for (let count = 0; next <= rounds; count++) {
        if (count % EMPTY_EVERY === 0) {
          if (home) remove(home);
          home = mkdtempSync(join(tmpdir(), "eluvora-start-"));
          empty++;
        }
        const result = await startOnce(screen, next++, extraEnv, name, home);
        if (result.shown) times.push(result.took);
        else failures.push(result);
        // A long run by hand says how far it is.
        const done = times.length + failures.length;
        if (rounds >= 200 && done % 100 === 0) console.log(`${name}: ${done} of ${rounds} starts, ${failures.length} without the main window`);
      }
      if (home) remove(home);
    }),
  );
  times.sort((a, b) => a - b);
  console.log(
    `${name}: starts: ${rounds} in ${lanes.length} lanes (${empty} on an empty profile${ARGS.length ? `, arguments ${ARGS.join(" ")}` : ""}), main windows shown: ${times.length}, hung: ${failures.filter((f) => f.hung).length}, splash only: ${failures.filter((f) => f.splashOnly).length}, ms to main window: median ${times[Math.floor(times.length / 2)]}, slowest ${times.at(-1)}`,
  );
  assert.deepEqual(
    failures.map(({ round, hung, splashOnly, ended, stderr, stacks, processes }) => ({
      round,
      hung,
      splashOnly,
      ended,
      stderr: stderr.slice(-500),
      threads: stacks === null ? null : keyFrames(stacks),
      processes,
    })),
    [],
  );
}

const loopTimeout = (rounds) => Math.max(1, Math.ceil(rounds / LANES)) * (HANG_MS + 70000);

test(`${ROUNDS} starts, ${LANES} at once, each show the main window`, { timeout: loopTimeout(ROUNDS) }, () =>
  startLoop("start_loop", ROUNDS, {}),
);

// A thread that registers types while the main thread initialises classes can deadlock with it
// (GLib's g_type_add_interface_static waits for the class-init lock that g_type_class_ref holds
// while the class's init waits for the type's registration to end): the web context's class
// set-up makes the task and socket types for its inspector server, which a session bus
// connection on another thread makes too. With every other thread held before it adds an
// interface, a start where such a thread runs beside the toolkit's and the web context's set-up
// hangs in most starts instead of a few in a thousand.
test(`${RACE_ROUNDS} starts with other threads' type registrations held each show the main window`, { timeout: loopTimeout(RACE_ROUNDS) }, () => {
  assert.ok(RACE_ROUNDS === 0 || existsSync(raceLibrary), `${raceLibrary} is not built (the eluvora-start-race target)`);
  return startLoop("start_race", RACE_ROUNDS, { LD_PRELOAD: raceLibrary });
});

// The splash's page runs in the main page's web process. When the splash's page commits before
// the network process has read that this process may ask about cookies for the application's
// site (the main page's navigation tells it, and the splash's, of the same site in the same
// process, does not wait for it), the network process ends the web process as a compromised
// one; the engine then loads the visible splash again in a new process, but not the hidden main
// window, whose first load is lost: the splash waits for ever. With the network process's reads
// of the application's messages held, that order comes in most starts of a program where the
// two loads do not wait for each other.
test(`${NET_ROUNDS} starts with the network process's reads of the application's messages held each show the main window`, { timeout: loopTimeout(NET_ROUNDS) }, () => {
  assert.ok(NET_ROUNDS === 0 || existsSync(raceLibrary), `${raceLibrary} is not built (the eluvora-start-race target)`);
  return startLoop("start_net", NET_ROUNDS, { LD_PRELOAD: raceLibrary, ELUVORA_START_RACE_MS: "0", ELUVORA_START_NET_MS: "500" });
});

