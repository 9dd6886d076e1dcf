// Study backup and restore end to end in the real window: a note and a highlight are made, the
// study is backed up from Settings into Downloads, and a fresh profile restores that file from
// Settings, previewing it first, then shows the note and the highlight. The backup's file is
// exactly the text the page builds (compact JSON, as JSON.stringify writes it), written byte for
// byte as save_export writes that text sent in the message; documents large enough that the
// file travels in several pieces arrive whole.
import assert from "node:assert/strict";
import { readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import { startApp } from "./harness.mjs";


const text = (app, css) => app.run("main", "return document.querySelector(arguments[0])?.textContent ?? null", css);
const clickButton = (app, label, scope = "body") => app.click("main", { css: `${scope} button`, text: label });
async function openPrivacy(app) {
  await app.waitForMain();
  await app.waitFor(async () => app.run("main", "return !!document.querySelector('button[aria-label=Settings], button')"), { message: "the shell" });
  await app.click("main", { xpath: "//button[@aria-label='Settings' or normalize-space()='Settings']" });
  await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-settings]')"), { message: "the settings dialog" });
  await clickButton(app, "Privacy & data", "[data-settings]");
  await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-study-backup]')"), { message: "the backup controls" });
}

describe("study backup and restore in the real window", () => {
  const apps = [];
  after(async () => {
    for (const app of apps) await app.stop();
  });

  test("a backup made in Settings restores in a fresh profile after its preview", async () => {
    const first = await startApp();
    apps.push(first);
    await first.waitForMain();
    const library = await first.invoke("main", "get_library");
    assert.equal(library.ok, true, library.error);
    const kjv = library.value.translations.find((translation) => translation.abbreviation === "KJV");
    const position = { translationId: kjv.id, bookCode: "JHN", chapter: 3 };
    const content = { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "God so loved \u1200 \u{1F4D6} \u2028 \"quoted\"" }] }] };
    const note = await first.invoke("main", "save_note", { request: { position, verses: ["16"], title: "Backed-up note", content, tags: ["love"] } });
    assert.equal(note.ok, true, note.error);
    const highlight = await first.invoke("main", "set_highlight", { position, verse: "16", color: "green" });
    assert.equal(highlight.ok, true, highlight.error);
    // Documents large enough that the backup's file goes to save_export in several pieces.
    const long = "Selah \u1200\u{1F4D6}\n".repeat(320_000);
    const imported = await first.invoke("main", "import_study_resources", { files: [{ name: "Long.txt", text: long }, { name: "Longer.txt", text: `${long}.` }] });
    assert.equal(imported.ok, true, imported.error);
    await first.run("main", "window.location.reload()");

    await openPrivacy(first);
    await first.screenshot("backup-settings");
    await clickButton(first, "Back up study", "[data-study-backup]");
    const downloads = join(first.home, "Downloads");
    // The file takes its name when its writing begins: it is whole once it reads as JSON (no part
    // of a JSON object's text short of its end does).
    const whole = (name) => {
      try {
        JSON.parse(readFileSync(join(downloads, name), "utf8"));
        return true;
      } catch {
        return false;
      }
    };
    await first.waitFor(async () => readdirSync(downloads).some((name) => /^eluvora-study-\d{4}-\d{2}-\d{2}\.json$/.test(name) && whole(name)), {
      timeout: 30000,
      message: "the backup file, whole",
    });
    const name = readdirSync(downloads).find((entry) => entry.startsWith("eluvora-study-"));
    const backup = readFileSync(join(downloads, name), "utf8");
    assert.equal(JSON.parse(backup).format, "eluvora-study");
    assert.equal(backup, JSON.stringify(JSON.parse(backup)), "the file is the page's compact JSON");
    assert.ok(backup.includes("God so loved \u1200 \u{1F4D6} \u2028"), "the note's text, its characters as they are");
    const texts = Object.fromEntries(JSON.parse(backup).data.resources.map((entry) => [entry.name, entry.text]));
    assert.ok(texts["Long.txt"] === long && texts["Longer.txt"] === `${long}.`, "the documents' texts, whole");
    // The same text sent in the message writes the same bytes.
    const bytes = readFileSync(join(downloads, name));
    const inline = await first.invoke("main", "save_export", { name: "inline.json", contents: backup });
    assert.equal(inline.ok, true, inline.error);
    assert.ok(readFileSync(inline.value).equals(bytes), "the upload's file and the message's file are the same bytes");
    rmSync(inline.value);

    const second = await startApp();
    apps.push(second);
    await openPrivacy(second);
    // The file as the user picks it in the file chooser.
    await second.run(
      "main",
      `const input = document.querySelector('input[aria-label="Choose study backup"]');
       const transfer = new DataTransfer();
       transfer.items.add(new File([arguments[0]], arguments[1], { type: "application/json" }));
       input.files = transfer.files;
       input.dispatchEvent(new Event("change", { bubbles: true }));`,
      backup,
      name,
    );
    await second.waitFor(async () => (await text(second, "[data-restore-preview]"))?.includes("Notes11"), { timeout: 30000, message: "the preview" });
    assert.equal((await second.invoke("main", "get_notes")).value.length, 0, "the preview wrote nothing");
    await second.screenshot("backup-restore-preview");
    await clickButton(second, "Restore study", "[data-study-restore]");
    await second.waitFor(async () => !(await second.run("main", "return !!document.querySelector('[data-restore-preview]')")), { timeout: 30000, message: "the restore" });
    const recovery = readdirSync(join(second.home, "Downloads")).filter((entry) => entry.startsWith("eluvora-before-restore-"));
    assert.equal(recovery.length, 1, "the recovery copy");

    if (await second.run("main", "return !!document.querySelector('[data-settings]')")) {
      await second.click("main", "[role=dialog] [aria-label='Close settings']");
    }
    await second.run("main", "window.location.hash = '#/notes'");
    await second.waitFor(async () => (await second.run("main", "return document.body.textContent")).includes("Backed-up note"), { timeout: 30000, message: "the note on the Notes page" });
    await second.screenshot("backup-restored-notes");
    await second.run("main", "window.location.hash = '#/highlights'");
    await second.waitFor(async () => (await second.run("main", "return document.body.textContent")).includes("John 3:16"), { timeout: 30000, message: "the highlight on the Highlights page" });
    await second.screenshot("backup-restored-highlights");
    const highlights = await second.invoke("main", "get_highlights");
    assert.equal(highlights.value.length, 1);
  });
});
