// "Study mode" shows its state on the control itself: pressed, it looks unlike the same button
// unpressed under the pointer (its hover look), and its text stays readable on it.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";

const control = "[data-page-screen=Bible] [data-study-mode]";

// The relative luminance of a CSS rgb()/rgba() colour over white, and the contrast of two.
const look = (app) =>
  app.run(
    "main",
    `const button = document.querySelector(${JSON.stringify(control)});
     const style = getComputedStyle(button);
     return { pressed: button.getAttribute("aria-pressed"), background: style.backgroundColor, color: style.color };`,
  );
function luminance(css) {
  const [r, g, b, a = 1] = css.match(/[\d.]+/g).map(Number);
  const over = (c) => (c * a + 255 * (1 - a)) / 255;
  const linear = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(over(r)) + 0.7152 * linear(over(g)) + 0.0722 * linear(over(b));
}
const contrast = (a, b) => {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
};

describe("the Study mode control", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    await app.click("main", "a[href='#/bible']");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-page-screen=Bible] [data-chapter-text] [data-verse]')"), {
      timeout: 30000,
      message: "a chapter",
    });
  });
  after(async () => app && (await app.stop()));

  test("pressed, it looks pressed while the pointer is still on it", async () => {
    const box = await app.run("main", `const r = document.querySelector(${JSON.stringify(control)}).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
    await app.movePointer("main", Math.round(box.x), Math.round(box.y));
    const hovered = await look(app);
    assert.equal(hovered.pressed, "false");
    await app.click("main", control);
    await app.waitFor(async () => (await look(app)).pressed === "true", { message: "Study mode on" });
    const pressed = await look(app);
    const apart = contrast(pressed.background, hovered.background);
    assert.ok(apart >= 1.5, `pressed ${pressed.background} against unpressed under the pointer ${hovered.background}: ${apart.toFixed(2)}:1`);
    const readable = contrast(pressed.color, pressed.background);
    assert.ok(readable >= 4.5, `its text ${pressed.color} on ${pressed.background}: ${readable.toFixed(2)}:1`);
    await app.screenshot("study-mode-pressed");
    await app.click("main", control);
    await app.waitFor(async () => (await look(app)).pressed === "false", { message: "Study mode off" });
  });
});
