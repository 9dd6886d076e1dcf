// Importing a publisher's book ZIP in the real window. The loopback content host (see
// loopback_host.mjs) serves the build's content catalog with one hosted audio edition of John
// that follows the KJV; the ZIP holds John 1:1 and John 2:1 spoken by espeak-ng from the KJV
// text. The Audio page's further editions open the publisher audio dialog, the ZIP is chosen
// linked to the installed KJV, and both chapters are saved with their passages.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createHash } from "node:crypto";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";

import { binary, sourceDir, startApp } from "./harness.mjs";
import { fallbackContentHost, loopbackHostUnavailable, startLoopbackHost } from "./loopback_host.mjs";

const contentHostDir = process.env.ELUVORA_CONTENT_HOST_DIR ?? join(sourceDir, "build/content-host");
const builtCatalog = JSON.parse(readFileSync(join(contentHostDir, "catalog.json"), "utf8"));
// The program carries its content host; with that copy hidden it asks the build's https
// fallback host, which the loopback host serves here.
const contentHost = fallbackContentHost(dirname(binary));
const carriedCopy = join(dirname(binary), "content-host");
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

describe("a publisher book ZIP imported through the publisher audio dialog", { skip: loopbackHostUnavailable ?? false }, () => {
  let app;
  let host;
  let folder;
  const requests = [];

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "eluvora-e2e-publisher-audio-"));
    const recordings = [1, 2].map((chapter) => {
      execFileSync(join(sourceDir, "tools/audio_fixtures/spoken_chapter.sh"), [join(folder, "spoken", "43_John"), "John", "43", String(chapter), "1", "1", `John_${chapter}.mp3`, "kjv"], { stdio: "ignore" });
      return readFileSync(join(folder, "spoken", "43_John", `John_${chapter}.mp3`));
    });
    execFileSync("zip", ["-q", "-X", join(folder, "01_43.zip"), "43_John/John_1.mp3", "43_John/John_2.mp3"], { cwd: join(folder, "spoken") });
    const archive = readFileSync(join(folder, "01_43.zip"));
    const base = `https://${contentHost}/audio/loopback-john`;
    const catalog = structuredClone(builtCatalog);
    catalog.revision = "e2e-audio";
    catalog.audio.push({
      id: "loopback-john",
      name: "Loopback John",
      abbreviation: "KJV",
      language: "en",
      translation: "King James Version",
      narrator: "espeak-ng",
      timing: "",
      directory: "",
      provider: "Loopback Audio",
      sourceUrl: "",
      bookCount: 1,
      textEditionIds: ["kjv"],
      licenseUrl: "",
      attribution: "Spoken by espeak-ng.",
      books: [{
        number: 43, code: "JHN", name: "John", sourceUrl: "", chapterCount: 2,
        downloadUrl: `${base}/JHN.zip`, downloadBytes: archive.length, sha256: sha256(archive),
        chapters: recordings.map((bytes, index) => ({ chapter: index + 1, url: `${base}/JHN/${index + 1}.mp3`, bytes: bytes.length, sha256: sha256(bytes) })),
      }],
    });
    host = await startLoopbackHost(contentHost, (req, res) => {
      requests.push(req.url);
      if (req.url === "/catalog.json") return res.end(JSON.stringify(catalog));
      res.writeHead(404).end();
    }, { hide: [carriedCopy] });
    app = await startApp({ launcher: host.launcher });
    await app.waitForMain();
    await app.use("main");
  });
  after(async () => {
    if (app) await app.stop();
    host?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("the ZIP's two chapters are saved linked to the KJV, and the dialog lists them", async () => {
    const kjv = (await app.invoke("main", "get_library")).value.translations.find((translation) => translation.abbreviation === "KJV");
    assert.ok(kjv, "the built-in KJV is installed");
    await app.run("main", "location.hash = '#/audio'");
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-audio-page]')"), { timeout: 30000, message: "the Audio page" });
    await app.click("main", { xpath: "//*[@data-audio-page]//button[@role='tab'][normalize-space()='Browse audio']" });
    await app.waitFor(() => app.run("main", "return !!document.querySelector(\"[data-audio-edition='loopback-john']\")"), { timeout: 30000, message: "the hosted edition among the further editions" })
      .catch(async (error) => {
        const reply = await app.invoke("main", "get_public_content_catalog");
        throw new Error(`${error.message}; the program's content catalog: ${JSON.stringify(reply).slice(0, 300)} audio ${JSON.stringify(reply.value?.audio?.map((entry) => entry.id))}; requests ${JSON.stringify(requests)}`);
      });
    await app.click("main", "[data-audio-edition='loopback-john'] button");
    await app.waitFor(() => app.run("main", "return !!document.querySelector(\"[data-publisher-audio='loopback-john']\")"), { message: "the publisher audio dialog" });
    const linked = await app.run("main", "const s = [...document.querySelectorAll('[data-publisher-audio] select')][1]; return s.selectedOptions[0].textContent");
    assert.equal(linked, kjv.name);

    const input = await app.webdriver("POST", "/element", { using: "css selector", value: "[data-publisher-audio] input[type=file]" });
    await app.webdriver("POST", `/element/${Object.values(input)[0]}/value`, { text: join(folder, "01_43.zip") });
    await app.waitFor(() => app.run("main", "return document.querySelector('[data-publisher-audio] [role=status]')?.textContent"), { timeout: 30000, message: "the import's outcome" })
      .catch(async (error) => {
        throw new Error(`${error.message}; shown: ${await app.run("main", "return document.querySelector('[data-publisher-audio] [role=alert]')?.textContent ?? ''")}`);
      });
    assert.equal(await app.run("main", "return document.querySelector('[data-publisher-audio] [role=status]').textContent"), "2 recordings saved for offline playback.");

    const items = (await app.invoke("main", "get_media_library")).value.filter((item) => item.kind === "audio");
    assert.deepEqual(
      items.map((item) => [item.name, item.passage?.abbreviation, item.passage?.bookCode, item.passage?.chapter, item.attribution]).sort(),
      [
        ["John 1 · KJV", "KJV", "JHN", 1, "Spoken by espeak-ng. Book: John. Chapter: 1."],
        ["John 2 · KJV", "KJV", "JHN", 2, "Spoken by espeak-ng. Book: John. Chapter: 2."],
      ],
    );
    await app.waitFor(() => app.run("main", "return document.querySelectorAll('[data-publisher-saved]').length === 2"), { message: "the saved recordings in the dialog" });
    await app.screenshot("publisher-audio-import", { settle: 300 });
  });
});
