// Split-view scrolling benchmark in the real program under Xvfb (run by hand, not a test):
//   node bench/workspace_scroll.mjs [runs]
// Psalm 119 (KJV beside WEB, the longest chapter) in two panes with synchronised scrolling: the
// page's own frame times (requestAnimationFrame timestamps) while the first pane scrolls down by
// 100 px a frame (at most 400 frames), against the same scroll with that pane alone. Medians and 95th
// percentiles over all frames of all runs. ELUVORA_BINARY selects the program.
import { startApp } from "../tests/e2e/harness.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 5);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const fmt = (values) => `median ${quantile(values, 0.5).toFixed(1)} ms, p95 ${quantile(values, 0.95).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms (n=${values.length} frames)`;

// Runs in the page: scrolls the first pane's reader down by 100 px per frame to its end (at most
// 400 frames), and answers the intervals between frames and where the second pane followed.
const scrollInPage = `
  const [finish] = arguments;
  const panes = [...document.querySelectorAll("[data-page-screen='Split view'] [data-pane-index] [data-reader-scroll]")];
  const leader = panes[0];
  leader.scrollTop = 0;
  const frames = [];
  let last = null;
  const step = (time) => {
    if (last !== null) frames.push(time - last);
    last = time;
    if (leader.scrollTop >= leader.scrollHeight - leader.clientHeight - 1 || frames.length >= 400) {
      const other = panes[1];
      const fraction = (element) => element.scrollTop / Math.max(1, element.scrollHeight - element.clientHeight);
      finish({ frames, followed: other ? fraction(other) / Math.max(1e-9, fraction(leader)) : null });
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
  const headings = () => app.run("main", "return [...document.querySelectorAll(\"[data-page-screen='Split view'] [data-pane-index] [data-chapter-heading]\")].map((h) => h.textContent)");
  await app.waitFor(async () => (await headings()).join() === "Psalms 119,Psalms 119", { timeout: 30000, message: "Psalm 119 in two panes" });
  await sleep(1500);

  const measure = async (label) => {
    const frames = [];
    let followed = null;
    for (let run = 0; run < runs; run += 1) {
      const result = await app.runAsync("main", scrollInPage);
      frames.push(...result.frames);
      followed = result.followed;
      await sleep(300);
    }
    console.log(`${label}: ${fmt(frames)}${followed !== null ? `; second pane at ${(followed * 100).toFixed(0)} % of the first pane's fraction` : ""}`);
    return quantile(frames, 0.5);
  };
  const two = await measure("two panes, synchronised");
  // The second pane's tab closes; the first pane is left alone.
  await app.run("main", "document.querySelector(\"[data-page-screen='Split view'] [data-pane-index='2'] button[aria-label^='Close ']\").click()");
  await app.waitFor(async () => (await headings()).length === 1, { message: "one pane left" });
  await sleep(1000);
  const one = await measure("one pane alone");
  console.log(`ratio of medians (two / one): ${(two / one).toFixed(2)}`);
} finally {
  await app.stop();
}
