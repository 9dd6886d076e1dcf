// Starts the program many times in a row, each on a new profile, and checks that every start
// shows its window. A start that hangs (a deadlock while the toolkit and the web context are
// set up) shows none. ELUVORA_START_ROUNDS sets the count (a few hundred by hand).
import { spawn, execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import assert from "node:assert/strict";
import { binary, display } from "./harness.mjs";

const ROUNDS = Number(process.env.ELUVORA_START_ROUNDS ?? 20);
// Far beyond a normal start (about a second); only a start that hangs reaches it.
const HANG_MS = 30000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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

async function startOnce(screen, round) {
  const home = mkdtempSync(join(tmpdir(), "eluvora-start-"));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    DISPLAY: screen,
    NO_AT_BRIDGE: "1",
  };
  delete env.WAYLAND_DISPLAY;
  const program = spawn(binary, [], { env, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  program.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => program.on("exit", (code, signal) => resolve({ code, signal })));
  let ended = null;
  exited.then((end) => (ended = end));
  const started = Date.now();
  let shown = false;
  while (!ended && Date.now() - started < HANG_MS) {
    if (/"(Starting )?Eluvora"/.test(await windowNames(screen))) {
      shown = true;
      break;
    }
    await sleep(50);
  }
  const took = Date.now() - started;
  if (!ended) program.kill("SIGKILL");
  await exited;
  rmSync(home, { recursive: true, force: true });
  return { round, shown, took, ended, stderr };
}

test(`${ROUNDS} starts in a row each show a window`, { timeout: ROUNDS * (HANG_MS + 5000) }, async () => {
  const screen = await display();
  const failures = [];
  const times = [];
  for (let round = 1; round <= ROUNDS; round += 1) {
    const result = await startOnce(screen, round);
    if (result.shown) times.push(result.took);
    else failures.push(result);
  }
  times.sort((a, b) => a - b);
  console.log(`starts: ${ROUNDS}, windows shown: ${times.length}, median ms to window: ${times[Math.floor(times.length / 2)]}`);
  assert.deepEqual(
    failures.map(({ round, ended, stderr }) => ({ round, ended, stderr: stderr.slice(-500) })),
    [],
  );
});
