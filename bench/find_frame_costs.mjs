// What one frame costs in the real program on Psalm 119, by what changed in it (run by hand, not
// a test):
//   node bench/find_frame_costs.mjs [runs]
// A find keystroke changes the field's text, the match count beside it and the highlight ranges.
// Each kind below makes one of those changes directly in the page (no interface code runs) and
// times it from the change to the next frame painted; every kind starts on a fresh frame, and
// the kinds take turns in a shuffled order. The same is measured with the chapter text hidden,
// to tell the chapter's share from the web view's own. Medians of `runs` turns per kind.
// WebKit's compositing is off, as in the end-to-end tests: under Xvfb (no GPU) the composited
// mode paints nothing at all, so its frames cannot be timed honestly here.
// ELUVORA_BINARY selects the program (default build/eluvora).
import { rmSync } from "node:fs";
import { join } from "node:path";

import { copyHome, startApp } from "../tests/e2e/harness.mjs";
import { onlyMain, prepareReaderProfile } from "./profiles.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const runs = Number(process.argv[2] ?? 12);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };

const prepareHome = () => prepareReaderProfile({ env, psalm: 119, prefix: "frames" });

// Runs in the page: makes one change on a fresh frame and answers the time to the next frame
// painted after it (a rendering frame, then a task after it).
const measureInPage = `
  const [kind, finish] = arguments;
  const input = document.querySelector("[data-find-bar] input");
  const status = document.querySelector("[data-find-status]");
  window.__benchFlip = !window.__benchFlip;
  const word = window.__benchFlip ? "law" : "way";
  const ranges = () => {
    const found = [];
    for (const element of document.querySelectorAll("[data-chapter-text] [data-find-at]")) {
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const lower = node.data.toLowerCase();
        for (let at = lower.indexOf(word); at >= 0; at = lower.indexOf(word, at + word.length)) {
          const range = new Range();
          range.setStart(node, at);
          range.setEnd(node, at + word.length);
          found.push(range);
        }
      }
    }
    CSS.highlights.set("bench-frames", new Highlight(...found));
  };
  const field = () => Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, word);
  const count = () => { status.textContent = "1 / " + word.length; };
  const changes = {
    nothing: () => {},
    field,
    count,
    ranges,
    "field and count": () => { field(); count(); },
    "field, count and ranges": () => { field(); count(); ranges(); },
  };
  requestAnimationFrame(() => setTimeout(() => {
    const start = performance.now();
    changes[kind]();
    requestAnimationFrame(() => setTimeout(() => finish(performance.now() - start), 0));
  }, 0));`;
const kinds = ["nothing", "field", "count", "ranges", "field and count", "field, count and ranges"];

async function round(app, label) {
  const times = Object.fromEntries(kinds.map((kind) => [kind, []]));
  for (let run = 0; run < runs; run += 1) {
    for (const kind of [...kinds].sort(() => Math.random() - 0.5)) {
      times[kind].push(await app.runAsync("main", measureInPage, kind));
      await sleep(150);
    }
  }
  console.log(`  ${label}: ${kinds.map((kind) => `${kind} ${median(times[kind]).toFixed(1)} ms`).join(", ")}`);
}

const saved = await prepareHome();
try {
  const app = await startApp({ env, setupHome: ({ home }) => copyHome(saved, home) });
  try {
    await onlyMain(app);
    await app.waitFor(
      async () => (await app.run("main", "return document.querySelector('[data-chapter-heading]')?.textContent")) === "Psalms 119" && (await app.run("main", "return !!document.querySelector('[data-chapter-text] [data-verse]')")),
      { timeout: 60000, message: "Psalm 119" },
    );
    await app.run("main", `document.head.append(Object.assign(document.createElement("style"), { textContent: "::highlight(bench-frames) { background-color: rgb(252 211 77 / 0.6); }" }))`);
    await app.run("main", `window.dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true }))`);
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-find-bar] input')"), { message: "the find bar" });
    await sleep(500);
    console.log(`one frame after each change (median of ${runs}):`);
    await round(app, "Psalm 119 shown");
    await app.run("main", `CSS.highlights.delete("bench-frames"); document.querySelector("[data-chapter-text]").style.display = "none"`);
    await sleep(500);
    await round(app, "the chapter text hidden");
  } finally {
    await app.stop();
  }
} finally {
  rmSync(saved, { recursive: true, force: true });
}
