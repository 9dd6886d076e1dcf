// A note that carries a word-study attachment: stored through the note command (which checks the
// attachment), it comes back after a restart with its card in the note editor — the word, its
// headword and Strong's number, and the Greek verse under "Word details".
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";
import { copyHome, startApp } from "./harness.mjs";

const text = (app, css) => app.run("main", "return document.querySelector(arguments[0])?.textContent ?? null", css);

// John 1:1 as the SBL Greek New Testament prints it.
const greek = "Ἐν ἀρχῇ ἦν ὁ λόγος, καὶ ὁ λόγος ἦν πρὸς τὸν θεόν, καὶ θεὸς ἦν ὁ λόγος.";
const study = {
  version: 1,
  source: "sblgnt",
  reference: "John 1:1",
  word: "λόγος",
  lemma: "λόγος",
  strongs: "G3056",
  definition: null,
  englishPhrase: null,
  greekText: greek,
  details: ["Part of speech: noun; Case: nominative; Number: singular; Gender: masculine"],
  sources: ["SBL Greek New Testament, John 1:1."],
  provenance: ["Attached to the note by hand."],
};
const content = {
  type: "doc",
  content: [
    { type: "paragraph", content: [{ type: "text", text: "The Word was with God." }] },
    { type: "wordStudyContext", attrs: { data: study } },
  ],
};

describe("a word-study attachment", () => {
  const homes = [];
  const apps = [];
  after(async () => {
    for (const app of apps) await app.stop();
    for (const home of homes) rmSync(home, { recursive: true, force: true });
  });

  test("is stored with its note and shown again after a restart", async () => {
    const first = await startApp();
    apps.push(first);
    await first.waitForMain();
    const refused = await first.invoke("main", "save_note", { request: { verses: [], title: "Broken study", content: { ...content, content: [{ type: "wordStudyContext", attrs: { data: { ...study, strongs: "G0" } } }] } } });
    assert.equal(refused.ok, false, "an attachment that breaks its record's rules is refused");
    const saved = await first.invoke("main", "save_note", { request: { verses: [], title: "In the beginning", content } });
    assert.equal(saved.ok, true, saved.error);

    await first.close();
    const kept = mkdtempSync(join(tmpdir(), "eluvora-e2e-word-study-"));
    homes.push(kept);
    copyHome(first.home, kept);

    const second = await startApp({ setupHome: ({ home }) => copyHome(kept, home) });
    apps.push(second);
    await second.waitForMain();
    await second.run("main", "window.location.hash = '#/notes'");
    await second.waitFor(async () => (await text(second, "[data-testid=notes-list]"))?.includes("In the beginning"), { timeout: 20000, message: "the note in the list" });
    await second.click("main", "[data-testid=notes-list] li button");
    await second.waitFor(async () => (await text(second, "[aria-label='Note content']"))?.includes("λόγος · λόγος · G3056"), { timeout: 20000, message: "the attachment's card" });
    const card = await text(second, "[aria-label='Note content']");
    assert.match(card, /John 1:1 · SBLGNT \/ MorphGNT/);
    assert.ok(card.includes(greek), "the Greek verse under the word details");
    assert.ok(card.includes("The Word was with God."), "the note's own text");
    await second.screenshot("word-study-after-restart");
  });
});
