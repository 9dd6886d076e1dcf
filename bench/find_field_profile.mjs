// Where the frame of a change to the focused find field goes, on Psalm 119 in the real program
// (a diagnosis, run by hand, not a test):
//   node bench/find_field_profile.mjs [seconds] [kinds] [perf options…]
// The find bar is opened and, for the given time, the field's text is changed directly in the
// page (no interface code runs) once a frame, in the focused field or with the field not focused
// ("caret": only the focused field's caret moves; "typed": a letter typed into the focused field
// and taken away again in turns, through the editor's own commands as a keystroke is, with the
// input events kept from the interface); `kinds` is a comma-separated list of "focused",
// "unfocused", "caret" and "typed", profiled one after the other in one program. Each change on a fresh frame and timed to the next
// frame painted, as in find_text_change_causes.mjs; meanwhile `perf record` samples the program's
// own process and its web processes (every thread). The report, by library and symbol, is kept
// in artifacts/find-field-profile/; WebKit's own functions have no symbols in the distribution's
// build, so its samples are told apart by library and by the symbols of the libraries it calls.
// Extra arguments go to `perf record` (the default is "-F 499 -g"). BENCH_ENV (JSON) adds to
// the program's environment, for experiments such as {"GTK_A11Y":"none"}, and BENCH_SETUP
// (script) runs in the page before the changes, for experiments on the field such as
// "document.querySelector('[data-find-bar] input').spellcheck = false"; ELUVORA_BINARY selects
// the program. With `-e syscalls:sys_enter_mmap` as the perf options, `perf script` shows the
// size of each frame's update, which tells how much of the window a change repaints.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";

import { artifactsDir, copyHome, startApp } from "../tests/e2e/harness.mjs";
import { onlyMain, prepareReaderProfile } from "./profiles.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const seconds = Number(process.argv[2] ?? 20);
const kinds = (process.argv[3] ?? "focused").split(",");
const perfOptions = process.argv.length > 4 ? process.argv.slice(4) : ["-F", "499", "-g"];
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1", ...JSON.parse(process.env.BENCH_ENV ?? "{}") };
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Runs in the page: changes the field once a frame for the given time; answers each change's
// time to the next frame painted.
const changeInPage = `
  const [milliseconds, kind, finish] = arguments;
  const input = document.querySelector("[data-find-bar] input");
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  if (kind === "unfocused") input.blur(); else input.focus();
  if (kind === "caret" || kind === "typed") setter.call(input, "law");
  const keep = (event) => event.stopImmediatePropagation();
  if (kind === "typed") for (const type of ["beforeinput", "input"]) window.addEventListener(type, keep, true);
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  (async () => {
    const frames = [];
    const end = performance.now() + milliseconds;
    await painted();
    for (let turn = 0; performance.now() < end; turn += 1) {
      const start = performance.now();
      if (kind === "caret") input.setSelectionRange(turn % 2 ? 0 : 3, turn % 2 ? 0 : 3);
      else if (kind === "typed") document.execCommand(turn % 2 ? "delete" : "insertText", false, "s");
      else setter.call(input, turn % 2 ? "law" : "way");
      await painted();
      frames.push(performance.now() - start);
    }
    for (const type of ["beforeinput", "input"]) window.removeEventListener(type, keep, true);
    finish(frames);
  })();`;

const children = (pid) => readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number);
const commandOf = (pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim();

const saved = await prepareReaderProfile({ env, psalm: 119, prefix: "field-profile" });
const pidFolder = mkdtempSync(join(tmpdir(), "eluvora-bench-field-profile-"));
const outDir = join(artifactsDir, "find-field-profile");
mkdirSync(outDir, { recursive: true });
try {
  const pidFile = join(pidFolder, "pid");
  const launcher = ["sh", "-c", `echo $$ > '${pidFile}'; exec "$0" "$@"`];
  const app = await startApp({ env, launcher, setupHome: ({ home }) => copyHome(saved, home) });
  try {
    const pid = Number(readFileSync(pidFile, "utf8"));
    await onlyMain(app);
    await app.waitFor(
      async () => (await app.run("main", "return document.querySelector('[data-chapter-heading]')?.textContent")) === "Psalms 119" && (await app.run("main", "return !!document.querySelector('[data-chapter-text] [data-verse]')")),
      { timeout: 60000, message: "Psalm 119" },
    );
    await app.run("main", `window.dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true }))`);
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-find-bar] input')"), { message: "the find bar" });
    if (process.env.BENCH_SETUP) await app.run("main", process.env.BENCH_SETUP);
    await sleep(1000);
    const web = children(pid).filter((child) => commandOf(child).startsWith("WebKitWebProces"));
    const pids = [pid, ...web];
    for (const kind of kinds) {
      const label = `${kind}${process.env.BENCH_ENV ? "-" + Object.keys(JSON.parse(process.env.BENCH_ENV)).join("+") : ""}`;
      const data = join(outDir, `${label}.perf.data`);
      const perf = spawn("perf", ["record", ...perfOptions, "-o", data, "-p", pids.join(",")], { stdio: ["ignore", "ignore", "pipe"] });
      let perfErr = "";
      perf.stderr.on("data", (chunk) => (perfErr += chunk));
      await sleep(1500);
      const loads = [loadavg()[0]];
      const frames = await app.runAsync("main", changeInPage, seconds * 1000, kind);
      loads.push(loadavg()[0]);
      perf.kill("SIGINT");
      await new Promise((resolve) => perf.on("exit", resolve));
      console.log(`${label}: ${frames.length} changes, frame median ${median(frames).toFixed(1)} ms, load ${loads.map((load) => load.toFixed(1)).join("–")}`);
      const sizes = new Map();
      for (const [, size] of execFileSync("perf", ["script", "-i", data], { maxBuffer: 1 << 28 }).toString().matchAll(/len: (0x[0-9a-f]+)/g)) sizes.set(size, (sizes.get(size) ?? 0) + 1);
      const common = [...sizes].sort((a, b) => b[1] - a[1]).slice(0, 3);
      if (common.length) console.log(`  mappings: ${common.map(([size, count]) => `${count} × ${(Number(size) / 1e6).toFixed(2)} MB`).join(", ")}`);
      console.log(`  processes: ${pids.map((each) => `${each} ${commandOf(each)}`).join(", ")}`);
      const report = (args) => execFileSync("perf", ["report", "-i", data, "--stdio", ...args], { maxBuffer: 1 << 28 }).toString();
      writeFileSync(join(outDir, `${label}.dso.txt`), report(["--no-children", "--sort", "comm,dso"]));
      writeFileSync(join(outDir, `${label}.symbols.txt`), report(["--no-children", "--sort", "comm,dso,sym", "-g", "none"]));
      writeFileSync(join(outDir, `${label}.children.txt`), report(["--children", "--sort", "comm,dso,sym", "-g", "none"]));
      if (perfOptions.some((option) => option === "-g" || option.startsWith("--call-graph"))) writeFileSync(join(outDir, `${label}.callers.txt`), report(["--no-children", "--sort", "comm,dso,sym", "-g", "caller,0.5,callee,function,percent", "--percent-limit", "1"]));
      console.log(`  reports in ${outDir}/${label}.*.txt${perfErr.trim() ? `\n  perf: ${perfErr.trim().split("\n").slice(-2).join(" / ")}` : ""}`);
    }
  } finally {
    await app.stop();
  }
} finally {
  rmSync(saved, { recursive: true, force: true });
  rmSync(pidFolder, { recursive: true, force: true });
}
