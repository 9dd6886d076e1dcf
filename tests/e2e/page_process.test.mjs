// When the page's web process ends under the window (a crash of the engine), the program keeps
// running, says so on standard error and loads its page again, whose bridge answers as before.
// The driver's session ends with that process: a wait of these tests then fails at once, saying
// so, rather than at its time limit.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";


/** The web processes the program started (its children of that name). */
function webProcesses(pid) {
  const rows = execFileSync("ps", ["-o", "pid=,comm=", "--ppid", String(pid)]).toString().trim().split("\n");
  return rows.map((row) => row.trim().split(/\s+/)).filter(([, name]) => name?.startsWith("WebKitWebProces")).map(([child]) => Number(child));
}

describe("the page's web process ends under the window", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
  });
  after(async () => {
    if (app) await app.stop();
  });

  test("the program loads its page again, and a wait on the ended session fails at once", async () => {
    await app.waitFor(async () => (await app.invoke("main", "get_library")).ok, { timeout: 30000, message: "the library" });
    const processes = webProcesses(app.pid);
    assert.equal(processes.length, 1, "the windows share one web process");
    process.kill(processes[0], "SIGKILL");

    await assert.rejects(
      app.waitFor(() => app.run("main", "return false"), { timeout: 120000, message: "a condition that never holds" }),
      /the session ended while waiting for a condition that never holds/,
    );
    await app.waitFor(() => app.stderr().includes("eluvora: the page's web process crashed; loading the page again\n"), { message: "the program's word on it" });

    await app.reconnect();
    await app.waitFor(async () => (await app.labels()).includes("main"), { timeout: 30000, message: "the main window's page again" });
    const library = await app.invoke("main", "get_library");
    assert.equal(library.ok, true, library.error);
    await app.waitFor(async () => (await app.run("main", "return document.body.innerText")).includes("Home"), { timeout: 30000, message: "the interface drawn again" });
    assert.notDeepEqual(webProcesses(app.pid), processes, "a new web process holds the page");
  });
});
