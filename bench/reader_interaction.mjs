// Reader benchmark in the real program under Xvfb (run by hand, not a test):
//   node bench/reader_interaction.mjs [runs] [parts]
//   parts: a comma-separated choice of next, find and get_chapter (default all); with a choice the
//   program starts once for the cold start, since that start is the program the parts measure.
// 1. Cold start: from launching the program (after its profile was copied) to the first chapter
//    text painted in "main" with the start page "Bible" (the page's
//    "eluvora-first-chapter-painted" mark), median of runs.
// 2. On Psalm 119 (KJV, the longest chapter), each against its floor, the two taking turns:
//    - "Next" from Psalm 118 to Psalm 119 painted; floor: the same final chapter DOM inserted at
//      once in its place (the reader's own text hidden meanwhile);
//    - a keystroke in the find bar to the painted result (the query's last letter typed into the
//      focused field after the rest of it, by the editor's typing command, as a key press types
//      it); floor: CSS Custom Highlight ranges for the same matches, made from the rendered text
//      and painted; a second floor adds what any keystroke changes besides the ranges: the
//      letter typed the same way with its input events kept from the reader, and a status text
//      beside it;
//    - `get_chapter` through the page (invoke to answer); floor: a fresh SQLite connection and
//      the select of the row (timed in a Python process beside the bench), plus a round trip of
//      a command name that is answered at once without any work.
//    Medians of repeated runs and the ratio of the medians.
// ELUVORA_BINARY selects the program (default build/eluvora).
import { spawn } from "node:child_process";
import { rmSync } from "node:fs";
import { createInterface } from "node:readline";
import { join } from "node:path";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { onlyMain, prepareReaderProfile } from "./profiles.mjs";
import { chooseChapter } from "../tests/e2e/passagePicker.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 5);
const parts = process.argv[3]?.split(",");
const wanted = (part) => !parts || parts.includes(part);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fmt = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, n=${values.length})`;
const against = (name, real, floor) =>
  console.log(`${name}: ${fmt(real)}\n  floor: ${fmt(floor)}\n  ratio of medians: ${(median(real) / median(floor)).toFixed(2)}×`);

const prepareHome = () => prepareReaderProfile({ env, psalm: 118, prefix: "reader" });

// Runs in the page: resolves with the time from `act()` until `done()` holds and a frame has
// been painted after it (a rendering frame, then a task after it).
const measureInPage = `
  const [kind, value, finish] = arguments;
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const checks = {
    // The status counts the matches, and they are drawn: as marks in the text, or in the layer
    // under it.
    find: () => /^\\d+ \\/ \\d+\\+?$/.test(document.querySelector("[data-find-status]")?.textContent ?? "") &&
      (document.querySelectorAll("[data-chapter-text] mark[data-find-match]").length > 0 || !!document.querySelector("[data-find-layer] [data-find-active]")),
    next: () => document.querySelector("[data-chapter-heading]")?.textContent === value &&
      !!document.querySelector("[data-chapter-text] [data-verse]"),
    insert: () => true,
    ranges: () => true,
    typed: () => true,
  };
  const act = {
    // The query's last letter typed at the end of the focused field, which holds the rest of
    // the query already, through the editor's typing command: the default action of a key
    // press, which sends the input event the bar listens to. (Setting the field's value from a
    // script instead makes this web view repaint the whole window while the field has the
    // focus, a cost no keystroke pays.)
    find: () => {
      const input = document.querySelector("[data-find-bar] input");
      input.setSelectionRange(input.value.length, input.value.length);
      document.execCommand("insertText", false, value.slice(-1));
    },
    next: () => document.querySelector("[data-next-chapter]").click(),
    // The floor of "next": the final chapter DOM (kept by the bench) put in at once.
    insert: () => {
      const text = document.querySelector("[data-chapter-text]");
      const copy = document.createElement("div");
      copy.setAttribute("data-bench-copy", "");
      copy.className = text.className;
      copy.style.cssText = text.style.cssText;
      copy.innerHTML = window.__benchChapter;
      text.style.display = "none";
      text.after(copy);
    },
    // The floor of a find keystroke: highlight ranges for the matches in the rendered texts.
    ranges: () => {
      const query = value.toLowerCase();
      const ranges = [];
      for (const element of document.querySelectorAll("[data-chapter-text] [data-find-at]")) {
        const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const lower = node.data.toLowerCase();
          for (let at = lower.indexOf(query); at >= 0 && ranges.length < 1000; at = lower.indexOf(query, at + query.length)) {
            const range = new Range();
            range.setStart(node, at);
            range.setEnd(node, at + query.length);
            ranges.push(range);
          }
        }
      }
      CSS.highlights.set("bench-floor", new Highlight(...ranges));
    },
    // The second floor: the ranges, plus the field's text and a status beside it, with no reader.
    typed: () => {
      const input = document.querySelector("[data-find-bar] input");
      // Typed as the keystroke is, with its input events kept from the reader.
      const keep = (event) => event.stopImmediatePropagation();
      for (const type of ["beforeinput", "input"]) window.addEventListener(type, keep, true);
      input.setSelectionRange(input.value.length, input.value.length);
      document.execCommand("insertText", false, value.slice(-1));
      for (const type of ["beforeinput", "input"]) window.removeEventListener(type, keep, true);
      let status = document.querySelector("[data-bench-status]");
      if (!status) {
        status = document.createElement("span");
        status.setAttribute("data-bench-status", "");
        status.className = "text-xs tabular-nums";
        input.after(status);
      }
      status.textContent = "1 / " + value.length;
      act.ranges();
    },
  };
  const start = performance.now();
  act[kind]();
  // The script's own work: the event, and the interface's render and commit, which run in
  // microtasks queued during the event.
  Promise.resolve().then(() => Promise.resolve()).then(() => { window.__benchScript = performance.now() - start; });
  const poll = () => {
    if (checks[kind]()) painted().then(() => finish(performance.now() - start));
    else requestAnimationFrame(poll);
  };
  poll();`;

// Runs in the page: the time of one command from invoke to its answer (a refusal counts too).
const invokeInPage = `
  const [name, args, finish] = arguments;
  const start = performance.now();
  window.eluvora.invoke(name, args).then(() => finish(performance.now() - start), () => finish(performance.now() - start));`;

// A Python process that opens the library afresh and selects one chapter row per request,
// answering the time it took in ms.
function sqliteFloor(path) {
  const child = spawn("python3", ["-u", "-c", `
import sqlite3, sys, time
for line in sys.stdin:
    translation, book, chapter = line.split()
    start = time.perf_counter()
    db = sqlite3.connect(${JSON.stringify(path)})
    row = db.execute("SELECT content FROM chapters WHERE translation_id = ?1 AND book_code = ?2 AND number = ?3", (int(translation), book, int(chapter))).fetchone()
    db.close()
    elapsed = (time.perf_counter() - start) * 1000
    print(elapsed if row else -1, flush=True)
`], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  return {
    async time(translation, book, chapter) {
      child.stdin.write(`${translation} ${book} ${chapter}\n`);
      const ms = Number((await lines.next()).value);
      if (!(ms >= 0)) throw new Error("the floor found no row");
      return ms;
    },
    close: () => child.stdin.end(),
  };
}

const heading = (app) => app.run("main", "return document.querySelector('[data-chapter-heading]')?.textContent");

// Opens a chapter of Psalms: a neighbour through Previous or Next, any other from the header.
async function setChapter(app, chapter) {
  const shown = Number((await heading(app))?.replace("Psalms ", ""));
  if (shown === chapter + 1) await app.run("main", `document.querySelector("[data-previous-chapter]").click()`);
  else if (shown === chapter - 1) await app.run("main", `document.querySelector("[data-next-chapter]").click()`);
  else if (shown !== chapter) await chooseChapter(app, chapter);
  await app.waitFor(async () => (await heading(app)) === `Psalms ${chapter}` && (await app.run("main", "return !!document.querySelector('[data-chapter-text] [data-verse]')")), { timeout: 20000 });
  await sleep(300);
}

const saved = await prepareHome();
const cold = [];
let interactive;
try {
  for (let run = 0; run < (parts ? 1 : runs); run += 1) {
    const app = await startApp({ env, setupHome: ({ home }) => copyHome(saved, home) });
    try {
      await onlyMain(app);
      const paintedAt = await app.waitFor(
        () => app.run("main", `const mark = performance.getEntriesByName("eluvora-first-chapter-painted")[0]; return mark ? performance.timeOrigin + mark.startTime : null`),
        { timeout: 30000, message: "the first chapter painted" },
      );
      cold.push(paintedAt - app.launchedAt);
      if (run === (parts ? 0 : runs - 1)) interactive = app;
    } finally {
      if (interactive !== app) await app.stop();
    }
  }
  console.log(`cold start to first chapter painted: ${fmt(cold)}`);

  const app = interactive;
  await setChapter(app, 119);
  await app.run("main", `window.__benchChapter = document.querySelector("[data-chapter-text]").innerHTML;`);
  const next = [];
  const nextFloor = [];
  for (let run = 0; run < (wanted("next") ? runs * 2 : 0); run += 1) {
    await setChapter(app, 118);
    next.push(await app.runAsync("main", measureInPage, "next", "Psalms 119"));
    await setChapter(app, 118);
    nextFloor.push(await app.runAsync("main", measureInPage, "insert", ""));
    await app.run("main", `document.querySelector("[data-bench-copy]").remove(); document.querySelector("[data-chapter-text]").style.display = "";`);
  }
  if (wanted("next")) against("next chapter (Psalm 118 → 119) to painted", next, nextFloor);

  if (wanted("find")) {
    await setChapter(app, 119);
    await app.run("main", "document.querySelector('[data-chapter-text]').focus?.()");
    await app.run("main", `window.dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true }))`);
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-find-bar] input')"));
    await app.run("main", `const style = document.createElement("style"); style.textContent = "::highlight(bench-floor) { background-color: rgb(252 211 77 / 0.6); }"; document.head.append(style);`);
    // Empties the field (the reader's find too) and, given the start of a query, types it into
    // the field as the keystrokes before the timed one would, for the reader or (`kept`) with
    // its input events kept from the reader.
    const clearFind = (typed = "", kept = false) =>
      app.run("main", `const [typed, kept] = arguments; const input = document.querySelector("[data-find-bar] input"); Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ""); input.dispatchEvent(new Event("input", { bubbles: true })); CSS.highlights.delete("bench-floor"); const status = document.querySelector("[data-bench-status]"); if (status) status.textContent = "";
        if (typed) {
          const keep = (event) => event.stopImmediatePropagation();
          if (kept) for (const type of ["beforeinput", "input"]) window.addEventListener(type, keep, true);
          input.focus();
          document.execCommand("insertText", false, typed);
          for (const type of ["beforeinput", "input"]) window.removeEventListener(type, keep, true);
        }`, typed, kept);
    for (const query of ["s", "st", "sta", "stat", "statutes", "a"]) {
      const times = [];
      const floor = [];
      const typedFloor = [];
      const script = [];
      const typedScript = [];
      const readScript = () => app.run("main", "return window.__benchScript");
      for (let run = 0; run < runs * 2; run += 1) {
        await clearFind(query.slice(0, -1));
        await sleep(150);
        times.push(await app.runAsync("main", measureInPage, "find", query));
        script.push(await readScript());
        await clearFind();
        await sleep(150);
        floor.push(await app.runAsync("main", measureInPage, "ranges", query));
        await clearFind(query.slice(0, -1), true);
        await sleep(150);
        typedFloor.push(await app.runAsync("main", measureInPage, "typed", query));
        typedScript.push(await readScript());
      }
      await clearFind(query.slice(0, -1));
      await sleep(150);
      await app.runAsync("main", measureInPage, "find", query);
      const status = await app.run("main", "return document.querySelector('[data-find-status]').textContent");
      const frames = times.filter((ms) => ms > 16.7).length;
      against(`find keystroke "${query}" (${status}) to painted, ${frames} of ${times.length} over one frame`, times, floor);
      console.log(`  floor with the field and a status typed: ${fmt(typedFloor)}, ${typedFloor.filter((ms) => ms > 16.7).length} over one frame\n  ratio of medians: ${(median(times) / median(typedFloor)).toFixed(2)}×`);
      console.log(`  script of the keystroke (event, render, commit, ranges): ${fmt(script)}; of the typed floor: ${fmt(typedScript)}`);
    }
    await clearFind();
    await app.run("main", `document.querySelector("[data-bench-status]")?.remove();`);
  }

  if (wanted("get_chapter")) {
    const library = (await app.invoke("main", "get_library")).value;
    const kjv = library.translations.find((translation) => translation.abbreviation === "KJV");
    const floorProcess = sqliteFloor(join(app.home, ".local/share/org.eluvora.desktop/library.sqlite"));
    try {
      for (const [book, chapter] of [["PSA", 119], ["JHN", 3]]) {
        const position = { translationId: kjv.id, bookCode: book, chapter };
        const command = [];
        const floor = [];
        for (let run = 0; run < runs * 10; run += 1) {
          command.push(await app.runAsync("main", invokeInPage, "get_chapter", { position }));
          const roundTrip = await app.runAsync("main", invokeInPage, "bench_answered_at_once", {});
          floor.push(roundTrip + (await floorProcess.time(kjv.id, book, chapter)));
        }
        against(`get_chapter ${book} ${chapter} through the page`, command, floor);
      }
    } finally {
      floorProcess.close();
    }
  }
  await app.stop();
} finally {
  rmSync(saved, { recursive: true, force: true });
}
