// A real catalog download in the real window. The program runs with a private view of the
// system (a mount namespace of its own): its name table sends the build's content host to a
// loopback address, and its system certificate roots include a CA made here with openssl. The
// program itself is the shipped one: it trusts the system's roots and knows only its build's
// hosts. The loopback content host serves the content catalog with one more Bible (the built
// WEB verse-per-line archive under an id of its own) and sends that archive slowly, so that
// the download can be watched and cancelled. Then it installs and opens in the reader, is
// removed with a highlight on it, and installed again: the highlight comes back.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";

import { binary, sourceDir, startApp } from "./harness.mjs";
import { fallbackContentHost, loopbackHostUnavailable, startLoopbackHost } from "./loopback_host.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const contentHostDir = process.env.ELUVORA_CONTENT_HOST_DIR ?? join(sourceDir, "build/content-host");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The program carries its content host; with that copy hidden it asks the build's https
// fallback host, which the loopback host serves here.
const builtCatalog = JSON.parse(readFileSync(join(contentHostDir, "catalog.json"), "utf8"));
const webEntry = builtCatalog.bibles.find((bible) => bible.id === "web");
const contentHost = fallbackContentHost(dirname(binary));
const carriedCopy = join(dirname(binary), "content-host");

describe("a catalog Bible from a loopback content host", { skip: loopbackHostUnavailable ?? false }, () => {
  let app;
  let host;
  let slow = true;
  const requests = [];

  before(async () => {
    const catalog = structuredClone(builtCatalog);
    catalog.revision = "e2e-2";
    catalog.bibles.push({
      ...webEntry,
      id: "web-online",
      name: "World English Bible (online)",
      abbreviation: "WEBO",
      bundled: false,
      downloadUrl: `https://${contentHost}/bibles/web/v1/bible.zip`,
    });
    const archive = readFileSync(join(contentHostDir, "bibles/web/v1/bible.zip"));
    host = await startLoopbackHost(contentHost, async (req, res) => {
      requests.push(req.url);
      if (req.url === "/catalog.json") return res.end(JSON.stringify(catalog));
      if (req.url !== "/bibles/web/v1/bible.zip") return res.writeHead(404).end();
      res.writeHead(200, { "content-type": "application/zip", "content-length": archive.length });
      const block = slow ? 16384 : archive.length;
      for (let at = 0; at < archive.length && !res.destroyed; at += block) {
        res.write(archive.subarray(at, at + block));
        if (slow) await sleep(100);
      }
      res.end();
    }, { hide: [carriedCopy] });
    app = await startApp({ env, launcher: host.launcher });
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "only main left" });
    await app.use("main");
    await app.run("main", "location.hash = '#/catalog'");
    await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-catalog-id=\"web-online\"]')"), {
      timeout: 30000,
      message: "the online WEB in the catalog",
    });
  });
  after(async () => {
    if (app) await app.stop();
    host?.close();
  });

  const card = "[data-catalog-id='web-online']";
  const cardText = () => app.run("main", `return document.querySelector("${card}")?.innerText ?? ""`);
  const translations = async () => (await app.invoke("main", "get_library")).value.translations.filter((t) => t.abbreviation === "WEBO");

  test("shows the download's progress on its card and in the downloads drawer, and cancels it", async () => {
    await app.click("main", { xpath: `//*[@data-catalog-id='web-online']//button[normalize-space()='Download']` });
    await app.waitFor(async () => /% downloaded/.test(await cardText()), { timeout: 15000, message: "a percentage on the card" });
    await app.screenshot("catalog-download-progress", { settle: 300 });
    // The Downloads drawer, from the narrow layout's "More" drawer, holds the running download.
    const rect = await app.webdriver("GET", "/window/rect");
    await app.webdriver("POST", "/window/rect", { width: 600, height: 800 });
    await app.click("main", { xpath: "//nav[@aria-label='Main navigation']//button[normalize-space()='More']" });
    await app.click("main", { xpath: "//button[normalize-space()='Downloads']" });
    await app.waitFor(async () => app.run("main", "return !!document.querySelector('section[aria-label=\\'Download progress\\']')"), {
      message: "the drawer's progress view",
    });
    await app.screenshot("catalog-download-drawer", { settle: 300 });
    await app.click("main", { xpath: "//section[@aria-label='Download progress']//button[normalize-space()='Cancel']" });
    await app.waitFor(async () => !(await app.run("main", "return !!document.querySelector('section[aria-label=\\'Download progress\\']')")), {
      timeout: 15000,
      message: "the download to end",
    });
    await app.run("main", "document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");
    await app.webdriver("POST", "/window/rect", { width: rect.width, height: rect.height });
    await app.waitFor(async () => /Download/.test(await cardText()) && !/downloaded/.test(await cardText()), {
      message: "the card offers the download again",
    });
    assert.deepEqual(await translations(), []);
    assert.ok(!(await app.run("main", "return document.body.innerText")).includes("Something went wrong"));
  });

  test("downloads, installs and opens in the reader", async () => {
    slow = false;
    await app.click("main", { xpath: `//*[@data-catalog-id='web-online']//button[normalize-space()='Download']` });
    await app.waitFor(async () => (await translations()).length === 1, { timeout: 30000, message: "WEBO installed" });
    await app.waitFor(async () => (await app.run("main", "return location.hash")) !== "#/catalog", { message: "the reader" });
    await app.waitFor(async () => (await app.run("main", "return document.body.innerText")).includes("In the beginning"), {
      timeout: 15000,
      message: "Genesis 1 in the reader",
    });
    await app.screenshot("catalog-download-reader");
    assert.equal(requests.filter((url) => url === "/bibles/web/v1/bible.zip").length, 2);
  });

  test("is removed from its details and installed again with its highlight", async () => {
    const [webo] = await translations();
    const position = { translationId: webo.id, bookCode: "GEN", chapter: 1 };
    assert.equal((await app.invoke("main", "set_highlight", { position, verse: "1", color: "yellow" })).ok, true);
    await app.run("main", "location.hash = '#/catalog'");
    await app.click("main", { xpath: `//*[@data-catalog-id='web-online']//button[normalize-space()='Source & attribution']` });
    await app.click("main", { xpath: "//button[normalize-space()='Remove Bible']" });
    await app.click("main", { xpath: "(//button[normalize-space()='Remove Bible'])[last()]" });
    await app.waitFor(async () => (await translations()).length === 0, { timeout: 15000, message: "WEBO removed" });
    await app.waitFor(async () => /Download/.test(await cardText()), { message: "the card offers the download again" });
    // The removal's notice stands over the foot of the window, where this card (near the end of
    // the list, which the WordProject rows no longer follow) may sit,
    // for a few seconds: a person waits for it to go before pressing the card's button.
    await app.waitFor(async () => (await app.run("main", "return document.querySelectorAll('[data-sonner-toast]').length")) === 0, {
      timeout: 15000,
      message: "the removal's notice has gone",
    });

    await app.click("main", { xpath: `//*[@data-catalog-id='web-online']//button[normalize-space()='Download']` });
    await app.waitFor(async () => (await translations()).length === 1, { timeout: 30000, message: "WEBO installed again" });
    const [again] = await translations();
    const highlights = (await app.invoke("main", "get_highlights")).value.filter((h) => h.translationId === again.id);
    assert.deepEqual(highlights.map((h) => [h.bookCode, h.chapter, h.verse, h.color]), [["GEN", 1, "1", "yellow"]]);
  });
});
