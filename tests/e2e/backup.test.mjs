// Study backup and restore end to end in the real window: a note and a highlight are made, the
// study is backed up from Settings into Downloads, and a fresh profile restores that file from
// Settings, previewing it first, then shows the note and the highlight. The program writes the
// backup's file itself around the page's own members, and it is byte for byte the file the page
// used to write whole (the data as get_study_backup answers it, written back by the page's
// JSON.stringify, inside the envelope); the file has its name only once it is whole; and a
// Downloads folder without room leaves no file and shows the system's sentence.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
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
    // Values a JavaScript engine writes back otherwise than the program does: a fraction, and a
    // stored document with a repeated member, array-index keys and numbers in other spellings.
    const listened = await first.invoke("main", "save_media_position", { id: "clip-1", position: 12.5 });
    assert.equal(listened.ok, true, listened.error);
    const stored = JSON.stringify(content).replace('{"type":"doc",', '{"type":"doc","attrs":{"b":1,"10":2.50,"2":1e2,"b":-0.0},');
    execFileSync("sqlite3", [join(first.home, ".local/share/org.eluvora.desktop/library.sqlite")], {
      input: `.timeout 10000\nUPDATE notes SET content = '${stored.replaceAll("'", "''")}' WHERE id = ${note.value.id};\n`,
    });
    // Documents large enough that the backup's file goes to save_export in several pieces.
    const long = "Selah \u1200\u{1F4D6}\n".repeat(320_000);
    const imported = await first.invoke("main", "import_study_resources", { files: [{ name: "Long.txt", text: long }, { name: "Longer.txt", text: `${long}.` }] });
    assert.equal(imported.ok, true, imported.error);
    await first.run("main", "window.location.reload()");

    await openPrivacy(first);
    await first.screenshot("backup-settings");
    await clickButton(first, "Back up study", "[data-study-backup]");
    const downloads = join(first.home, "Downloads");
    // The file has its name only once it is whole: the first time it is seen, it reads as JSON
    // (no part of a JSON object's text short of its end does).
    const whole = (name) => {
      try {
        JSON.parse(readFileSync(join(downloads, name), "utf8"));
        return true;
      } catch {
        return false;
      }
    };
    const seen = await first.waitFor(async () => readdirSync(downloads).find((name) => /^eluvora-study-\d{4}-\d{2}-\d{2}\.json$/.test(name)), {
      timeout: 30000,
      interval: 5,
      message: "the backup file",
    });
    assert.ok(whole(seen), "the backup file is whole when it first has its name");
    assert.deepEqual(readdirSync(downloads), [seen], "nothing else was left in Downloads");
    const name = seen;
    const backup = readFileSync(join(downloads, name), "utf8");
    assert.equal(JSON.parse(backup).format, "eluvora-study");
    assert.ok(backup === JSON.stringify(JSON.parse(backup)), "the file is compact JSON as JSON.stringify writes it");
    assert.ok(backup.includes("God so loved \u1200 \u{1F4D6} \u2028"), "the note's text, its characters as they are");
    const texts = Object.fromEntries(JSON.parse(backup).data.resources.map((entry) => [entry.name, entry.text]));
    assert.ok(texts["Long.txt"] === long && texts["Longer.txt"] === `${long}.`, "the documents' texts, whole");
    // The file the page wrote whole before: the same envelope members around the data as the
    // page's engine writes back get_study_backup's answer, every byte the same.
    const pageWritten = await first.runAsync(
      "main",
      `const [text, done] = arguments;
       const file = JSON.parse(text);
       window.eluvora.invoke("get_study_backup", {}).then((data) =>
         done(JSON.stringify({ format: file.format, version: file.version, backupId: file.backupId, data, preferences: file.preferences, lastActivity: file.lastActivity, workspaces: file.workspaces })),
         (error) => done(String(error)));`,
      backup,
    );
    assert.ok(pageWritten === backup, `the program's file is the page's, byte for byte (first difference at ${[...backup].findIndex((c, k) => c !== pageWritten[k])})`);
    for (const member of ['"attrs":{"2":100,"10":2.5,"b":0}', '"position":12.5']) assert.ok(backup.includes(member), member);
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

  test("a Downloads folder without room for the backup keeps no file and shows the system's sentence", async (t) => {
    const app = await startApp();
    apps.push(app);
    await app.waitForMain();
    const downloads = join(app.home, "Downloads");
    // A Downloads folder of 1 MB: a file system of its own, which needs the right to mount one.
    try {
      execFileSync("mount", ["-t", "tmpfs", "-o", "size=1m", "tmpfs", downloads], { stdio: "pipe" });
    } catch (error) {
      t.skip(`no small file system can be mounted here: ${String(error.stderr ?? error.message).trim()}`);
      return;
    }
    try {
      const imported = await app.invoke("main", "import_study_resources", { files: [{ name: "Big.txt", text: "Selah\n".repeat(400_000) }] });
      assert.equal(imported.ok, true, imported.error);
      await openPrivacy(app);
      await clickButton(app, "Back up study", "[data-study-backup]");
      const sentence = "No space left on device (os error 28)";
      await app.waitFor(async () => (await text(app, "[data-study-backup]"))?.includes(sentence), { timeout: 30000, message: "the failure's sentence" });
      await app.screenshot("backup-no-room");
      assert.ok(!(await text(app, "body")).includes("Study backup saved"));
      assert.deepEqual(readdirSync(downloads), [], "no file, whole or part, and no temporary left");
    } finally {
      execFileSync("umount", [downloads]);
    }
  });
});
