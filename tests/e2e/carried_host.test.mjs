// The program's own copy of its content host, in the real window and with no host on any
// network: on a fresh profile a person opens John 3:16, saves the Strong's study package and the
// lexicon edition from the program's carried copy (with their progress), reads G25 "agapaō" among
// the verse's words, then opens Psalm 23 and saves "The Treasury of David" from the same copy and
// reads its commentary. Every press is counted: each road, from a fresh start, takes fewer than 16.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";

import { binary, buildSetting, startApp } from "./harness.mjs";
import { choosePassage, chooseTranslation, shownTranslation } from "./passagePicker.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const carried = join(dirname(binary), "content-host");
// A build whose audio publisher hosts are placeholders (".invalid") offers no recording.
const audioHostsReal = ["ELUVORA_AUDIO_TIMING_HOST", "ELUVORA_AUDIO_FILE_HOST"].every((name) => !/(^|\.)invalid$/.test(buildSetting(name)));

const bodyText = (app) => app.run("main", "return document.body.innerText");
const selectionTools = (app) =>
  app.run("main", "return [...document.querySelectorAll('[data-selection-bar] button')].map((b) => b.textContent).filter((name) => ['Cross-references', 'Strong’s', 'Commentaries', 'Compare versions'].includes(name))");
const heading = (app) => app.run("main", "return document.querySelector('[data-chapter-heading]')?.textContent ?? null");
const progress = (app) => app.run("main", "return window.__progress ?? []");

// Every progress message any channel of the page receives, recorded beside the page's own handling.
const recordProgress = (app) =>
  app.run(
    "main",
    `if (window.__progress) return;
     window.__progress = [];
     const proto = window.eluvora.Channel.prototype;
     const receive = proto._receive;
     proto._receive = function (index, message) {
       window.__progress.push(message);
       return receive.call(this, index, message);
     };`,
  );

const withoutStress = (text) => text.normalize("NFD").replace(/\u0301/g, "").normalize("NFC");
// Text compared without its line breaks and the notes' "*" markers.
const flat = (text) => text.replace(/\*/g, " ").replace(/\s+/g, " ").trim();

/** The Treasury of David's quotation for Psalm 23:1, from the carried package itself. */
function davidOnPsalm23() {
  const folder = mkdtempSync(join(tmpdir(), "eluvora-e2e-carried-"));
  try {
    execFileSync("unzip", ["-q", join(carried, "study/commentaries/treasury-of-david/v1/commentary.zip"), "-d", folder]);
    const file = JSON.parse(readFileSync(join(folder, "commentary.json"), "utf8"));
    const key = Object.keys(file).find((name) => /^Psalms 23:1(\D|$)/.test(name));
    assert.ok(key, "the package holds Psalm 23:1");
    return flat(file[key][0].quote);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

describe("the program's carried content host, offline", () => {
  let app;
  let presses = 0;
  // The presses from a fresh start to the reader on the KJV, which both roads begin with.
  let toReader = 0;
  const press = (target) => {
    presses += 1;
    return app.click("main", target);
  };

  before(async () => {
    app = await startApp({ env });
    await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "only main left" });
    await app.use("main");
    await app.webdriver("POST", "/window/rect", { width: 1280, height: 900 });
    await recordProgress(app);
  });
  after(async () => {
    if (app) await app.stop();
  });

  test("the Treasury of David on Psalm 23 installs from the carried copy with its progress and is shown", async () => {
    const quote = davidOnPsalm23();
    // A fresh profile starts at Home, whose reading card opens the reader.
    await app.waitFor(async () => (await bodyText(app)).includes("Start reading"), { timeout: 30000, message: "Home's reading card" });
    await press({ css: "[data-home-reading] button", text: "Start reading" });
    await app.waitFor(async () => !!(await shownTranslation(app)), { timeout: 30000, message: "a Bible in the reader" });
    if ((await shownTranslation(app)) !== "KJV") {
      presses += 2;
      assert.ok(await chooseTranslation(app, "KJV"), "the built-in KJV is offered");
    }
    toReader = presses;
    presses += 3;
    await choosePassage(app, { search: "Psalms", bookCode: "PSA", chapter: 23 });
    await app.waitFor(async () => /^Psalms? 23$/.test((await heading(app)) ?? ""), { timeout: 20000, message: "Psalm 23" });
    // A recording is offered for the chapter only by a build whose audio hosts are real.
    assert.equal(await app.run("main", "return !!document.querySelector(\"button[aria-label='Listen to chapter']\")"), audioHostsReal);

    await press("button[aria-label='Study mode']");
    const select = await app.run("main", "return document.querySelector(\"[data-chapter-text] button[aria-label$=' 23:1']\")?.getAttribute('aria-label')");
    assert.ok(select, "verse 1 can be selected");
    await press(`button[aria-label='${select}']`);
    // No study data of this build holds cross references: the selection bar offers no tool
    // that could only say there are none.
    assert.deepEqual(await selectionTools(app), ["Strong’s", "Commentaries", "Compare versions"]);
    await press({ css: "[data-selection-bar] button", text: "Commentaries" });
    const panel = "section[aria-label=Commentaries]";
    await app.waitFor(async () => (await app.run("main", "return document.querySelector(arguments[0])?.innerText ?? ''", panel)).includes("The Treasury of David"), {
      timeout: 20000,
      message: "the commentary catalog",
    });
    const before = (await progress(app)).length;
    await press({ xpath: "//section[@aria-label='Commentaries']//div[@aria-label='The Treasury of David']//button[starts-with(normalize-space(), 'Download ·')]" });
    const start = quote.slice(0, 80);
    await app.waitFor(async () => flat(await app.run("main", "return document.querySelector(arguments[0])?.innerText ?? ''", panel)).includes(start), {
      timeout: 60000,
      message: "the Treasury of David on Psalm 23:1",
    });
    const phases = (await progress(app)).slice(before).map((message) => message.phase);
    assert.deepEqual([...new Set(phases)], ["downloading", "validating", "installing"], String(phases));
    await app.screenshot("carried-treasury-of-david");
    assert.ok(presses < 16, `${presses} presses to the Treasury of David on Psalm 23`);
  });

  test("Strong's for John 3:16 and its lexicon install from the carried copy with their progress", async () => {
    // The commentary opened in a study tab of the split view: back to the reader, where a fresh
    // start would be after its first presses (not counted twice).
    await app.click("main", { xpath: "//nav//*[self::a or self::button][normalize-space()='Bible']" });
    presses = toReader + 3;
    await choosePassage(app, { search: "John", bookCode: "JHN", chapter: 3 });
    await app.waitFor(async () => (await heading(app)) === "John 3", { timeout: 20000, message: "John 3" });
    await press("button[aria-label='Select John 3:16']");
    await press({ css: "[data-selection-bar] button", text: "Strong’s" });
    await app.waitFor(async () => (await bodyText(app)).includes("Add the Strong’s dictionary and KJV verse tags"), { timeout: 20000, message: "the study package card" });
    await app.screenshot("carried-strongs-offer");
    const first = (await progress(app)).length;
    await press({ css: "button", prefix: "Save study resources · " });
    await app.waitFor(async () => (await bodyText(app)).includes("Strong’s tags for the KJV passage at 3:16"), { timeout: 120000, message: "the installed package" });
    // The dictionary writes the stress accent too ("agapáō"): compared without it.
    const text = withoutStress(await bodyText(app));
    assert.match(text, /G25 \S+ agapaō/, "G25 agapaō among the verse's words");
    const phases = (await progress(app)).slice(first).map((message) => message.phase);
    assert.deepEqual([...new Set(phases)], ["downloading", "validating", "installing"], String(phases));
    await app.screenshot("carried-strongs-installed");
    // The package this build makes holds no cross references, and the library says so: the
    // study tab offers the other three tools.
    const study = await app.invoke("main", "get_passage_study", { bookCode: "JHN", chapter: 3, verse: "16" });
    assert.equal(study.ok, true, study.error);
    assert.equal(study.value.referencesInstalled, false);
    assert.deepEqual(await app.run("main", "return [...document.querySelectorAll(\"[aria-label='Passage study'] > div [role=tab]\")].filter((tab) => tab.offsetParent).map((tab) => tab.textContent)"), [
      "Strong’s",
      "Commentaries",
      "Compare versions",
    ]);

    const before = (await progress(app)).length;
    // The lexicon's card in the Strong's tab shown (the commentaries tab, which followed its
    // reader to John 3, has download buttons of its own in its hidden panel).
    await press({ css: "[role=tabpanel]:not([hidden]) button", prefix: "Download · " });
    await app.waitFor(async () => !!(await app.run("main", "return [...document.querySelectorAll('details > summary')].some((s) => s.textContent === \"Strong's Greek and Hebrew dictionaries\")")), {
      timeout: 60000,
      message: "the installed lexicon edition",
    });
    const edition = (await progress(app)).slice(before).map((message) => message.phase);
    assert.deepEqual([...new Set(edition)], ["downloading", "validating", "installing"], String(edition));
    for (const [number, word] of [["G25", "agapaō"], ["H430", "God"]]) {
      const senses = await app.invoke("main", "get_step_lexicon", { number });
      assert.equal(senses.ok, true, senses.error);
      assert.ok(senses.value.length > 0, `${number} has senses`);
      assert.ok(senses.value.some((sense) => withoutStress(`${sense.transliteration} ${sense.gloss} ${sense.definition}`).includes(word)), `${number}: ${JSON.stringify(senses.value)}`);
    }
    assert.ok(presses < 16, `${presses} presses to Strong's for John 3:16 and the lexicon`);
  });
});
