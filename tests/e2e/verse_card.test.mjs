// The verse card end to end in the real window: the quotation of John 3:16 saved from the card's
// menu lands in Downloads as Markdown, the card quotes the verse in the other built-in Bible, and
// an online photo found on a loopback copy of the photo repository's API and image host becomes
// the card's background, veiled, in the saved PNG.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { setValue, startApp } from "./harness.mjs";
import { loopbackHostUnavailable, startLoopbackHost } from "./loopback_host.mjs";
import { verseMenu } from "./verseMenu.mjs";

const apiHost = "commons.wikimedia.org";
const imageHost = "upload.wikimedia.org";
const photoPath = "/wikipedia/commons/thumb/a/ab/Quiet_lake.png/1280px-Quiet_lake.png";
// One blue photo, 1600 × 900, made here.
const photo = execFileSync("convert", ["-size", "1600x900", "xc:#3366aa", "png:-"]);

const text = (app, css) => app.run("main", "return document.querySelector(arguments[0])?.textContent ?? null", css);
const clickButton = (app, label, scope = "[role=dialog]") => app.click("main", { css: `${scope} button, [role=menuitem], [role=tab]`, text: label });
const cardDrawn = (app) => app.waitFor(async () => app.run("main", "return !document.querySelector('[role=dialog] [role=status]') && !![...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Save image' && !b.disabled)"), { timeout: 30000, message: "the card drawn" });
const downloaded = (app, extension) => app.waitFor(async () => readdirSync(join(app.home, "Downloads")).find((file) => file.endsWith(extension)) ?? null, { timeout: 30000, message: `a ${extension} file in Downloads` });

// The answer of the photo search: one CC0 photo on the image host, one photo under another
// licence and one CC0 photo on a host that is not the repository's; only the first is shown.
const searchAnswer = {
  query: {
    pages: [
      { index: 2, title: "File:Shared lake.jpg", imageinfo: [{ thumburl: `https://${imageHost}/wikipedia/commons/thumb/c/cd/Shared_lake.jpg/1280px-Shared_lake.jpg`, extmetadata: { LicenseShortName: { value: "CC BY-SA 4.0" } } }] },
      { index: 1, title: "File:Quiet_lake.png", imageinfo: [{ thumburl: `https://${imageHost}${photoPath}`, extmetadata: { LicenseShortName: { value: "CC0" } } }] },
      { index: 3, title: "File:Elsewhere.png", imageinfo: [{ thumburl: "https://example.org/wikipedia/commons/Elsewhere.png", extmetadata: { LicenseShortName: { value: "CC0" } } }] },
    ],
  },
};

describe("Verse cards in the real window", () => {
  let app;
  let host;
  const searches = [];
  before(async () => {
    if (!loopbackHostUnavailable) {
      host = await startLoopbackHost([apiHost, imageHost], (req, res) => {
        const address = new URL(req.url, `https://${req.headers.host}`);
        const cors = { "access-control-allow-origin": "*" };
        if (req.headers.host === apiHost && address.pathname === "/w/api.php") {
          searches.push(Object.fromEntries(address.searchParams));
          res.writeHead(200, { ...cors, "content-type": "application/json" });
          res.end(JSON.stringify(searchAnswer));
        } else if (req.headers.host === imageHost && address.pathname === photoPath) {
          res.writeHead(200, { ...cors, "content-type": "image/png", "content-length": photo.length });
          res.end(photo);
        } else {
          res.writeHead(404, cors);
          res.end();
        }
      });
    }
    app = await startApp({ launcher: host?.launcher });
    await app.waitForMain();
    // The page may still be settling after start-up; a script cut off by that is run again.
    const library = await app.waitFor(async () => (await app.invoke("main", "get_library")).value, { timeout: 30000, message: "the library" });
    const kjv = library.translations.find((translation) => translation.abbreviation === "KJV");
    const position = { translationId: kjv.id, bookCode: "JHN", chapter: 3 };
    await app.waitFor(async () => (await app.invoke("main", "save_reading_position", { position, recordHistory: true })).ok, { timeout: 30000, message: "the reading position saved" });
    // A fresh page reads the library again, as the next start would, and Home offers John 3.
    await app.run("main", "window.location.hash = '#/home'; window.location.reload()");
    await app.waitFor(async () => (await text(app, "[data-home-reading] h3")) === "John 3", { timeout: 30000, message: "Home's reading card" });
    await clickButton(app, "Continue reading", "[data-home-reading]");
    await verseMenu(app, "Share verses");
    await cardDrawn(app);
  });
  after(async () => {
    if (app) await app.stop();
    host?.close();
  });

  test("Save quotation writes the verse and its reference into Downloads", async () => {
    await clickButton(app, "More actions");
    await clickButton(app, "Save quotation");
    const name = await downloaded(app, ".md");
    assert.equal(name, "eluvora-JHN-3-16.md");
    const quotation = readFileSync(join(app.home, "Downloads", name), "utf8");
    assert.match(quotation, /^For God so loved the world, that he gave his only begotten Son,[^\n]*\n\n— John 3:16 \(KJV\)/);
  });

  test("the card quotes the verse in the other built-in Bible and back", async () => {
    const options = await app.run("main", "return [...document.querySelectorAll('[role=dialog] select option')].map((o) => o.textContent)");
    const web = options.find((option) => option.startsWith("WEB · "));
    assert.ok(web, `the World English Bible among ${options.join(", ")}`);
    const value = await app.run("main", "return [...document.querySelectorAll('[role=dialog] select option')].find((o) => o.textContent === arguments[0]).value", web);
    await setValue(app, "[role=dialog] select", value);
    const preview = async (words, bible) => {
      let shown = null;
      await app
        .waitFor(async () => (shown = await text(app, "[role=dialog] [aria-pressed=true] span"))?.startsWith(words), { timeout: 15000, message: `the template preview in the ${bible}` })
        .catch((error) => assert.fail(`${error.message}; the preview showed: ${shown}`));
      await cardDrawn(app);
    };
    await preview("For God so loved the world, that he gave his only born Son,", "World English Bible");
    await app.screenshot("verse-card-web");
    const kjv = await app.run("main", "return [...document.querySelectorAll('[role=dialog] select option')].find((o) => o.textContent.startsWith('KJV · ')).value");
    await setValue(app, "[role=dialog] select", kjv);
    await preview("For God so loved the world, that he gave his only begotten Son,", "King James Version");
    await clickButton(app, "Text");
    await app.waitFor(async () => await app.run("main", "return !!document.querySelector('[role=dialog] input[type=range]')"), { message: "the text controls" });
    await app.screenshot("verse-card-text");
  });

  test("an online CC0 photo becomes the background of the saved card", { skip: loopbackHostUnavailable ?? false }, async () => {
    await clickButton(app, "Background");
    await clickButton(app, "Mountains");
    await app.waitFor(async () => app.run("main", "return document.querySelectorAll('[aria-label=\"Online photos\"] img').length === 1"), { timeout: 30000, message: "one photo found" });
    assert.equal(searches.length, 1);
    assert.equal(searches[0].gsrsearch, 'mountain landscape filetype:bitmap incategory:"CC-Zero"');
    assert.equal(searches[0].iiurlwidth, "1280");
    assert.equal(await app.run("main", "return document.querySelector('[aria-label=\"Online photos\"] img').closest('button').getAttribute('aria-label')"), "Quiet lake");
    await app.click("main", { xpath: "//*[@aria-label='Online photos']//button[.//img]" });
    // White text on the photo gets the dark veil: 72 % of rgb(13, 20, 17) over rgb(51, 102, 170).
    const veiled = [24, 43, 60];
    const near = (pixel) => pixel.length === 3 && pixel.every((channel, i) => Math.abs(channel - veiled[i]) <= 3);
    await app.waitFor(async () => near(await app.run("main", "return [...document.querySelector('[data-verse-card]').getContext('2d').getImageData(20, 20, 1, 1).data.slice(0, 3)]")), {
      timeout: 30000,
      message: "the photo drawn under its veil",
    });
    await app.screenshot("verse-card-photo");
    await cardDrawn(app);
    await clickButton(app, "Save image", "[role=dialog] header");
    const name = await downloaded(app, ".png");
    const path = join(app.home, "Downloads", name);
    assert.equal(execFileSync("identify", ["-format", "%w %h", path], { encoding: "utf8" }), "1080 1080");
    const pixel = execFileSync("convert", [path, "-format", "%[fx:int(255*p{20,20}.r)] %[fx:int(255*p{20,20}.g)] %[fx:int(255*p{20,20}.b)]", "info:"], { encoding: "utf8" });
    assert.ok(near(pixel.split(" ").map(Number)), `the saved card's corner is the veiled photo, not ${pixel}`);
  });
});
