// Many writes at once end to end: the real program on a fresh data folder, where the first
// get_library installs the built-in Bibles. While that install writes, the page sends a burst
// of independent writes (one USX import, a dozen notes, notebooks, sermons, daily progress,
// then reading positions and highlights in the imported Bible); once the install is done it
// sends the same burst again. Every call must succeed: writers wait for one another.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";

// Runs in the page: `round` names the data; with `waitForInstall` the page's own get_library
// (the first-use install on a fresh folder) is sent first and the burst right behind it.
const burstScript = `
const [round, waitForInstall, done] = arguments;
const invoke = (command, args) => window.eluvora.invoke(command, args).then(
  (value) => ({ command, ok: true, value }),
  (error) => ({ command, ok: false, error: error instanceof Error ? error.message : String(error) }));
const doc = (text) => ({ type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] });
const usx = '<usx version="3.0"><book code="GEN" style="id"/><chapter number="1" style="c"/>' +
  '<para style="p"><verse number="1" style="v"/>In the beginning. <verse number="2" style="v"/>And the earth.</para></usx>';

let installed = false;
const install = waitForInstall ? window.eluvora.invoke("get_library", {}).then((library) => { installed = true; return library; }) : null;

const calls = [];
const importing = invoke("import_usx", { request: {
  metadata: { name: "Burst " + round, abbreviation: "BST" + round, language: "en", attribution: "", direction: "ltr" },
  files: [{ name: "GEN.usx", content: usx }] } });
calls.push(importing);
for (let i = 0; i < 12; i += 1) {
  calls.push(invoke("autosave_note", { key: "burst-" + round + "-" + i,
    request: { verses: [], title: "Burst note " + i, content: doc("Note " + round + " " + i) } }));
  calls.push(invoke("save_notebook", { name: "Burst " + round + " notebook " + i }));
}
for (let i = 0; i < 30; i += 1) {
  calls.push(invoke("save_personal_item", { entry: { kind: "sermon", item: { id: "burst-" + round + "-" + i,
    title: "Sermon " + i, outline: "", notes: "", quotations: [], noteKeys: [], resourceIds: [], updatedAt: 1 } } }));
  const date = new Date(Date.UTC(2024, 3 * round, 1 + i)).toISOString().slice(0, 10);
  calls.push(invoke("save_daily_progress", { progress: { date,
    devotionalCompleted: i % 2 === 0, prayerStep: 1, updatedAt: 1 } }));
}
const sentDuringInstall = waitForInstall ? !installed : null;
// Positions and highlights need the imported chapter; they are sent the moment it exists.
calls.push(importing.then((imported) => {
  if (!imported.ok) return [];
  const id = imported.value;
  const more = [];
  for (let i = 0; i < 12; i += 1) more.push(invoke("save_reading_position", { position: [id, "GEN", 1] }));
  for (let i = 0; i < 13; i += 1) {
    more.push(invoke("set_highlights", { position: [id, "GEN", 1], verses: [i % 2 ? "1" : "2"], color: i % 3 ? "blue" : "green" }));
  }
  return Promise.all(more);
}));
Promise.all([Promise.all(calls), install]).then(([answers, library]) => {
  const flat = answers.flat();
  done({
    total: flat.length,
    failures: flat.filter((answer) => !answer.ok).map((answer) => answer.command + ": " + answer.error),
    sentDuringInstall,
    translations: library ? library.translations.length : null,
  });
}, (error) => done({ total: 0, failures: [String(error)] }));
`;

describe("a burst of writes during and after the first-use install", () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.waitFor(async () => (await app.labels()).includes("main"), { timeout: 60000, message: "the main window" });
    // The install and the burst take longer than the driver's default script time.
    await app.webdriver("POST", "/timeouts", { script: 300000 });
  });
  after(async () => {
    await app?.stop();
  });

  test("every one of 110 writes succeeds while the built-in Bibles install", async () => {
    const result = await app.runAsync("main", burstScript, 1, true);
    assert.deepEqual(result.failures, []);
    assert.equal(result.total, 110);
    assert.equal(result.sentDuringInstall, true, "the burst went out before the install had finished");
    assert.ok(result.translations >= 2, `the built-in Bibles are listed (${result.translations})`);
  });

  test("every one of 110 writes succeeds once the install is done", async () => {
    const result = await app.runAsync("main", burstScript, 2, false);
    assert.deepEqual(result.failures, []);
    assert.equal(result.total, 110);
  });

  test("what the bursts wrote is all there", async () => {
    const notes = await app.invoke("main", "get_notes");
    assert.equal(notes.ok, true, notes.error);
    assert.equal(notes.value.filter((note) => note.title.startsWith("Burst note")).length, 24);
    const notebooks = await app.invoke("main", "get_notebooks");
    assert.equal(notebooks.value.filter((notebook) => notebook.name.startsWith("Burst")).length, 24);
    const drafts = await app.invoke("main", "get_note_drafts");
    assert.equal(drafts.value.filter((draft) => draft.key.startsWith("burst-")).length, 24);
    const highlights = await app.invoke("main", "get_highlights");
    assert.equal(highlights.value.filter((highlight) => highlight.abbreviation.startsWith("BST")).length, 4);
  });
});
