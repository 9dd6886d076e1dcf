// The main window opens where the user left it: the size and position kept from the last run,
// and what the user changes is kept for the next.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";

const stateFile = (app) => join(app.dataDir, "window-state.json");
const stored = (app) => {
  try {
    return JSON.parse(readFileSync(stateFile(app), "utf8"));
  } catch {
    return null;
  }
};

describe("the main window's placement", () => {
  let app;
  before(async () => {
    app = await startApp({
      setupHome: ({ dataDir }) => {
        mkdirSync(dataDir, { recursive: true });
        writeFileSync(join(dataDir, "window-state.json"), JSON.stringify({ width: 1000, height: 700, x: 30, y: 20, maximized: false }));
      },
    });
    await app.waitForMain();
  });
  after(async () => app && (await app.stop()));

  test("opens at the size and position of the last run", async () => {
    await app.use("main");
    const rect = await app.webdriver("GET", "/window/rect");
    assert.deepEqual([rect.width, rect.height, rect.x, rect.y], [1000, 700, 30, 20]);
  });

  test("keeps a new size and position for the next run", async () => {
    await app.use("main");
    await app.webdriver("POST", "/window/rect", { x: 60, y: 50, width: 1100, height: 760 });
    await app.waitFor(async () => stored(app)?.width === 1100, { timeout: 10000, message: "the new size saved" });
    assert.deepEqual(stored(app), { width: 1100, height: 760, x: 60, y: 50, maximized: false });
    await app.screenshot("window-placement");
  });
});
