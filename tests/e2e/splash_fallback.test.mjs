// "Open app" on the splash while the main window's page never reported (its first load lost, or
// a page that does not start): the main page is loaded again and shown, and until it reports the
// window has the system's frame, so that a person can close it whatever the page shows. The host's
// test pages stand in for the interface here: the main one never reports by itself, and the
// splash one calls the command the splash's "Open app" calls.
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { test } from "node:test";

import { binary, display, startApp } from "./harness.mjs";

const xPointer = process.env.ELUVORA_X_POINTER ?? join(dirname(binary), "eluvora-x-pointer");

const run = (command, args, screen) =>
  new Promise((resolve) => execFile(command, args, { env: { ...process.env, DISPLAY: screen } }, (error, stdout) => resolve(error ? "" : stdout)));

// The X id of the mapped window titled as the main window.
async function mainWindowId(screen) {
  const tree = await run("xwininfo", ["-root", "-tree"], screen);
  for (const [, id] of tree.matchAll(/^\s*(0x[0-9a-f]+) "Eluvora":/gm)) {
    if (/Map State: IsViewable/.test(await run("xwininfo", ["-id", id], screen))) return id;
  }
  return null;
}

// Whether the window asks the window manager for its frame: GTK writes _MOTIF_WM_HINTS (flags,
// functions, decorations, …) with decorations 0 for a window without one, and none for a window
// with the usual frame.
async function framed(screen, id) {
  const hints = await run("xprop", ["-id", id, "_MOTIF_WM_HINTS"], screen);
  if (/_MOTIF_WM_HINTS:\s+not found/.test(hints)) return true;
  const fields = hints.split("=")[1]?.split(",").map((field) => Number(field.trim()));
  assert.ok(fields?.length >= 3 && (fields[0] & 2) !== 0, `the window's decoration hints: ${hints}`);
  return fields[2] !== 0;
}

test("Open app loads a main page that never reported again, in a window that can be closed", async () => {
  const app = await startApp({ testPages: true, compositing: true });
  try {
    const screen = await display();
    await app.run("main", "window.__firstLoad = true; return true");
    assert.deepEqual(await app.invoke("main", "get_startup_state"), { ok: true, value: { stage: "starting", preview: false, complete: false } });
    assert.equal(await mainWindowId(screen), null, "main is hidden until start-up ends");

    assert.deepEqual(await app.invoke("splash", "open_app_from_splash"), { ok: true, value: null });
    await app.waitFor(async () => (await app.labels()).join() === "main", { message: "the splash to close" });
    const id = await app.waitFor(() => mainWindowId(screen), { message: "the main window to be shown" });
    await app.waitFor(async () => (await app.run("main", "return document.readyState")) === "complete", { message: "main's page" });
    assert.equal(await app.run("main", "return window.__firstLoad === undefined && window.eluvora.label"), "main", "main's page was loaded again");
    assert.equal(await framed(screen, id), true, "the main window has the system's frame while its page has not reported");

    // The page reports: it draws its own title bar, and the frame goes.
    assert.deepEqual(await app.invoke("main", "set_startup_stage", { stage: "library" }), { ok: true, value: null });
    await app.waitFor(async () => !(await framed(screen, id)), { message: "the frame to go" });

    // A window manager's close button: the page keeps no close request, so the window goes and
    // the program ends with it.
    execFileSync(xPointer, ["close", id], { env: { ...process.env, DISPLAY: screen } });
    const { code } = await app.exited;
    assert.equal(code, 0);
  } finally {
    await app.stop();
  }
});
