import { startApp } from "./harness.mjs";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const app = await startApp({ env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" } });
try {
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "main" });
  await app.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, startPage: "Bible" })); location.hash = "#/audio"; location.reload();`).catch(() => {});
  await sleep(4000);
  await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-audio-page]')"), { timeout: 30000, message: "audio page" });
  await app.screenshot("media26-audio-saved");
  await app.click("main", { xpath: "//button[normalize-space()='Browse audio' and @role='tab']" });
  await app.screenshot("media26-audio-browse");
  await app.click("main", "a[href='#/videos']");
  await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-videos-page]')"), { timeout: 30000, message: "videos page" });
  await app.screenshot("media26-videos");
} finally {
  await app.stop();
}
