// Profiles and thread stacks for the benchmarks that start the real program again and again.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { artifactsDir, copyHome, startApp } from "../tests/e2e/harness.mjs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export async function onlyMain(app, timeout = 90000) {
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout, message: "only main left" });
}

/** Once the first start has installed the built-in Bibles: reads the given psalms of the KJV in
 * turn (the last is the reading position, the others history) and makes the Bible the start
 * page, then leaves the page time to store it. */
// Reloads the main window on Home and waits until Home's highlights card shows, which it does
// once the store has its answer: a fresh page, as after a start.
export async function reloadOnHome(app) {
  await app.run("main", "location.hash = '#/home'; location.reload()");
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 30000 });
  await app.waitFor(() => app.run("main", "return !!document.querySelector('[role=region][aria-labelledby=home-highlights-title]')"), { timeout: 120000, message: "the highlights loaded" });
  await new Promise((resolve) => setTimeout(resolve, 500));
}

export async function keepReading(app, psalms) {
  await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 0, { timeout: 60000, message: "the library" });
  const kjv = (await app.invoke("main", "get_library")).value.translations.find((translation) => translation.abbreviation === "KJV");
  for (const chapter of psalms) {
    await app.invoke("main", "save_reading_position", { position: { translationId: kjv.id, bookCode: "PSA", chapter }, recordHistory: true });
  }
  await app.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ startPage: "Bible" }));`);
  await sleep(2000);
}

/** A profile made by one first start: the built-in Bibles installed, the Bible as the start
 * page and, given `psalm`, the reader at that psalm of the KJV. It is copied only once the
 * program has ended, because a copy taken while the program still writes can be torn (a web
 * view storage cut that way loses the start page). Answers the copy's folder. */
export async function prepareReaderProfile({ env, psalm = null, prefix }) {
  const app = await startApp({ env });
  try {
    await onlyMain(app);
    await keepReading(app, psalm === null ? [] : [psalm]);
    app.run("main", "window.eluvora.window.close()").catch(() => {});
    const ended = await Promise.race([app.exited, sleep(60000).then(() => null)]);
    if (!ended) throw new Error("the program did not end within 60 s of closing its window");
    const saved = mkdtempSync(join(tmpdir(), `eluvora-bench-${prefix}-`));
    copyHome(app.home, saved);
    return saved;
  } finally {
    await app.stop();
  }
}

/** A launcher that notes the program's process id, and a function that writes every thread's
 * stack of that process (gdb) to artifacts/<name>.gdb.txt and answers the file's path. */
export function stackKeeper(prefix) {
  const pidFile = join(mkdtempSync(join(tmpdir(), `eluvora-bench-${prefix}-`)), "pid");
  const launcher = ["sh", "-c", `echo $$ > '${pidFile}'; exec "$0" "$@"`];
  const keepStacks = (name) => {
    mkdirSync(artifactsDir, { recursive: true });
    const pid = readFileSync(pidFile, "utf8").trim();
    let text = `pid ${pid}\n`;
    try {
      text += execFileSync("gdb", ["-batch", "-p", pid, "-ex", "thread apply all bt 40"], { encoding: "utf8", timeout: 120000 });
    } catch (error) {
      text += `${error.stdout ?? ""}\n${error}`;
    }
    const file = join(artifactsDir, `${name}.gdb.txt`);
    writeFileSync(file, text);
    return file;
  };
  return { launcher, keepStacks };
}
