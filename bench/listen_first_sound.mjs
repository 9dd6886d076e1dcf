// Time from choosing a chapter recording in the reader's "Listen" menu to the first sound (the
// media element's `playing` event), for a chapter streamed from its publisher (John 4) and for a
// chapter saved for offline playback (John 3), in turns within one run of the real program under
// Xvfb. The publisher hosts of the build answer at a loopback address
// (tests/e2e/loopback_host.mjs, needs root) with verses 1-3 of each chapter of the KJV spoken by
// espeak-ng, as the end-to-end audio test makes them. Both times are read in the page: the press of the menu row (a WebDriver click, so
// a real user gesture) and the `playing` event, on the page's own clock.
//
//   ELUVORA_BINARY=build/eluvora node bench/listen_first_sound.mjs [turns]
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chooseTranslation, choosePassage } from "../tests/e2e/passagePicker.mjs";
import { copyHome, sourceDir, startApp } from "../tests/e2e/harness.mjs";
import { loopbackHostUnavailable, startLoopbackHost } from "../tests/e2e/loopback_host.mjs";

const turns = Number(process.argv[2] ?? 7);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };

if (loopbackHostUnavailable) {
  console.error(`cannot run: ${loopbackHostUnavailable}`);
  process.exit(1);
}

const cache = readFileSync(join(process.env.ELUVORA_BUILD_DIR ?? join(sourceDir, "build"), "CMakeCache.txt"), "utf8");
const setting = (name) => new RegExp(`^${name}:STRING=(.*)$`, "m").exec(cache)[1];
const timingHost = setting("ELUVORA_AUDIO_TIMING_HOST");
const fileHost = setting("ELUVORA_AUDIO_FILE_HOST");

// Every audio element the page makes gets a `playing` listener that notes the time; every
// press on a Listen menu row notes the time too.
const instrument = `
  if (window.__listen) return;
  window.__listen = { pressed: null, playing: null };
  const make = Document.prototype.createElement;
  Document.prototype.createElement = function (tag, options) {
    const made = make.call(this, tag, options);
    if (made instanceof HTMLAudioElement) {
      window.__lastAudio = made;
      made.addEventListener("playing", () => { if (window.__listen.playing === null) window.__listen.playing = performance.now(); });
    }
    return made;
  };
  document.addEventListener("click", (event) => {
    if (event.target instanceof Element && event.target.closest("[data-listen-menu] button")) window.__listen.pressed = performance.now();
  }, true);`;

const folder = mkdtempSync(join(tmpdir(), "eluvora-bench-listen-"));
let app;
let host;
try {
  const served = {};
  for (const chapter of [3, 4]) {
    const out = join(folder, `spoken-${chapter}`);
    execFileSync(join(sourceDir, "tools/audio_fixtures/spoken_chapter.sh"), [out, "John", "43", String(chapter), "1", "3", `John_${chapter}.mp3`, "kjv"], { stdio: "ignore" });
    served[`${timingHost}/audio/player/timing_kjv/john_${chapter}.json`] = readFileSync(join(out, "timing.json"));
    served[`${fileHost}/audio/kjv/John_${chapter}.mp3`] = readFileSync(join(out, `John_${chapter}.mp3`));
  }
  host = await startLoopbackHost([timingHost, fileHost], (req, res) => {
    const body = served[`${req.headers.host}${req.url}`];
    res.writeHead(body ? 200 : 404, { "content-length": body ? body.length : 0, "content-type": "audio/mpeg" });
    res.end(body);
  });

  // A data folder whose interface starts on the Bible page.
  const setup = await startApp({ env });
  const saved = join(folder, "home");
  try {
    await setup.waitFor(async () => (await setup.labels()).join() === "main", { timeout: 60000, message: "only main left" });
    await setup.run("main", `localStorage.setItem("eluvora-app-preferences", JSON.stringify({ startPage: "Bible" }));`);
    await sleep(2000);
    setup.run("main", "window.eluvora.window.close()").catch(() => {});
    await Promise.race([setup.exited, sleep(15000)]);
    mkdirSync(saved);
    copyHome(setup.home, saved);
  } finally {
    await setup.stop();
  }

  app = await startApp({ env, launcher: host.launcher, setupHome: ({ home }) => copyHome(saved, home) });
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "only main left" });
  await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-chapter-text] [data-verse]')"), { timeout: 30000, message: "a chapter" });
  if (!(await chooseTranslation(app, "KJV"))) throw new Error("the built-in KJV is not offered");
  const open = async (chapter) => {
    await choosePassage(app, { search: "John", bookCode: "JHN", chapter });
    await app.waitFor(() => app.run("main", `return document.querySelector('[data-chapter-heading]')?.textContent === 'John ${chapter}' && !!document.querySelector('[data-chapter-text] [data-verse]')`), { timeout: 20000, message: `John ${chapter}` });
  };
  await open(3);
  await app.run("main", instrument);

  const playerOpen = () => app.run("main", "return !!document.querySelector('[data-media-player]')");
  const closePlayer = async () => {
    if (await playerOpen()) await app.click("main", "[data-media-player] button[aria-label='Close media player']");
    await app.waitFor(async () => !(await playerOpen()), { timeout: 10000, message: "the player closed" });
  };
  // One turn: open the menu, press the row, wait for the first sound; null when the web view
  // did not start the recording by itself.
  const turn = async (row) => {
    await app.run("main", "window.__listen.pressed = null; window.__listen.playing = null; return true;");
    await app.click("main", "button[aria-label='Listen to chapter']");
    await app.waitFor(() => app.run("main", `return document.querySelectorAll('[data-listen-menu] button').length >= ${row === "saved" ? 2 : 1}`), { message: "the Listen menu" });
    await app.click("main", row === "saved" ? "[data-listen-menu] button:last-child" : "[data-listen-menu] button");
    const result = await app
      .waitFor(() => app.run("main", "const l = window.__listen; return l.pressed !== null && l.playing !== null ? l.playing - l.pressed : null"), { timeout: 30000, interval: 20, message: "the first sound" })
      .catch(() => null);
    const source = await app.run("main", "return window.__lastAudio ? window.__lastAudio.src : ''");
    await closePlayer();
    return { ms: result, source };
  };

  // John 3 saved once, through the player's "Save for offline".
  await app.click("main", "button[aria-label='Listen to chapter']");
  await app.click("main", "[data-listen-menu] button");
  await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-media-player]')"), { timeout: 20000, message: "the player" });
  await app.click("main", { xpath: "//aside[@data-media-player]//button[normalize-space()='Save for offline']" });
  await app.waitFor(async () => (await app.invoke("main", "get_media_library")).value.some((item) => item.id === "kjv-elwyth-JHN-3"), { timeout: 30000, message: "the saved chapter" });
  await closePlayer();

  const times = { streamed: [], saved: [] };
  const refused = { streamed: 0, saved: 0 };
  for (let index = 0; index < turns; index += 1) {
    for (const row of index % 2 ? ["saved", "streamed"] : ["streamed", "saved"]) {
      await open(row === "saved" ? 3 : 4);
      const { ms, source } = await turn(row);
      const expected = row === "saved" ? "blob:" : "https:";
      if (!source.startsWith(expected)) throw new Error(`the ${row} turn played ${source}`);
      if (ms === null) refused[row] += 1;
      else times[row].push(ms);
    }
  }
  for (const row of ["streamed", "saved"]) {
    const list = times[row];
    console.log(`${row.padEnd(9)} median ${list.length ? median(list).toFixed(0) : "-"} ms over ${list.length} turns [${list.map((ms) => ms.toFixed(0)).join(", ")}]${refused[row] ? `; ${refused[row]} turns without a start` : ""}`);
  }
  if (times.streamed.length && times.saved.length) console.log(`saved / streamed: ${(median(times.saved) / median(times.streamed)).toFixed(2)}`);
} finally {
  if (app) await app.stop();
  host?.close();
  rmSync(folder, { recursive: true, force: true });
}
