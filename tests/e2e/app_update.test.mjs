// The self-update in the real window against a loopback update service under the build's own
// service name: Settings finds the newer release, downloads its installer with progress into
// the updates folder, and hands it to the system. The installer's bytes are checked against
// the manifest; a tampered manifest is refused with the program's sentence.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { buildSetting, startApp } from "./harness.mjs";
import { loopbackHostUnavailable, startLoopbackHost } from "./loopback_host.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// The update service of this build, from its configuration.
const base = buildSetting("ELUVORA_UPDATE_BASE_URL");

const version = "9.0.0";
const name = `Eluvora_${version}_linux-amd64.deb`;
const installer = Buffer.alloc(3 * 1024 * 1024 + 5, 7);
const manifest = JSON.stringify({ schema: 1, version, assets: [{ name, bytes: installer.length, sha256: sha256(installer) }] });

describe("an update from a loopback update service", { skip: loopbackHostUnavailable ?? false }, () => {
  let app;
  let host;
  let tampered = false;
  before(async () => {
    host = await startLoopbackHost(new URL(base).hostname, async (req, res) => {
      const published = tampered ? manifest.replace('"schema":1', '"schema": 1') : manifest;
      if (req.url === "/channels/alpha.json") {
        return res.end(JSON.stringify({ schema: 1, version, manifestUrl: `${base}/v${version}/release-manifest.json`, manifestSha256: sha256(manifest) }));
      }
      if (req.url === `/v${version}/release-manifest.json`) return res.end(published);
      if (req.url !== `/v${version}/${name}`) return res.writeHead(404).end();
      res.writeHead(200, { "content-type": "application/vnd.debian.binary-package", "content-length": installer.length });
      for (let at = 0; at < installer.length && !res.destroyed; at += 262144) {
        res.write(installer.subarray(at, at + 262144));
        await sleep(60);
      }
      res.end();
    });
    app = await startApp({ launcher: host.launcher });
    await app.waitForMain();
  });
  after(async () => {
    if (app) await app.stop();
    host?.close();
  });

  const status = () => app.run("main", "return document.querySelector('[data-setting-row=\"App updates\"] [role=status]')?.textContent ?? ''");

  test("is found from Settings, downloaded with progress, verified and handed to the system", async () => {
    await app.click("main", { xpath: "//button[normalize-space()='Settings']" });
    await app.click("main", { xpath: "//nav[@aria-label='Settings sections']//button[normalize-space()='Help & feedback']" });
    await app.click("main", { xpath: "//button[normalize-space()='Check for updates']" });
    await app.waitFor(async () => (await status()) === `Eluvora ${version} is available.`, { timeout: 20000, message: "the release found" });
    await app.click("main", { xpath: "//button[normalize-space()='Download update · 4 MiB']" });
    await app.waitFor(async () => /^Downloading update… \d+%$/.test(await status()), { timeout: 10000, message: "the download's progress" });
    await app.screenshot("update-downloading", { settle: 200 });
    await app.waitFor(async () => (await status()) === "The update is ready to install.", { timeout: 60000, message: "the download verified" });
    const saved = join(app.dataDir, "Eluvora Updates", name);
    assert.ok(existsSync(saved), saved);
    assert.equal(sha256(readFileSync(saved)), sha256(installer));

    await app.click("main", { xpath: "//button[normalize-space()='Install update']" });
    // Under the test's display nothing may be there to open a package: then it is shown saved.
    await app.waitFor(async () => /^(Follow the system installer to finish updating\.|Install the downloaded package\. .+)$/.test(await status()), {
      timeout: 20000,
      message: "the installer handed over",
    });
    await app.screenshot("update-handed-over");
  });

  test("a manifest that does not match the channel's digest is refused", async () => {
    tampered = true;
    await app.click("main", { xpath: "//button[normalize-space()='Check for updates']" });
    await app.waitFor(async () => (await status()) === "The update information could not be verified.", { timeout: 20000, message: "the refusal" });
  });
});
