// Listening in the real window: the build's audio publisher hosts answer at a loopback address
// (over HTTPS with a test CA, see loopback_host.mjs) serving John 3:1-3 of the KJV spoken
// by espeak-ng, with a timing file made from the measured lengths of the spoken verses. John 3
// is opened, "Listen" chooses the KJV narration, "Save for offline" downloads the chapter
// through the download engine, the saved file plays through the asset scheme while the verse
// being read is marked, and after a restart the chapter plays from the saved file at the kept
// position; paused there, it is Home's listening card, whose "Continue listening" opens it again at
// that place.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { chooseTranslation, choosePassage } from "./passagePicker.mjs";
import { buildSetting, copyHome, sourceDir, startApp } from "./harness.mjs";
import { loopbackHostUnavailable, startLoopbackHost } from "./loopback_host.mjs";



// The audio publisher hosts of this build, from its configuration.
const timingHost = buildSetting("ELUVORA_AUDIO_TIMING_HOST");
const fileHost = buildSetting("ELUVORA_AUDIO_FILE_HOST");

const heading = (app) => app.run("main", "const h = document.querySelector('[data-chapter-heading]'); return h ? h.textContent : null");
const chapterShown = (app) => app.run("main", "return !!document.querySelector('[data-chapter-text] [data-verse]')");
async function waitForChapter(app, text) {
  return app.waitFor(async () => (await heading(app)) === text && (await chapterShown(app)), { timeout: 20000, message: `the chapter ${text}` });
}
// The player's audio element is kept outside the document; the page records the audio elements
// it makes, and the newest is the player's.
const recordAudioElements = (app) =>
  app.run(
    "main",
    `if (window.__audioElements) return;
     window.__audioElements = [];
     const make = Document.prototype.createElement;
     Document.prototype.createElement = function (tag, options) {
       const made = make.call(this, tag, options);
       if (made instanceof HTMLAudioElement) window.__audioElements.push(made);
       return made;
     };`,
  );
const audioState = (app) =>
  app.run(
    "main",
    `const audio = (window.__audioElements ?? []).at(-1);
     const verse = document.querySelector('[data-chapter-text] [data-audio-verse]');
     return audio ? { src: audio.src, time: audio.currentTime, duration: audio.duration, paused: audio.paused, readyState: audio.readyState, verse: verse ? verse.dataset.verse : null } : null;`,
  );

// A build whose audio hosts are placeholders (".invalid") offers none of their editions, so there
// is nothing to listen to (carried_host.test.mjs checks that "Listen" is not offered then).
const placeholderHosts = [timingHost, fileHost].some((host) => host === "invalid" || host.endsWith(".invalid"))
  ? "this build's audio publisher hosts are placeholders, so their editions are not offered"
  : null;

// The contrast of the play button's icon on its circle as drawn (its opacity over the player),
// by the WCAG formula.
const playButtonContrast = (app) =>
  app.run(
    "main",
    `const button = document.querySelector("[data-media-player] [data-play-button]");
     const rgba = (text) => { const v = text.match(/[\\d.]+/g).map(Number); return [v[0], v[1], v[2], v.length > 3 ? v[3] : 1]; };
     const over = (top, alpha, under) => top.slice(0, 3).map((v, i) => v * alpha + under[i] * (1 - alpha));
     const luminance = (c) => { const f = (v) => (v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]); };
     const style = getComputedStyle(button);
     const under = rgba(getComputedStyle(button.closest("aside")).backgroundColor);
     const opacity = Number(style.opacity);
     const fill = rgba(style.backgroundColor);
     const circle = over(over(fill, fill[3], under), opacity, under);
     const icon = over(rgba(style.color), opacity, under);
     const [light, dark] = [luminance(circle), luminance(icon)].sort((a, b) => b - a);
     return { label: button.getAttribute("aria-label"), ratio: (light + 0.05) / (dark + 0.05) };`,
  );

describe("listening to a chapter", { skip: loopbackHostUnavailable ?? placeholderHosts ?? false }, () => {
  let folder;
  let host;
  let timings;
  const requests = [];
  let saved;
  let first;
  let second;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "eluvora-e2e-audio-"));
    execFileSync(join(sourceDir, "tools/audio_fixtures/spoken_chapter.sh"), [join(folder, "spoken"), "John", "43", "3", "1", "3", "John_3.mp3", "kjv"], { stdio: "ignore" });
    const recording = readFileSync(join(folder, "spoken/John_3.mp3"));
    const timing = readFileSync(join(folder, "spoken/timing.json"));
    timings = JSON.parse(timing).verses;
    // The program reaches the build's publisher hosts at a loopback address (see loopback_host.mjs).
    host = await startLoopbackHost([timingHost, fileHost], (req, res) => {
      const key = `${req.headers.host}${req.url}`;
      requests.push(key);
      const body = { [`${timingHost}/audio/player/timing_kjv/john_3.json`]: timing, [`${fileHost}/audio/kjv/John_3.mp3`]: recording }[key];
      res.writeHead(body ? 200 : 404, { "content-length": body ? body.length : 0 });
      res.end(body);
    });

    // A data folder whose interface starts on the Bible page.
    const setup = await startApp();
    try {
      await setup.waitForMain();
      await setup.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true, startPage: "Bible" }));`);
      await setup.waitForLocalStorageSaved();
      await setup.close();
      saved = join(folder, "home");
      mkdirSync(saved);
      copyHome(setup.home, saved);
    } finally {
      await setup.stop();
    }
    first = await startApp({ launcher: host.launcher, setupHome: ({ home }) => copyHome(saved, home) });
    await first.waitForMain();
  });
  after(async () => {
    if (first) await first.stop();
    if (second) await second.stop();
    host?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("Listen plays John 3 with the KJV narration, and the marked verse follows the timings", async () => {
    await first.waitFor(async () => await chapterShown(first), { timeout: 30000, message: "a chapter" });
    assert.ok(await chooseTranslation(first, "KJV"), "the built-in KJV is offered");
    await choosePassage(first, { search: "John", bookCode: "JHN", chapter: 3 });
    await waitForChapter(first, "John 3");

    await recordAudioElements(first);
    await first.click("main", "button[aria-label='Listen to chapter']");
    await first.waitFor(() => first.run("main", "return !!document.querySelector('[data-listen-menu]')"), { message: "the Listen menu" });
    const rows = await first.run("main", "return [...document.querySelectorAll('[data-listen-menu] button')].map((b) => b.textContent)");
    assert.deepEqual(rows, ["KJV · ElwythKing James Version"]);
    await first.screenshot("audio-listen-menu");
    await first.click("main", "[data-listen-menu] button");
    await first.waitFor(() => first.run("main", "return document.querySelector('[data-player-title]')?.textContent"), { timeout: 20000, message: "the player" });
    assert.equal(await first.run("main", "return document.querySelector('[data-player-title]').textContent"), "John 3");
    assert.ok(requests.includes(`${timingHost}/audio/player/timing_kjv/john_3.json`), "the timing file came from the loopback publisher");

    // Saved for offline through the download engine, then played from the saved file.
    await first.click("main", { xpath: "//aside[@data-media-player]//button[normalize-space()='Save for offline']" });
    await first.waitFor(async () => (await audioState(first))?.src.startsWith("blob:"), { timeout: 30000, message: "the saved file in the player" });
    assert.ok(requests.includes(`${fileHost}/audio/kjv/John_3.mp3`), "the recording came from the loopback file host");
    const library = await first.invoke("main", "get_media_library");
    assert.equal(library.value[0].id, "kjv-elwyth-JHN-3");
    assert.equal(library.value[0].verseTimings.length, 3);

    // A start the player tries by itself once the saved file has loaded may come too late after
    // "Save for offline" and be refused by the web view. The button follows the element, so a
    // paused recording offers Play (never Pause), and pressing it starts the recording.
    await first.waitFor(async () => {
      if (!(await audioState(first)).paused) return true;
      const offered = await first.run("main", "return document.querySelector(\"[data-media-player] button[aria-label='Play']\") ? 'Play' : 'Pause'");
      if (offered === "Play") await first.click("main", "[data-media-player] button[aria-label='Play']");
      return false;
    }, { timeout: 30000, interval: 1000, message: "the recording playing after Play was pressed" });
    const verse2 = timings[1];
    await first.waitFor(async () => {
      const state = await audioState(first);
      return state.time > verse2.start + 0.3 && state.time < verse2.end && state.verse === "2";
    }, { timeout: 30000, message: "verse 2 marked while it is read" });
    const listening = await first.run("main", "return document.querySelector('[data-listening]')?.textContent");
    assert.equal(listening, "Listening · John 3:2");
    await first.screenshot("audio-following-verse-2");
    // The play control reads clearly while playing and, under the pointer that just pressed it,
    // once paused.
    const playing = await playButtonContrast(first);
    assert.ok(playing.label === "Pause" && playing.ratio >= 3, JSON.stringify(playing));
    await first.click("main", "[data-media-player] button[aria-label='Pause']");
    await first.waitFor(async () => (await audioState(first)).paused, { message: "paused" });
    await first.waitFor(async () => (await playButtonContrast(first)).label === "Play", { message: "Play offered" });
    const ready = await playButtonContrast(first);
    assert.ok(ready.ratio >= 3, JSON.stringify(ready));
  });

  test("after a restart the saved chapter plays from its file at the kept position", async () => {
    const kept = (await audioState(first)).time;
    assert.ok(kept > 3, `kept position ${kept}`);
    // The position is kept in the library before the window closes.
    const storedPosition = async (app) => (await app.invoke("main", "get_media_source", { id: "kjv-elwyth-JHN-3" })).value?.position;
    let stored = null;
    await first
      .waitFor(async () => Math.abs((stored = await storedPosition(first)) - kept) < 0.6, { timeout: 15000, message: "the kept position stored" })
      .catch((error) => {
        throw new Error(`${error.message}; kept ${kept}, stored ${stored}`);
      });
    await first.close();
    const home = join(folder, "after");
    mkdirSync(home);
    copyHome(first.home, home);
    await first.stop();
    first = null;
    const requestsBefore = requests.length;
    second = await startApp({ launcher: host.launcher, setupHome: ({ home: target }) => copyHome(home, target) });
    await second.waitForMain();
    await waitForChapter(second, "John 3");
    await recordAudioElements(second);
    await second.click("main", "button[aria-label='Listen to chapter']");
    await second.waitFor(() => second.run("main", "return document.querySelectorAll('[data-listen-menu] button').length === 2"), { message: "the edition and the saved recording" });
    await second.click("main", "[data-listen-menu] button:last-child");
    // Under load the media pipeline can take many seconds to read even a short local file's
    // header; the wait is on the element's state, with the last state in the failure message.
    let last = null;
    await second.waitFor(async () => {
      last = await audioState(second);
      return last?.src.startsWith("blob:") && last.time >= kept - 0.6;
    }, { timeout: 60000, message: "the saved file at the kept position" }).catch(async (error) => {
      throw new Error(`${error.message}; player ${JSON.stringify(last)}; stored position ${await storedPosition(second).catch(() => "?")}`);
    });
    // It plays on from there (Play pressed when the web view refused the player's own start).
    await second.waitFor(async () => {
      const state = await audioState(second);
      if (!state.paused) return state.time > kept + 0.5;
      const offered = await second.run("main", "return document.querySelector(\"[data-media-player] button[aria-label='Play']\") ? 'Play' : 'Pause'");
      if (offered === "Play") await second.click("main", "[data-media-player] button[aria-label='Play']");
      return false;
    }, { timeout: 30000, interval: 1000, message: "the saved file playing on from the kept position" });
    assert.equal(requests.length, requestsBefore, "nothing was fetched");
    await second.screenshot("audio-after-restart");
  });

  test("Home offers the paused chapter, and Continue listening opens it at its place", async () => {
    await second.waitFor(async () => {
      if ((await audioState(second)).paused) return true;
      const pause = "[data-media-player] button[aria-label='Pause']";
      if (await second.run("main", "return !!document.querySelector(arguments[0])", pause)) await second.click("main", pause);
      return false;
    }, { timeout: 20000, interval: 500, message: "paused" });
    const kept = (await audioState(second)).time;
    await second.run("main", "window.location.hash = '#/home'");
    const card = (css) => second.run("main", "return document.querySelector('[data-home-listening] ' + arguments[0])?.textContent ?? null", css);
    const paused = await second.waitFor(async () => /^Paused at 0:(\d\d)$/.exec((await card("p")) ?? ""), { timeout: 20000, message: "Home's listening card" });
    assert.ok(Math.abs(Number(paused[1]) - kept) < 1.5, `paused at ${paused[0]}, kept ${kept}`);
    assert.equal(await card("h3"), "John 3 · KJV · Elwyth");
    assert.equal(await second.run("main", "return [...document.querySelectorAll('[data-home-listening] button')].map((b) => b.textContent).join()"), "Continue listening,Read instead");
    await second.screenshot("home-listening");
    const before = (await second.run("main", "return (window.__audioElements ?? []).length"));
    await second.click("main", { css: "[data-home-listening] button", text: "Continue listening" });
    await second.waitFor(async () => {
      const count = await second.run("main", "return (window.__audioElements ?? []).length");
      const state = await audioState(second);
      return count > before && state?.src.startsWith("blob:") && state.time >= kept - 0.6;
    }, { timeout: 60000, message: "the recording opened again at its place" });
    assert.equal(await second.run("main", "return document.querySelector('[data-player-title]')?.textContent"), "John 3 · KJV · Elwyth");
  });
});
