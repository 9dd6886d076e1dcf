// The main window is drawn without the system's frame; its border still resizes it as a frame's
// would. Real pointer drags (XTest, through eluvora-x-pointer beside the program) on its edges and
// corners change its size, and a press just inside the border stays the page's.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";

import { binary, startApp } from "./harness.mjs";

const pointer = process.env.ELUVORA_X_POINTER ?? join(dirname(binary), "eluvora-x-pointer");

describe("the main window's resize edges", () => {
  let app;
  const rect = async () => {
    await app.use("main");
    const { x, y, width, height } = await app.webdriver("GET", "/window/rect");
    return { x, y, width, height };
  };
  const place = async (want) => {
    await app.use("main");
    await app.webdriver("POST", "/window/rect", want);
    await app.waitFor(async () => JSON.stringify(await rect()) === JSON.stringify(want), { message: `the window at ${JSON.stringify(want)}` });
  };
  const drag = (from, to) => execFileSync(pointer, ["drag", ...from, ...to].map(String), { env: { ...process.env, DISPLAY: app.display } });

  before(async () => {
    app = await startApp();
    await app.waitForMain();
  });
  after(async () => app && (await app.stop()));

  const start = { x: 200, y: 100, width: 800, height: 600 };
  const cases = [
    // name, the press (from the window's corner), the drag, the rect expected after it
    ["the right edge", [799, 300], [120, 40], { ...start, width: 920 }],
    ["the bottom edge", [400, 599], [-30, 80], { ...start, height: 680 }],
    ["the bottom-right corner", [798, 598], [100, 60], { ...start, width: 900, height: 660 }],
    ["the left edge", [0, 300], [-100, 0], { ...start, x: 100, width: 900 }],
    ["the top-left corner", [1, 1], [-50, -40], { x: 150, y: 60, width: 850, height: 640 }],
  ];
  for (const [name, [px, py], [dx, dy], want] of cases) {
    test(`dragging ${name} resizes the window`, async () => {
      await place(start);
      drag([start.x + px, start.y + py], [start.x + px + dx, start.y + py + dy]);
      await app.waitFor(async () => JSON.stringify(await rect()) === JSON.stringify(want), { message: `the window at ${JSON.stringify(want)} (now ${JSON.stringify(await rect())})` });
    });
  }

  test("a drag just inside the border leaves the window as it is", async () => {
    await place(start);
    await app.run("main", "window.pointerDowns = 0; addEventListener('pointerdown', () => (window.pointerDowns += 1), true)");
    drag([start.x + 780, start.y + 300], [start.x + 900, start.y + 340]);
    await app.waitFor(() => app.run("main", "return window.pointerDowns === 1"), { message: "the page saw the press" });
    assert.deepEqual(await rect(), start);
  });
});
