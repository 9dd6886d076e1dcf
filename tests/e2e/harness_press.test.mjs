// The harness's press as the driver judges it, with the first button and with the second (a right
// click): a control the driver would refuse is refused by the harness first, with what lies under
// its centre; and a pointer moved to a place the driver's actions last left it really gets there
// after a press elsewhere.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";


// Fixed controls over the page, each pressed by the harness: `refused` is the harness's reason, or
// null when the press lands.
const fixtures = [
  {
    name: "a control whose pointer events are off, over a label whose are on",
    html: `<button data-fixture style="pointer-events:none"><span style="pointer-events:auto">Press</span></button>`,
    refused: /: not hit \(under its centre: span\)$/,
  },
  {
    name: "a control under a panel",
    html: `<button data-fixture>Press</button><div style="position:fixed;left:0;top:0;width:300px;height:300px" data-panel></div>`,
    refused: /: covered \(under its centre: div\[data-panel\]\)$/,
  },
  { name: "a free control", html: `<button data-fixture>Press</button>`, refused: null },
];

describe("the harness presses as the driver would", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
  });
  after(async () => app && (await app.stop()));

  const show = (html) =>
    app.run(
      "main",
      `document.querySelector("[data-fixtures]")?.remove();
       const box = document.createElement("div");
       box.dataset.fixtures = "";
       box.style.cssText = "position:fixed;inset:0;z-index:2147483647";
       box.innerHTML = arguments[0];
       document.body.append(box);
       for (const button of box.querySelectorAll("button")) {
         button.style.cssText += ";position:fixed;left:100px;top:100px;width:120px;height:40px";
         const pressed = (event) => {
           event.preventDefault();
           box.dataset.pressed = (event.type === "contextmenu" ? "right:" : "") + (button.dataset.fixture === undefined ? "other" : "fixture");
         };
         button.addEventListener("click", pressed);
         button.addEventListener("contextmenu", pressed);
       }`,
      html,
    );

  // Each fixture pressed as a click and as a right click (the context menu's press).
  for (const { name, html, refused } of fixtures) {
    for (const [press, mark] of [["click", "fixture"], ["contextClick", "right:fixture"]]) {
      test(`${name}: ${press}`, async () => {
        await show(html);
        const pressed = app[press]("main", "[data-fixture]", { timeout: 1500 });
        if (refused) await assert.rejects(pressed, press === "click" ? refused : new RegExp(`could not right-click .*${refused.source}`));
        else await pressed;
        assert.equal(await app.run("main", "return document.querySelector('[data-fixtures]').dataset.pressed ?? null"), refused ? null : mark);
      });
    }
  }

  test("a pointer moved back where the last actions left it arrives after a press elsewhere", async () => {
    await show(`<button data-fixture>Press</button>`);
    await app.movePointer("main", 400, 300);
    await app.click("main", "[data-fixture]");
    // Fails inside when the page never sees the pointer come back.
    await app.movePointer("main", 400, 300);
  });
});
