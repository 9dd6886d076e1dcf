// Split-view scrolling benchmark in the real program under Xvfb (run by hand, not a test):
//   node bench/workspace_scroll.mjs [turns]
// Psalm 119 (KJV beside WEB, the longest chapter) in two panes with synchronised scrolling: the
// page's own frame times (requestAnimationFrame timestamps) while the first pane scrolls down by
// 100 px a frame (at most 150 frames, which keeps a turn inside the page script limit of 30 s on a
// loaded machine), against the same scroll with that pane alone. The two sides take turns in one
// loop (two, one, one, two, ...): the Layout menu's "Merge panes" leaves the first pane alone (the
// second Bible becomes its hidden tab) and "Split" moves that tab back beside it. Each turn gives its median frame time; the figures are the medians of the turns'
// medians, the ratio the median of each loop's two / one, with the load average before and after.
// ELUVORA_BINARY selects the program.
import { loadavg } from "node:os";
import { startApp } from "../tests/e2e/harness.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const turns = Number(process.argv[2] ?? 6);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const median = (values) => quantile(values, 0.5);
const load = () => loadavg().map((value) => value.toFixed(1)).join(" ");

// Runs in the page: scrolls the first pane's reader down by 100 px per frame to its end (at most
// 150 frames), and answers the intervals between frames and where the second pane followed.
const scrollInPage = `
  const [finish] = arguments;
  const panes = [...document.querySelectorAll("[data-page-screen='Split view'] [data-pane-index] [data-reader-scroll]")].filter((element) => element.offsetParent);
  const leader = panes[0];
  leader.scrollTop = 0;
  const frames = [];
  let last = null;
  const step = (time) => {
    if (last !== null) frames.push(time - last);
    last = time;
    if (leader.scrollTop >= leader.scrollHeight - leader.clientHeight - 1 || frames.length >= 150) {
      const other = panes[1];
      const fraction = (element) => element.scrollTop / Math.max(1, element.scrollHeight - element.clientHeight);
      finish({ frames, panes: panes.length, followed: other ? fraction(other) / Math.max(1e-9, fraction(leader)) : null });
      return;
    }
    leader.scrollTop += 100;
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

const app = await startApp({ env });
try {
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
  await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 1, { timeout: 30000, message: "the library" });
  const library = (await app.invoke("main", "get_library")).value;
  const kjv = library.translations.find((translation) => translation.abbreviation === "KJV");
  await app.invoke("main", "save_reading_position", { position: { translationId: kjv.id, bookCode: "PSA", chapter: 119 }, recordHistory: true });
  // A fresh window on that position: the split view compares it in the next translation.
  await app.run("main", "localStorage.removeItem('eluvora-last-workspace'); location.reload()");
  await sleep(3000);
  await app.run("main", "location.hash = '#/bible/split'");
  const headings = () =>
    app.run("main", "return [...document.querySelectorAll(\"[data-page-screen='Split view'] [data-pane-index] [data-chapter-heading]\")].filter((h) => h.offsetParent).map((h) => h.textContent)");
  const panes = () => app.run("main", "return document.querySelectorAll(\"[data-page-screen='Split view'] [data-pane-index]\").length");
  await app.waitFor(async () => (await headings()).join() === "Psalms 119,Psalms 119", { timeout: 30000, message: "Psalm 119 in two panes" });
  const synced = await app.run("main", "return JSON.parse(localStorage.getItem('eluvora-last-workspace') ?? 'null')?.tabs?.syncScrolling ?? null");
  if (synced !== true) throw new Error(`synchronised scrolling is not on in the workspace (${synced})`);

  /** "Merge panes" or "Split" from the Layout menu, then waits for that many panes. */
  const layout = async (count) => {
    await app.click("main", { xpath: "//*[@data-page-screen='Split view']//button[normalize-space()='Layout']" });
    await app.click("main", { xpath: `//*[@role='menuitem'][normalize-space()='${count === 1 ? "Merge panes" : "Split"}']` });
    await app.waitFor(async () => (await panes()) === count && (await headings()).length === count, { timeout: 20000, message: `${count} pane(s)` });
    await sleep(1000);
  };
  // One merge and split first, so every two-pane turn has the same layout (a split at 50 %).
  await layout(1);
  await layout(2);
  await sleep(500);

  const sides = { two: { medians: [], frames: [], followed: [] }, one: { medians: [], frames: [] } };
  const ratios = [];
  console.log(`load before: ${load()}`);
  let shown = 2;
  for (let turn = 0; turn < turns; turn += 1) {
    const order = turn % 2 === 0 ? ["two", "one"] : ["one", "two"];
    const loop = {};
    for (const side of order) {
      const count = side === "two" ? 2 : 1;
      if (shown !== count) await layout(count);
      shown = count;
      const result = await app.runAsync("main", scrollInPage);
      if (result.panes !== count) throw new Error(`${result.panes} visible readers for the ${side}-pane side`);
      loop[side] = median(result.frames);
      sides[side].medians.push(loop[side]);
      sides[side].frames.push(...result.frames);
      if (side === "two") sides.two.followed.push(result.followed);
      await sleep(300);
    }
    ratios.push(loop.two / loop.one);
    console.log(`turn ${turn + 1}: two panes ${loop.two.toFixed(1)} ms, one pane ${loop.one.toFixed(1)} ms (load ${load()})`);
  }
  const line = (label, side) =>
    `${label}: median frame ${median(side.medians).toFixed(1)} ms over ${side.medians.length} turns; all frames p95 ${quantile(side.frames, 0.95).toFixed(1)} ms, max ${Math.max(...side.frames).toFixed(1)} ms (n=${side.frames.length})`;
  console.log(line("two panes, synchronised", sides.two));
  console.log(`  second pane at ${(median(sides.two.followed) * 100).toFixed(0)} % of the first pane's fraction (median)`);
  console.log(line("one pane alone", sides.one));
  console.log(`ratio two / one: median ${median(ratios).toFixed(2)} (range ${Math.min(...ratios).toFixed(2)}–${Math.max(...ratios).toFixed(2)})`);
  console.log(`load after: ${load()}`);
} finally {
  await app.stop();
}
