// Chapter change in a split-view pane, in the real program under Xvfb (run by hand, not a test):
//   node bench/workspace_chapter_change.mjs [turns] [kinds] [linked]   (kinds: next,jump by default)
// The wide window (1280×800) shows John in two panes (KJV beside WEB; with "linked", linked
// passages and synchronised scrolling on, so the second pane follows the first). One side
// changes the first pane's chapter, the other the single reader's on the Bible page, in two ways:
// - "next": "Next chapter" (or "Previous chapter", alternately), whose chapter was fetched ahead,
//   pressed through the harness's hit-tested click;
// - "jump": a chapter five away, fetched when asked for: in the pane its Chapter select (its
//   change event, as a person's choice sends it), in the reader the chapter's button in the
//   header's "Choose book and chapter" dialog (a hit-tested click).
// Timed in the page from that click or change event to the first frame painted after the new
// chapter's verses are in and, in the pane, its tab is titled with the new chapter. The two
// sides take turns in one loop (pane, reader, reader, pane, ...) and the ratio is the median of
// each loop's pane / reader, with the load average before and after.
// ELUVORA_BINARY selects the program.
import { loadavg } from "node:os";
import { startApp } from "../tests/e2e/harness.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const turns = Number(process.argv[2] ?? 10);
const kinds = (process.argv[3] ?? "next,jump").split(",");
const linked = process.argv[4] === "linked";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const load = () => loadavg().map((value) => value.toFixed(1)).join(" ");
const fmt = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, n=${values.length})`;

const pane = "[data-page-screen='Split view'] [data-pane-index='1']";
const reader = "[data-page-screen=Bible]";

// Runs in the page before the press: notes the press's click event, then on every frame checks
// whether the scope shows the wanted chapter's verses (and, for a pane, its tab's title); the
// first frame that does is waited past (a task after it) and the time since the press kept.
const armInPage = `
  const [scope, heading, title] = arguments;
  window.__benchResult = null;
  let pressed = null;
  const onClick = (event) => {
    if (pressed === null && event.target.closest(scope + " [data-next-chapter], " + scope + " [data-previous-chapter], [data-header-picker] [data-chapter], " + scope + " select[aria-label=Chapter]")) pressed = performance.now();
  };
  document.addEventListener("click", onClick, true);
  document.addEventListener("change", onClick, true);
  const shows = () => {
    const root = document.querySelector(scope);
    if (!root || root.querySelector("[data-chapter-heading]")?.textContent !== heading || !root.querySelector("[data-chapter-text] [data-verse]")) return false;
    if (!title) return true;
    return (root.querySelector("[role=tab][aria-selected=true]")?.textContent ?? "").includes(title);
  };
  const step = () => {
    if (pressed !== null && shows()) {
      document.removeEventListener("click", onClick, true);
      document.removeEventListener("change", onClick, true);
      setTimeout(() => { window.__benchResult = performance.now() - pressed; }, 0);
      return;
    }
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

const app = await startApp({ env });
try {
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
  await app.webdriver("POST", "/window/rect", { x: 0, y: 0, width: 1280, height: 800 });
  await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 1, { timeout: 30000, message: "the library" });
  const library = (await app.invoke("main", "get_library")).value;
  const kjv = library.translations.find((translation) => translation.abbreviation === "KJV");
  await app.invoke("main", "save_reading_position", { position: { translationId: kjv.id, bookCode: "JHN", chapter: 3 }, recordHistory: true });
  await app.run("main", `localStorage.removeItem('eluvora-last-workspace'); localStorage.setItem('eluvora-linked-passages', '${linked}'); localStorage.setItem('eluvora-sync-scrolling', '${linked}'); location.reload()`);
  await sleep(3000);
  const heading = (scope) =>
    app.run("main", "const h = document.querySelector(arguments[0] + ' [data-chapter-heading]'); return h && document.querySelector(arguments[0] + ' [data-chapter-text] [data-verse]') ? h.textContent : null", scope);
  const show = async (page, scope) => {
    await app.run("main", `location.hash = '${page}'`);
    await app.waitFor(async () => /^John \d+$/.test((await heading(scope)) ?? ""), { timeout: 30000, message: `John in ${scope}` });
  };
  await show("#/bible/split", pane);
  await show("#/bible", reader);
  await show("#/bible/split", pane);
  await app.waitFor(async () => (await heading("[data-page-screen='Split view'] [data-pane-index='2']"))?.startsWith("John"), { timeout: 30000, message: "the second pane" });

  /** One chapter change in the scope: answers the time to painted. */
  const change = async (side, kind) => {
    const scope = side === "pane" ? pane : reader;
    await show(side === "pane" ? "#/bible/split" : "#/bible", scope);
    // The neighbours have been fetched behind the shown chapter by now.
    await sleep(800);
    const shown = Number((await heading(scope)).replace("John ", ""));
    const step = kind === "next" ? 1 : 5;
    const target = shown + step > 21 ? shown - step : shown + step;
    const title = side === "pane" ? `John ${target}` : null;
    if (kind === "next") {
      await app.run("main", armInPage, scope, `John ${target}`, title);
      await app.click("main", `${scope} ${target > shown ? "[data-next-chapter]" : "[data-previous-chapter]"}`);
    } else if (side === "pane") {
      await app.run("main", armInPage, scope, `John ${target}`, title);
      await app.run(
        "main",
        `const select = document.querySelector(arguments[0] + " select[aria-label=Chapter]");
         Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, String(arguments[1]));
         select.dispatchEvent(new Event("change", { bubbles: true }));`,
        scope,
        target,
      );
    } else {
      await app.click("main", "[data-passage-button]");
      await app.waitFor(() => app.run("main", "return document.querySelector('[data-header-picker]')?.dataset.headerPicker === 'passage'"), { message: "the passage dialog" });
      await app.click("main", "[data-header-picker] [data-tab=chapter]");
      const button = `[data-header-picker] [data-chapter='${target}']`;
      await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0])", button), { message: `chapter ${target}` });
      await app.run("main", armInPage, scope, `John ${target}`, title);
      await app.click("main", button);
    }
    return app.waitFor(() => app.run("main", "return window.__benchResult"), { timeout: 30000, interval: 20, message: `John ${target} painted (${side}, ${kind})` });
  };

  console.log(linked ? "panes linked, scrolling synchronised" : "panes not linked");
  for (const kind of kinds) {
    // One change on each side first: the pages' first chapter changes build what later ones reuse.
    await change("pane", kind);
    await change("reader", kind);
    const sides = { pane: [], reader: [] };
    const ratios = [];
    console.log(`${kind}: load before: ${load()}`);
    for (let turn = 0; turn < turns; turn += 1) {
      const order = turn % 2 === 0 ? ["pane", "reader"] : ["reader", "pane"];
      const loop = {};
      for (const side of order) {
        loop[side] = await change(side, kind);
        sides[side].push(loop[side]);
      }
      ratios.push(loop.pane / loop.reader);
      console.log(`  turn ${turn + 1}: pane ${loop.pane.toFixed(1)} ms, reader ${loop.reader.toFixed(1)} ms (load ${load()})`);
    }
    console.log(`${kind}: pane chapter change to text and tab title painted: ${fmt(sides.pane)}`);
    console.log(`${kind}: single reader chapter change to text painted: ${fmt(sides.reader)}`);
    console.log(`${kind}: ratio pane / reader: median ${median(ratios).toFixed(2)} (range ${Math.min(...ratios).toFixed(2)}–${Math.max(...ratios).toFixed(2)})`);
    console.log(`${kind}: load after: ${load()}`);
  }
} finally {
  await app.stop();
}
