// Note windows end to end: the real program under Xvfb with the host's test pages. A note
// opens in a second window labelled after it, a second open brings that window forward
// instead of making another, the window rule follows the calling window, and closing the
// note window tells "main".
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";

const documentOf = (text) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

describe("note windows", () => {
  let app;
  let id;
  let label;
  before(async () => {
    app = await startApp({ testPages: true, compositing: true });
    await app.labels();
    assert.deepEqual(await app.invoke("main", "finish_startup", { failed: false }), { ok: true, value: null });
    await app.waitFor(async () => (await app.labels()).join() === "main", { message: "only main left" });
    const saved = await app.invoke("main", "save_note", {
      request: { verses: [], title: "Sermon draft", content: documentOf("In the beginning") },
    });
    assert.equal(saved.ok, true, saved.error);
    id = saved.value.id;
    label = `note-editor-${id}`;
  });
  after(async () => app && (await app.stop()));

  test("open_note_window opens a second window labelled after the note", async () => {
    assert.deepEqual(await app.invoke("main", "focus_note_window", { id }), { ok: true, value: false });
    assert.deepEqual(await app.invoke("main", "open_note_window", { id }), { ok: true, value: null });
    await app.waitFor(async () => (await app.labels()).join() === `main,${label}`, { message: "the note window" });
    await app.use(label);
    const rect = await app.webdriver("GET", "/window/rect");
    assert.equal(rect.width, 980);
    assert.equal(rect.height, 780);
    await app.screenshot("notes-window-open");
  });

  test("a second open focuses the window instead of opening another", async () => {
    assert.deepEqual(await app.invoke("main", "open_note_window", { id }), { ok: true, value: null });
    assert.deepEqual(await app.invoke("main", "focus_note_window", { id }), { ok: true, value: true });
    assert.deepEqual(await app.labels(), ["main", label]);
    assert.deepEqual(await app.invoke("main", "open_note_window", { id: 0 }), { ok: false, error: "This note is unavailable." });
  });

  test("while it is open, only the note's own window may change the note", async () => {
    const request = { id, verses: [], title: "Changed", content: documentOf("Changed") };
    assert.deepEqual(await app.invoke("main", "save_note", { request }), {
      ok: false,
      error: "This note is open in another window.",
    });
    const own = await app.invoke(label, "save_note", { request });
    assert.equal(own.ok, true, own.error);
    assert.equal(own.value.title, "Changed");
  });

  test("closing it sends note-window-closed to main", async () => {
    await app.runAsync(
      "main",
      `const done = arguments[0];
       window.__closed = [];
       window.eluvora.listen("note-window-closed", (event) => window.__closed.push(event.payload));
       done();`,
    );
    await app
      .runAsync(label, `const done = arguments[0]; window.eluvora.window.close().then(() => done("closed"), (e) => done(e.message));`)
      .catch(() => {});
    await app.waitFor(async () => (await app.labels()).join() === "main", { message: "the note window to close" });
    const closed = await app.waitFor(async () => {
      const seen = await app.run("main", "return window.__closed");
      return seen.length ? seen : null;
    }, { message: "note-window-closed in main" });
    assert.deepEqual(closed, [null]);
    assert.deepEqual(await app.invoke("main", "focus_note_window", { id }), { ok: true, value: false });
    assert.deepEqual(await app.invoke("main", "delete_note", { id }), { ok: true, value: null });
  });
});
