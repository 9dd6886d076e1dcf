// The Settings dialog in the real window: at the window's own size a notification leaves the
// dialog's "Done" free to press, the reading section's controls act on the reader, the licences
// page the program carries opens inside it, and screenshots at 800×600 and 1280×900 in English
// and Amharic.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";


const settingsOpen = (app) => app.run("main", "return !!document.querySelector('[data-settings]')");
const size = (app, width, height) => app.webdriver("POST", "/window/rect", { width, height });
const inSettings = (text) => ({ xpath: `//*[@data-settings]//button[normalize-space()='${text}']` });
const pageShown = (app) => app.run("main", "return document.querySelector('[data-page]')?.dataset.page ?? null");

async function openSettings(app, label = "Settings") {
  await app.click("main", { xpath: `//button[normalize-space()='${label}']` });
  await app.waitFor(() => settingsOpen(app), { message: "the settings dialog" });
}

describe("the settings dialog in the window", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitForMain();
    await app.waitFor(async () => (await pageShown(app)) === "Home", { timeout: 30000, message: "the Home page" });
  });
  after(async () => app && (await app.stop()));

  test("at 800×600 a backup's notification leaves Done free to press", async () => {
    const rect = await app.webdriver("GET", "/window/rect");
    assert.deepEqual([rect.width, rect.height], [800, 600]);
    await openSettings(app);
    await app.click("main", inSettings("Privacy & data"));
    await app.click("main", inSettings("Back up study"));
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-sonner-toast]')"), { timeout: 20000, message: "the saved notification" });
    // Pressed while the notification (shown for 5 seconds) is still there.
    await app.screenshot("settings-toast-800", { settle: 200 });
    assert.ok(await app.run("main", "return !!document.querySelector('[data-sonner-toast]')"), "the notification is still shown");
    await app.click("main", inSettings("Done"), { timeout: 2000 });
    await app.waitFor(async () => !(await settingsOpen(app)), { message: "the dialog closed" });
  });

  test("the reading section's cards, size buttons and spacing choices act on the reader's text", async () => {
    await openSettings(app);
    await app.click("main", inSettings("Reading"));
    await app.click("main", { xpath: "//*[@data-setting-row='Amharic font']//button[normalize-space()='ቃልAbyssinica SIL']" });
    await app.click("main", "[data-setting-row='Text size'] button[aria-label='Increase font size']");
    await app.click("main", { xpath: "//*[@data-setting-row='Line spacing']//button[normalize-space()='2.1×']" });
    const style = () =>
      app.run(
        "main",
        `const root = getComputedStyle(document.documentElement);
         return [root.getPropertyValue('--reading-amharic-font-family'), root.getPropertyValue('--reading-font-size'), root.getPropertyValue('--reading-line-height')].map((v) => v.trim());`,
      );
    await app.waitFor(async () => JSON.stringify(await style()) === JSON.stringify(['"Abyssinica SIL", serif', "21px", "2.1"]), { message: "the reading properties" });
    // The card draws its sample in the bundled face, not a fallback.
    const loaded = await app.runAsync("main", "const done = arguments[0]; document.fonts.load('24px \"Abyssinica SIL\"', 'ቃል').then((faces) => done(faces.length), () => done(0));");
    assert.ok(loaded > 0, "Abyssinica SIL is a font face of the page");
    await app.screenshot("settings-reading-800");
    await app.click("main", inSettings("Done"));
    await app.waitFor(async () => !(await settingsOpen(app)), { message: "the dialog closed" });
  });

  test("the licences page opens inside the window", async () => {
    await openSettings(app);
    await app.click("main", inSettings("Help & feedback"));
    await app.click("main", inSettings("View licences"));
    await app.waitFor(
      () => app.run("main", "const doc = document.querySelector('[data-licences] iframe')?.contentDocument; return !!doc && doc.body.textContent.includes('fonts-sil-abyssinica');"),
      { timeout: 15000, message: "the licence index in its frame" },
    );
    await app.screenshot("settings-licences-800");
    await app.click("main", "[data-licences] button[aria-label='Close licences']");
    await app.click("main", inSettings("Done"));
    await app.waitFor(async () => !(await settingsOpen(app)), { message: "the dialog closed" });
  });

  test("screenshots at 800×600 and 1280×900 in English and Amharic", async () => {
    for (const [language, settings, done] of [
      ["en", "Settings", "Done"],
      ["am", "ቅንብሮች", "ተከናውኗል"],
    ]) {
      if (language === "am") {
        await openSettings(app);
        await app.click("main", inSettings("Language & region"));
        await app.run(
          "main",
          `const select = document.querySelector("[data-setting-row='Interface language'] select");
           Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, "am");
           select.dispatchEvent(new Event("change", { bubbles: true }));`,
        );
        await app.waitFor(async () => (await app.run("main", "return document.documentElement.lang")) === "am", { message: "the Amharic interface" });
        await app.click("main", inSettings(done));
        await app.waitFor(async () => !(await settingsOpen(app)), { message: "the dialog closed" });
      }
      for (const [width, height] of [
        [800, 600],
        [1280, 900],
      ]) {
        await size(app, width, height);
        await openSettings(app, settings);
        for (const [category, name] of [
          ["Appearance", "appearance"],
          ["Reading", "reading"],
          ["Home screen", "home"],
          ["Help & feedback", "help"],
        ]) {
          await app.click("main", `[data-settings] nav button[data-category='${category}']`);
          await app.screenshot(`settings-${name}-${language}-${width}`);
        }
        await app.click("main", inSettings(done));
        await app.waitFor(async () => !(await settingsOpen(app)), { message: "the dialog closed" });
      }
      await size(app, 800, 600);
    }
  });
});
