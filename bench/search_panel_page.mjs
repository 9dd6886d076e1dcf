// The study search panel in the real program under Xvfb (run by hand, not a test):
//   node bench/search_panel_page.mjs [turns]
// On the library of a first start (the built-in Bibles), the panel opened by a hit-tested press of
// the sidebar's Search button; for each query, in turns within one loop:
//   panel  the query set in the panel's field (an input event, as typing its last key gives): from
//          the moment the page sends its search_study call (after the panel's deliberate pause of
//          SEARCH_DELAY_MS) until the results are in the page ("dom") and until the next frame
//          has been painted ("painted"), with the style and layout of the new rows forced and
//          timed apart ("layout"), and until every row is in the page and painted ("whole": the
//          rows out of view come a frame after the first); and the call's own round trip ("call");
//   bare   the same search_study call sent from the page with nothing rendered: the bridge and the
//          command alone, the floor of the panel's figure.
// Target: every query's "painted" within one frame (16 ms). ELUVORA_BINARY selects the program.
import { startApp } from "../tests/e2e/harness.mjs";

const turns = Number(process.argv[2] ?? 15);
const QUERIES = ["love", "faith hope", "love your enemies", "Melchizedek", "\"in the beginning\"", "in the beginning", "th", "John 3"];
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const FIELD = "#study-search-panel input[aria-label='Search study library']";

// One query through the panel: the field cleared first (no search), then the query set. Answers
// the times from the call's start, read from the page's own marks (its trace flag).
const PANEL_TURN = `const [done, query, field] = [arguments[2], arguments[0], arguments[1]];
  const input = document.querySelector(field);
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const status = document.querySelector("#study-search-panel [data-search-status]");
  globalThis.__eluvoraTrace = true;
  performance.clearMarks();
  setter.call(input, query);
  input.dispatchEvent(new Event("input", { bubbles: true }));
  const shown = () => /^(Results loaded|No study results)/.test(status.textContent);
  const panel = document.getElementById("study-search-panel");
  const finish = () => {
    const inDom = performance.now();
    // The page's style and layout of the new rows, forced here so that they are timed apart
    // from the frame's wait and paint.
    void panel.getBoundingClientRect().height;
    void document.body.offsetHeight;
    const laidOut = performance.now();
    requestAnimationFrame(() => setTimeout(() => {
      const painted = performance.now();
      const sent = performance.getEntriesByName("invoke:search_study").at(-1)?.startTime;
      const answered = performance.getEntriesByName("answer:search_study").at(-1)?.startTime;
      if (sent === undefined || answered === undefined) return done({ error: "no search_study call was marked" });
      // Every row of the answer in the page and painted: the rows out of view may come a frame
      // after the first.
      const total = Number(/\d+/.exec(status.textContent)?.[0] ?? 0);
      const whole = () => {
        if (panel.querySelectorAll("[data-search-result]").length < total) return requestAnimationFrame(whole);
        requestAnimationFrame(() => setTimeout(() => {
          globalThis.__eluvoraTrace = false;
          done({ call: answered - sent, dom: inDom - sent, layout: laidOut - inDom, painted: painted - sent, whole: performance.now() - sent });
        }, 0));
      };
      whole();
    }, 0));
  };
  const observer = new MutationObserver(() => {
    if (!shown()) return;
    observer.disconnect();
    finish();
  });
  observer.observe(panel, { childList: true, subtree: true, characterData: true });`;

const CLEAR = `const [done, field] = [arguments[1], arguments[0]];
  const input = document.querySelector(field);
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, "");
  input.dispatchEvent(new Event("input", { bubbles: true }));
  requestAnimationFrame(() => setTimeout(() => done(true), 0));`;

const BARE_TURN = `const [done, query] = [arguments[1], arguments[0]];
  const start = performance.now();
  window.eluvora.invoke("search_study", { query, options: { scope: "all", translationId: null, bookCode: null } })
    .then((answer) => done({ bare: performance.now() - start, verses: answer.verses.length }), (error) => done({ error: String(error) }));`;

const app = await startApp({ env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" } });
try {
  await app.waitForMain();
  await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 0, { timeout: 90000, message: "the built-in Bibles" });
  const bibles = (await app.invoke("main", "get_library")).value.translations.map((translation) => translation.abbreviation);
  await app.click("main", "button[aria-label=Search]");
  await app.waitFor(() => app.run("main", `return !!document.querySelector(arguments[0])`, FIELD), { message: "the search panel" });
  const times = Object.fromEntries(QUERIES.map((query) => [query, { call: [], dom: [], layout: [], painted: [], whole: [], bare: [], verses: 0 }]));
  // One turn before the clock: the panel's rows and the command's first statements warm.
  for (let turn = -1; turn < turns; turn += 1) {
    for (const query of QUERIES) {
      await app.runAsync("main", CLEAR, FIELD);
      await sleep(50);
      const panel = await app.runAsync("main", PANEL_TURN, query, FIELD);
      if (panel.error) throw new Error(`${query}: ${panel.error}`);
      await sleep(50);
      const bare = await app.runAsync("main", BARE_TURN, query);
      if (bare.error) throw new Error(`${query}: ${bare.error}`);
      if (turn < 0) continue;
      for (const key of ["call", "dom", "layout", "painted", "whole"]) times[query][key].push(panel[key]);
      times[query].bare.push(bare.bare);
      times[query].verses = bare.verses;
    }
  }
  await app.screenshot("search-panel-bench");
  console.log(`Study search panel, ${turns} turns, Bibles ${bibles.join(", ")} (median ms from the page's call; target: painted within 16)`);
  console.log(`${"query".padEnd(22)} ${"bare".padStart(8)} ${"call".padStart(8)} ${"dom".padStart(8)} ${"layout".padStart(8)} ${"painted".padStart(8)} ${"whole".padStart(8)} ${"painted/bare".padStart(13)}`);
  for (const query of QUERIES) {
    const t = times[query];
    const [bare, call, dom, layout, painted, whole] = [median(t.bare), median(t.call), median(t.dom), median(t.layout), median(t.painted), median(t.whole)];
    console.log(`${query.padEnd(22)} ${bare.toFixed(2).padStart(8)} ${call.toFixed(2).padStart(8)} ${dom.toFixed(2).padStart(8)} ${layout.toFixed(2).padStart(8)} ${painted.toFixed(2).padStart(8)} ${whole.toFixed(2).padStart(8)} ${(painted / bare).toFixed(2).padStart(13)}   (${t.verses} verses)`);
  }
} finally {
  await app.stop();
}
