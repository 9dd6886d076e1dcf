// The host and the start-up flow, end to end: the real program under Xvfb with the host's own
// test pages in both windows (the interface's pages report start-up by themselves).
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startApp } from "./harness.mjs";

const mediaBytes = Buffer.from([0, 1, 2, 250, 251, 252, 10, 13, 0x49, 0x44, 0x33]);
// A 1×1 PNG, so a page can show it.
const pixelPng = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==", "base64");

function setupHome({ home, dataDir }) {
  mkdirSync(join(dataDir, "media"), { recursive: true });
  writeFileSync(join(dataDir, "media", "clip one.mp3"), mediaBytes);
  writeFileSync(join(dataDir, "media", "pixel.png"), pixelPng);
  writeFileSync(join(dataDir, "outside.txt"), "not media");
}

describe("start-up flow", () => {
  let app;
  before(async () => {
    app = await startApp({ testPages: true, setupHome });
  });
  after(async () => app && (await app.stop()));

  test("splash is shown and main is hidden at start", async () => {
    assert.deepEqual(await app.labels(), ["main", "splash"]);
    assert.equal(await app.run("main", "return document.visibilityState"), "hidden");
    assert.equal(await app.run("splash", "return document.visibilityState"), "visible");
    const rect = await app.webdriver("GET", "/window/rect");
    assert.equal(rect.width, 720);
    assert.equal(rect.height, 440);
    // The build's prepared library may already be copied in, but no command has opened it yet:
    // an open library in write-ahead-log mode has its log file beside it.
    assert.equal(existsSync(join(app.dataDir, "library.sqlite-wal")), false, "no data command ran, so the library was never opened");
    await app.screenshot("host-start");
  });

  test("a command invoked from a page answers; unknown names and bad arguments get the host's text", async () => {
    assert.deepEqual(await app.invoke("main", "get_startup_state"), {
      ok: true,
      value: { stage: "starting", preview: false, complete: false },
    });
    assert.deepEqual(await app.invoke("main", "get_startup_statE"), { ok: false, error: "Command get_startup_statE not found" });
    assert.deepEqual(await app.invoke("main", "set_startup_stage", { stage: "Library" }), {
      ok: false,
      error:
        "invalid args `stage` for command `set_startup_stage`: unknown variant `Library`, expected one of `starting`, `library`, `study`, `workspace`, `ready`, `failed`",
    });
    assert.deepEqual(await app.invoke("splash", "get_android_accessibility"), {
      ok: true,
      value: { fontScale: 1, screenReader: false },
    });
  });

  test("the splash's refusals", async () => {
    assert.deepEqual(await app.invoke("splash", "finish_startup", { failed: false }), {
      ok: false,
      error: "Only the main window can finish startup.",
    });
    assert.deepEqual(await app.invoke("splash", "set_startup_stage", { stage: "study" }), {
      ok: false,
      error: "Only the main window can report startup progress.",
    });
    assert.deepEqual(await app.invoke("main", "cancel_startup"), { ok: false, error: "This action belongs to the startup window." });
  });

  test("the splash cannot use a window host command", async () => {
    const result = await app.runAsync(
      "splash",
      `const done = arguments[0];
       window.eluvora.window.close().then(() => done("closed"), (e) => done("refused: " + e.message));`,
    );
    assert.equal(result, "refused: window.close not allowed on window splash");
    const drag = await app.runAsync("splash", `const done = arguments[0]; window.eluvora.window.startDragging().then(() => done("ok"), (e) => done(e.message));`);
    assert.equal(drag, "ok");
    const openFromSplash = await app.runAsync(
      "splash",
      `const done = arguments[0]; window.eluvora.opener.openUrl("https://example.org/").then(() => done("opened"), (e) => done(e.message));`,
    );
    assert.equal(openFromSplash, "opener.open_url not allowed on window splash");
    assert.deepEqual(await app.labels(), ["main", "splash"]);
  });

  test("the opener keeps to its scopes", async () => {
    const attempt = (call) =>
      app.runAsync("main", `const done = arguments[0]; (${call}).then(() => done("opened"), (e) => done(e.message));`);
    assert.equal(await attempt(`window.eluvora.opener.openUrl("file:///etc/passwd")`), "The link opener may not open file:///etc/passwd");
    assert.equal(await attempt(`window.eluvora.opener.openUrl("javascript:alert(1)")`), "The link opener may not open javascript:alert(1)");
    assert.equal(await attempt(`window.eluvora.opener.openPath("/etc/passwd")`), "The path is outside the Downloads folder.");
    assert.equal(
      await attempt(`window.eluvora.opener.revealItemInDir(${JSON.stringify(join(app.home, "Downloads", "..", ".bashrc"))})`),
      "The path is outside the Downloads folder.",
    );
  });

  test("command names are read whole: with a NUL or a lone surrogate inside they are no command", async () => {
    // The name is written as a script literal, and the answer comes back as JSON, so neither
    // the driver nor the test turns its characters into others.
    const attempt = async (literal) =>
      JSON.parse(
        await app.runAsync(
          "main",
          `const done = arguments[0];
           window.eluvora.invoke(${literal}).then((v) => done(JSON.stringify({ ok: v })), (e) => done(JSON.stringify({ error: e.message })));`,
        ),
      );
    for (const [literal, error] of [
      ['"get_startup_state\\u0000"', "Command get_startup_state\u0000 not found"],
      ['"get_startup_state\\u0000xyz"', "Command get_startup_state\u0000xyz not found"],
      ['"\\u0000get_startup_state"', "Command \u0000get_startup_state not found"],
      ['"get_\\uD800startup_state"', "Command get_\\ud800startup_state not found"],
      ['"get_startup_state\\uDC00"', "Command get_startup_state\\udc00 not found"],
      // Answers with a few characters beyond ASCII reach the page escaped, mostly non-ASCII ones
      // as written: either way the page reads the same text.
      ['"get_caf\\u00e9\\u2028\\u2029\\ud83d\\ude00_state"', "Command get_caf\u00e9\u2028\u2029\ud83d\ude00_state not found"],
      ['"\\u05d0\\u05d1\\u05d2\\u05d3\\u05d4\\u05d5\\u05d6\\u05d7\\u05d8\\u05d9\\u05da\\u05db\\u05dc\\u05dd\\u05de\\u05df\\u05e0\\u05e1\\u05e2\\u05e3"', "Command \u05d0\u05d1\u05d2\u05d3\u05d4\u05d5\u05d6\u05d7\u05d8\u05d9\u05da\u05db\u05dc\u05dd\u05de\u05df\u05e0\u05e1\u05e2\u05e3 not found"],
    ]) {
      assert.deepEqual(await attempt(literal), { error }, literal);
    }
    assert.deepEqual(await attempt('"get_startup_state"'), { ok: { stage: "starting", preview: false, complete: false } });
  });

  test("a subframe on another origin can neither invoke nor show the user's media", async () => {
    await app.use("main");
    const image = join(app.dataDir, "media", "pixel.png");
    await app.webdriver("POST", "/url", { url: `eluvora://localhost/__test/frames.html#${encodeURIComponent(image)}` });
    const report = await app.runAsync("main", "const done = arguments[0]; window.__frameReport.then(done);");
    assert.equal(report.bridge, "undefined");
    assert.match(report.parentBridge, /^blocked/);
    for (const attempt of [report.handler, report.forged]) {
      assert.ok(attempt === "absent" || attempt.startsWith("rejected") || attempt.includes("may not call the host"), attempt);
      assert.ok(!attempt.includes("starting"), attempt);
    }
    assert.ok(report.assetFetch.startsWith("refused") || report.assetFetch === "status 403", report.assetFetch);
    assert.equal(report.assetImage, "refused");
    await app.webdriver("POST", "/url", { url: "eluvora://localhost/__test/index.html" });
    await app.waitFor(async () => (await app.run("main", "return typeof window.eluvora")) === "object");
  });

  test("the window refuses outside addresses before any request goes out; frames load only the video page", async () => {
    const requests = [];
    const outside = createServer((request, response) => {
      requests.push(`${request.method} ${request.url}`);
      response.writeHead(200, { "content-type": "text/html" });
      response.end("<!doctype html><title>outside</title><script>parent.postMessage('outside frame loaded', '*')</script>");
    });
    await new Promise((r) => outside.listen(0, "127.0.0.1", r));
    const address = `http://127.0.0.1:${outside.address().port}`;
    try {
      await app.use("main");
      // A refused navigation never loads, so the driver would wait out its whole page-load
      // timeout (five minutes) before it answers: for this one it waits a few seconds.
      await app.webdriver("POST", "/timeouts", { pageLoad: 5000 });
      try {
        await app.webdriver("POST", "/url", { url: `${address}/driver` }).catch(() => {});
      } finally {
        await app.webdriver("POST", "/timeouts", { pageLoad: 300000 });
      }
      await app.run("main", "location.assign(arguments[0] + '/assign'); return true", address);
      await app.run(
        "main",
        `const form = document.createElement("form");
         form.method = "post";
         form.action = arguments[0] + "/form";
         const field = document.createElement("input");
         field.name = "text";
         field.value = "sent";
         form.append(field);
         document.body.append(form);
         form.submit();
         return true;`,
        address,
      );
      const framed = await app.runAsync(
        "main",
        `const [address, done] = arguments;
         const seen = [];
         window.addEventListener("message", (e) => seen.push(e.data));
         for (const src of [address + "/frame", "data:text/html,<script>parent.postMessage('data frame loaded', '*')<\/script>"]) {
           const frame = document.createElement("iframe");
           frame.src = src;
           document.body.append(frame);
         }
         setTimeout(() => done(seen), 1500);`,
        address,
      );
      assert.deepEqual(framed, []);
      assert.deepEqual(requests, []);
      const page = await app.run("main", "return [location.protocol, document.title]");
      assert.deepEqual(page, ["eluvora:", "Eluvora host test: main"]);

      // The video page server's own pages do load in a frame.
      const origin = await app.invoke("main", "get_video_player_origin");
      assert.equal(origin.ok, true, origin.error);
      assert.deepEqual(await app.invoke("main", "set_video_player_catalog", { ids: ["abcdefghijk"] }), { ok: true, value: null });
      await app.run(
        "main",
        "const f = document.createElement('iframe'); f.id = 'video'; f.src = arguments[0] + '/abcdefghijk'; document.body.append(f); return true",
        origin.value,
      );
      const frame = await app.webdriver("POST", "/element", { using: "css selector", value: "#video" });
      const title = await app.waitFor(
        async () => {
          await app.webdriver("POST", "/frame", { id: frame });
          try {
            return await app.webdriver("POST", "/execute/sync", {
              script: "const player = document.querySelector('iframe'); return player && player.title",
              args: [],
            });
          } finally {
            await app.webdriver("POST", "/frame/parent", {});
          }
        },
        { message: "the video page in its frame" },
      );
      assert.equal(title, "YouTube");
    } finally {
      outside.close();
      await app.webdriver("POST", "/url", { url: "eluvora://localhost/__test/index.html" });
    }
  });

  test("the window refuses the empty documents as its own page: it keeps its page and bridge", async () => {
    await app.use("main");
    try {
      for (const target of ["about:blank", "about:blank#top", "about:srcdoc"]) {
        // The page marks itself, asks for the empty document, and a moment later changes only its
        // fragment: a page that was left never gets that far.
        await app.run(
          "main",
          `window.__kept = arguments[0];
           location.href = arguments[0];
           setTimeout(() => { location.hash = "after"; }, 300);
           return true`,
          target,
        );
        const state = await app.waitFor(
          async () => {
            const now = await app
              .webdriver("POST", "/execute/sync", {
                script: "return [location.protocol, location.hash, window.__kept ?? null, typeof window.eluvora]",
                args: [],
              })
              .catch(() => null);
            return now && (now[0] !== "eluvora:" || now[1] === "#after") ? now : null;
          },
          { message: `the outcome of ${target}` },
        );
        assert.deepEqual(state, ["eluvora:", "#after", target, "object"], target);
      }
    } finally {
      await app.webdriver("POST", "/url", { url: "eluvora://localhost/__test/index.html" });
      await app.waitFor(async () => (await app.run("main", "return typeof window.eluvora")) === "object");
    }
  });

  test("a page fetches media through the asset scheme, and nothing outside media", async () => {
    const media = join(app.dataDir, "media", "clip one.mp3");
    const outside = join(app.dataDir, "outside.txt");
    const fetchBytes = `const [path, done] = arguments;
      fetch(window.eluvora.convertFileSrc(path)).then(async (r) => done({ status: r.status, bytes: [...new Uint8Array(await r.arrayBuffer())] }),
        (e) => done({ error: String(e) }));`;
    const inside = await app.runAsync("main", fetchBytes, media);
    assert.equal(inside.status, 200);
    assert.deepEqual(inside.bytes, [...mediaBytes]);
    for (const path of [outside, join(app.dataDir, "media", "..", "outside.txt"), "/etc/passwd"]) {
      const refused = await app.runAsync("main", fetchBytes, path);
      assert.ok(refused.error || refused.status === 403, JSON.stringify(refused));
    }
    // An image asks with the page's origin only when it is a cross-origin request; without
    // one, the host cannot tell the page from a foreign frame and refuses it.
    const showImage = `const [path, crossOrigin, done] = arguments;
      const image = new Image();
      if (crossOrigin) image.crossOrigin = "anonymous";
      image.onload = () => done("shown " + image.naturalWidth + "x" + image.naturalHeight);
      image.onerror = () => done("refused");
      image.src = window.eluvora.convertFileSrc(path);`;
    const image = join(app.dataDir, "media", "pixel.png");
    assert.equal(await app.runAsync("main", showImage, image, true), "shown 1x1");
    assert.equal(await app.runAsync("main", showImage, image, false), "refused");
  });

  test("served files carry the Content-Type of their extension, so pdf.js's wasm compiles as it streams", async () => {
    const typeOf = `const [url, done] = arguments;
      fetch(url).then((r) => done({ status: r.status, type: r.headers.get("Content-Type") }), (e) => done({ error: String(e) }));`;
    for (const [url, type] of [
      ["/pdfjs/wasm/jbig2.wasm", "application/wasm"],
      ["/pdfjs/pdf.worker.min.mjs", "text/javascript; charset=utf-8"],
      ["/pdfjs/standard_fonts/LiberationSans-Regular.ttf", "font/ttf"],
      ["/__test/index.html", "text/html; charset=utf-8"],
    ]) {
      assert.deepEqual(await app.runAsync("main", typeOf, url), { status: 200, type }, url);
    }
    const media = join(app.dataDir, "media", "clip one.mp3");
    const asset = await app.runAsync("main", `const [path, done] = arguments;
      fetch(window.eluvora.convertFileSrc(path)).then((r) => done(r.headers.get("Content-Type")), (e) => done(String(e)));`, media);
    assert.equal(asset, "audio/mpeg");
    const compiled = await app.runAsync("main", `const done = arguments[0];
      WebAssembly.compileStreaming(fetch("/pdfjs/wasm/jbig2.wasm")).then(
        (module) => done({ exports: WebAssembly.Module.exports(module).length > 0 }), (e) => done({ error: String(e) }));`);
    assert.deepEqual(compiled, { exports: true });
  });

  test("an upload for a command that takes none is the page's programming error, not a file's sentence", async () => {
    const begin = `const [command, done] = arguments;
      window.eluvora.upload.begin(command).then((issued) => done({ url: typeof issued.url }), (error) => done({ error: String(error?.message ?? error) }));`;
    assert.deepEqual(await app.runAsync("main", begin, "get_startup_state"), { error: "Command get_startup_state takes no upload" });
    assert.deepEqual(await app.runAsync("main", begin, "restore_notes"), { url: "string" });
  });

  test("the program has a session bus of its own", async () => {
    const environ = readFileSync(`/proc/${app.pid}/environ`, "utf8").split("\0");
    assert.ok(environ.includes(`DBUS_SESSION_BUS_ADDRESS=${app.busAddress}`), app.busAddress);
    assert.match(app.busAddress, /^unix:path=.*eluvora-bus-[^/]+\/socket(,|$)/);
    assert.equal(existsSync(`/proc/${app.busPid}`), true);
  });

  test("a refused or cancelled upload leaves no partial file", async () => {
    const folder = join(app.dataDir, "uploads");
    const partials = () => (existsSync(folder) ? readdirSync(folder).filter((name) => name.endsWith(".part")) : []);
    // Each case sends one body for a notes restore and answers the host's status and text.
    const cases = [
      ["too large", "sent", 413, "This file is larger than this import accepts."],
      ["unknown token", "forged", 404, "This upload is no longer available. Choose the file again."],
      ["not a token", "short", 404, "This upload is no longer available. Choose the file again."],
      ["not a PUT", "get", 405, "Send the file's bytes with PUT."],
    ];
    for (const [name, how, status, text] of cases) {
      const outcome = await app.runAsync(
        "main",
        `const [how, done] = arguments;
         window.eluvora.upload.begin("restore_notes").then(async (issued) => {
           const url = how === "forged" ? issued.url.replace(/[0-9a-f]{64}$/, "0".repeat(64)) : how === "short" ? issued.url.slice(0, -1) : issued.url;
           const response = how === "get" ? await fetch(url) : await fetch(url, { method: "PUT", body: new Uint8Array(issued.maxBytes + 1) });
           done([response.status, await response.text()]);
         }, (error) => done(String(error)));`,
        how,
      );
      assert.deepEqual(outcome, [status, text], name);
      assert.deepEqual(partials(), [], name);
    }

    // A request the page cancels as it goes out leaves no partial file either. This web view
    // hands the host a body whole and says nothing of the cancel, so the host may have taken
    // all of it: then it holds the whole file for its command (the token, sent again, answers
    // 409) until the upload's lifetime ends, as for any upload not taken yet.
    const cancelled = await app.runAsync(
      "main",
      `const done = arguments[0];
       window.eluvora.upload.begin("restore_notes").then(async (issued) => {
         window.__cancelledUpload = issued;
         const controller = new AbortController();
         const sent = fetch(issued.url, { method: "PUT", body: new Uint8Array(issued.maxBytes), signal: controller.signal });
         controller.abort();
         done([await sent.then((r) => "answered " + r.status, (e) => e.name), issued.maxBytes]);
       }, (error) => done(String(error)));`,
    );
    assert.equal(cancelled[0], "AbortError");
    // While the body still arrives the file is partial: wait until the host has let it go or
    // holds it whole.
    const settled = await app.waitFor(
      async () => {
        const status = await app.runAsync(
          "main",
          `const done = arguments[0];
           const issued = window.__cancelledUpload;
           fetch(issued.url, { method: "PUT", body: new Uint8Array(issued.maxBytes + 1) }).then((r) => done(r.status), (e) => done(String(e)));`,
        );
        const sizes = partials().map((name) => statSync(join(folder, name)).size);
        return status !== 409 || sizes[0] === cancelled[1] ? [status, sizes] : null;
      },
      { message: "the cancelled upload let go or held whole" },
    );
    if (settled[0] === 409) assert.deepEqual(settled[1], [cancelled[1]], "the held file is the whole body");
    else assert.deepEqual(settled[1], [], `status ${settled[0]}`);
  });

  test("a file sent in pieces arrives whole, and a piece that does not follow ends its upload", async () => {
    const folder = join(app.dataDir, "uploads");
    const allPartials = () => (existsSync(folder) ? readdirSync(folder).filter((name) => name.endsWith(".part")) : []);
    // The test before may leave an upload it cancelled held whole until its lifetime ends: only
    // the files made here count.
    const before = new Set(allPartials());
    const partials = () => allPartials().filter((name) => !before.has(name));
    // Each list of pieces goes to one upload for a notes restore; answers each piece's status.
    const send = (pieces) =>
      app.runAsync(
        "main",
        `const [pieces, done] = arguments;
         window.eluvora.upload.begin("restore_notes").then(async (issued) => {
           const statuses = [];
           for (const [range, text] of pieces) {
             const response = await fetch(issued.url, { method: "PUT", body: new TextEncoder().encode(text), headers: { "Content-Range": range } });
             statuses.push(response.status);
           }
           done({ statuses, token: issued.token });
         }, (error) => done(String(error)));`,
        pieces,
      );
    const whole = await send([["bytes 0-4/9", '{"not'], ["bytes 5-8/9", 'es":']]);
    assert.deepEqual(whole.statuses, [200, 200]);
    assert.deepEqual(partials().map((name) => statSync(join(folder, name)).size), [9], "the pieces make one file");
    // The restore takes it and reads its text, which is no backup: the file goes either way.
    await app.invoke("main", "restore_notes", { upload: whole.token });
    assert.deepEqual(partials(), []);

    const broken = await send([["bytes 0-4/9", '{"not'], ["bytes 6-8/9", 's":'], ["bytes 5-8/9", 'es":']]);
    assert.deepEqual(broken.statuses, [200, 409, 404]);
    assert.deepEqual(partials(), []);
  });

  test("pages send events to one window or to all, and listeners filter by target", async () => {
    await app.runAsync(
      "main",
      `const done = arguments[0];
       window.__events = [];
       window.__stop = window.eluvora.listen("ping", (e) => window.__events.push(["any", e.event, e.payload]));
       window.eluvora.listen("ping", (e) => window.__events.push(["main", e.payload]), "main");
       window.eluvora.listen("ping", (e) => window.__events.push(["other", e.payload]), "note-editor-1");
       done();`,
    );
    const sent = await app.runAsync(
      "splash",
      `const done = arguments[0];
       window.eluvora.emitTo("main", "ping", { n: 1 }).then(() => window.eluvora.emit("ping", [2])).then(() => done("sent"), (e) => done(e.message));`,
    );
    assert.equal(sent, "sent");
    const events = await app.waitFor(async () => {
      const seen = await app.run("main", "return window.__events");
      return seen.length >= 5 ? seen : null;
    });
    assert.deepEqual(events, [
      ["any", "ping", { n: 1 }],
      ["main", { n: 1 }],
      ["any", "ping", [2]],
      ["main", [2]],
      ["other", [2]],
    ]);
    await app.run("main", "window.__stop(); window.__events = []; return true");
    await app.runAsync("splash", "const done = arguments[0]; window.eluvora.emitTo('main', 'ping', 3).then(() => done());");
    await app.waitFor(async () => (await app.run("main", "return window.__events")).length === 1);
    assert.deepEqual(await app.run("main", "return window.__events"), [["main", 3]]);
  });

  test("channel messages reach onmessage in their order", async () => {
    const received = await app.run(
      "main",
      `const channel = new window.eluvora.Channel();
       const seen = [];
       channel.onmessage = (message) => seen.push(message);
       const id = JSON.stringify(channel).replace(/"/g, "").split(":")[1];
       for (const index of [1, 0, 3, 2]) window.__eluvoraDeliver("channel", id, "", JSON.stringify({ index }), index);
       return [JSON.stringify({ onProgress: channel }), seen.map((m) => m.index)];`,
    );
    assert.match(received[0], /^\{"onProgress":"__CHANNEL__:\d+"\}$/);
    assert.deepEqual(received[1], [0, 1, 2, 3]);
  });

  test("a stage reported from main reaches the splash page as startup-progress", async () => {
    assert.deepEqual(await app.invoke("main", "set_startup_stage", { stage: "workspace" }), { ok: true, value: null });
    assert.deepEqual(await app.invoke("main", "set_startup_stage", { stage: "library" }), { ok: true, value: null });
    const progress = await app.waitFor(async () => {
      const seen = await app.run("splash", "return window.__progress");
      return seen.length >= 2 ? seen : null;
    });
    assert.deepEqual(progress, [
      { stage: "workspace", preview: false, complete: false },
      { stage: "library", preview: false, complete: false },
    ]);
  });

  test("finish_startup from main shows main and closes splash", async () => {
    assert.deepEqual(await app.invoke("main", "finish_startup", { failed: false }), { ok: true, value: null });
    await app.waitFor(async () => (await app.labels()).join() === "main", { message: "the splash to close" });
    await app.waitFor(async () => (await app.run("main", "return document.visibilityState")) === "visible");
    await app.screenshot("host-main-shown");
    assert.deepEqual(await app.invoke("main", "get_startup_state"), {
      ok: true,
      value: { stage: "ready", preview: false, complete: true },
    });
  });
});

describe("cancelling start-up", () => {
  test("cancelling from the splash ends the process with code 0", async () => {
    const app = await startApp({ testPages: true });
    try {
      await app.labels();
      await app.use("splash");
      // The program may end before the driver's call returns.
      await app
        .webdriver("POST", "/execute/sync", { script: "window.eluvora.invoke('cancel_startup'); return true", args: [] })
        .catch(() => {});
      const { code, signal } = await app.exited;
      assert.equal(signal, null);
      assert.equal(code, 0);
    } finally {
      await app.stop();
    }
  });
});

describe("closing windows", () => {
  test("closing the splash window before main was shown ends the process with code 0, and its bus with it", async () => {
    const app = await startApp({ testPages: true });
    try {
      await app.use("splash");
      await app.webdriver("DELETE", "/window").catch(() => {});  // the window's own close, as its frame does
      const { code, signal } = await app.exited;
      assert.equal(signal, null);
      assert.equal(code, 0);
      const deadline = Date.now() + 10000;
      while (existsSync(`/proc/${app.busPid}`) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      assert.equal(existsSync(`/proc/${app.busPid}`), false, "the session bus ended with the program");
    } finally {
      await app.stop();
    }
  });

  test("main's page sees its close request, may keep the window, and the last window's close ends with 0", async () => {
    const app = await startApp({ testPages: true });
    try {
      assert.deepEqual(await app.invoke("main", "finish_startup", { failed: false }), { ok: true, value: null });
      await app.waitFor(async () => (await app.labels()).join() === "main", { message: "the splash to close" });
      await app.runAsync(
        "main",
        `const done = arguments[0];
         window.__closeRequests = 0;
         window.eluvora.window.onCloseRequested(async (event) => {
           window.__closeRequests += 1;
           if (window.__closeRequests === 1) event.preventDefault();  // pending work could not be saved
         }).then(() => done());`,
      );
      await app.run("main", "window.eluvora.window.close(); return true");
      await app.waitFor(async () => (await app.run("main", "return window.__closeRequests")) === 1);
      assert.deepEqual(await app.labels(), ["main"], "a prevented close keeps the window");
      await app.run("main", "window.eluvora.window.close(); return true").catch(() => {});
      const { code } = await app.exited;
      assert.equal(code, 0);
    } finally {
      await app.stop();
    }
  });
});

describe("windows made by command tasks", () => {
  test("a note window opened from a task can close itself, and main hears of it", async () => {
    const app = await startApp({ testPages: true });
    try {
      const content = { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "hello" }] }] };
      const saved = await app.invoke("main", "save_note", { request: { verses: [], title: "Host test", content } });
      assert.equal(saved.ok, true, saved.error);
      const id = saved.value.id;
      await app.run("main", "window.__closed = 0; window.eluvora.listen('note-window-closed', () => window.__closed++); return true");
      assert.deepEqual(await app.invoke("main", "open_note_window", { id }), { ok: true, value: null });
      const label = `note-editor-${id}`;
      await app.waitFor(async () => (await app.labels()).includes(label), { message: "the note window" });
      assert.equal(await app.run(label, "return window.eluvora.label"), label);
      const closed = await app.runAsync(label, "const done = arguments[0]; window.eluvora.window.close().then(() => done('ok'), (e) => done(e.message));").catch(() => "ok");
      assert.equal(closed, "ok");
      await app.waitFor(async () => (await app.run("main", "return window.__closed")) === 1, { message: "note-window-closed" });
      assert.deepEqual(await app.labels(), ["main", "splash"]);
    } finally {
      await app.stop();
    }
  });
});

describe("the program with its interface", () => {
  test("starts from the embedded interface and hands over to main", async () => {
    const app = await startApp();
    try {
      assert.equal(await app.run("main", "return location.origin + location.pathname"), "eluvora://localhost/index.html");
      await app.waitFor(async () => (await app.invoke("main", "get_startup_state")).value?.complete === true, {
        timeout: 60000,
        message: "the interface to finish start-up",
      });
      await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 20000, message: "the splash to close" });
      assert.equal(await app.run("main", "return document.visibilityState"), "visible");
      await app.screenshot("interface-main", { settle: 4000 });

      // The interface's pages reach no other local listener, by any of the ways a page has.
      const requests = [];
      const listener = createServer((request, response) => {
        requests.push(`${request.method} ${request.url}`);
        response.writeHead(200, { "access-control-allow-origin": "*", "content-type": "image/png" });
        response.end(pixelPng);
      });
      listener.on("upgrade", (request, socket) => {
        requests.push(`UPGRADE ${request.url}`);
        socket.destroy();
      });
      await new Promise((r) => listener.listen(0, "127.0.0.1", r));
      try {
        const address = `127.0.0.1:${listener.address().port}`;
        const outcomes = await app.runAsync(
          "main",
          `const [address, done] = arguments;
           window.__violations = [];
           document.addEventListener("securitypolicyviolation", (e) => window.__violations.push([e.effectiveDirective, e.blockedURI]));
           const fetched = fetch("http://" + address + "/fetch").then(() => "answered", () => "refused");
           const image = new Promise((resolve) => {
             const img = new Image();
             img.onload = () => resolve("loaded");
             img.onerror = () => resolve("refused");
             img.src = "http://" + address + "/image.png";
           });
           const socket = new Promise((resolve) => {
             try {
               const ws = new WebSocket("ws://" + address + "/socket");
               ws.onopen = () => resolve("open");
               ws.onerror = () => resolve("refused");
             } catch { resolve("refused"); }
           });
           let beacon;
           try { beacon = navigator.sendBeacon("http://" + address + "/beacon", "x") ? "queued" : "refused"; }
           catch { beacon = "refused"; }
           Promise.all([fetched, image, socket]).then((all) => done([...all, beacon]));`,
          address,
        );
        assert.deepEqual(outcomes.slice(0, 3), ["refused", "refused", "refused"]);

        // The content policy itself refuses an https origin the interface does not use and a
        // loopback port that is not the video page server's, for fetches, images and frames.
        const unlisted = "https://unlisted.eluvora.invalid";
        const refused = await app.runAsync(
          "main",
          `const [address, unlisted, done] = arguments;
           const fetched = (url) => fetch(url).then(() => "answered", () => "refused");
           const frame = document.createElement("iframe");
           frame.src = "http://" + address + "/frame";
           document.body.append(frame);
           const img = new Image();
           img.src = unlisted + "/image.png";
           Promise.all([fetched(unlisted + "/fetch"), fetched("http://" + address + "/other-port")]).then((all) => done(all));`,
          address,
          unlisted,
        );
        assert.deepEqual(refused, ["refused", "refused"]);
        const expected = [
          ["connect-src", `http://${address}`],
          ["connect-src", unlisted],
          ["img-src", unlisted],
          ["frame-src", `http://${address}`],
        ];
        const violations = await app.waitFor(
          async () => {
            const seen = await app.run("main", "return window.__violations");
            return expected.every(([directive, origin]) => seen.some(([d, uri]) => d === directive && uri.startsWith(origin))) ? seen : null;
          },
          { message: "the policy's refusals of the unlisted origins" },
        );
        for (const [, uri] of violations) assert.ok(uri.startsWith(unlisted) || uri.startsWith(`http://${address}`) || uri.startsWith("ws://"), uri);
        // A queued beacon would have gone out by now, with the others.
        assert.deepEqual(requests, []);
      } finally {
        listener.close();
      }
    } finally {
      await app.stop();
    }
  });
});
