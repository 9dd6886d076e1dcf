// Notes page benchmark in the real program under Xvfb (run by hand, not a test):
//   node bench/notes_page.mjs [runs]
// With 2,000 notes in the library (saved through save_note, each with a title, two sentences,
// a passage and tags):
// 1. Opening the page: from the route change to "/notes" until the list shows all 2,000 notes
//    (its summary and its first rows; the rows out of view are not in the page) and the next
//    frame has been painted (the shell and the loaded notes store already exist).
// 2. Keystroke to filtered list: one character typed into "Search notes" (an input event) until
//    the filtered rows are in the page and painted; the query narrows 2,000 notes to a few.
// ELUVORA_BINARY selects the program (default build/eluvora).
import { startApp } from "../tests/e2e/harness.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 7);
const NOTES = 2000;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fmt = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, n=${values.length})`;

const app = await startApp({ env });
try {
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
  const library = await app.invoke("main", "get_library");
  const kjv = library.value.translations.find((translation) => translation.abbreviation === "KJV");
  const BATCH = 100;
  for (let from = 0; from < NOTES; from += BATCH) {
  const created = await app.runAsync(
    "main",
    `const [done, from, count, translationId] = [arguments[3], arguments[0], arguments[1], arguments[2]];
     (async () => {
       const books = ["GEN", "PSA", "ISA", "MAT", "JHN", "ROM"];
       for (let i = from; i < from + count; i += 1) {
         const text = "Observation " + i + " on grace, faith and the word. A second sentence about prayer number " + (i % 97) + ".";
         await window.eluvora.invoke("save_note", { request: {
           id: null, position: { translationId, bookCode: books[i % books.length], chapter: 1 + (i % 16) }, verses: [String(1 + (i % 5))],
           title: "Study note " + i, content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] },
           notebookId: null, tags: ["tag" + (i % 13)] } });
       }
       done(count);
     })().catch((error) => done("failed: " + error.message));`,
    from,
    BATCH,
    kjv.id,
  );
  if (created !== BATCH) throw new Error(String(created));
  }
  // Reload so the shell's store holds all of them, then measure.
  await app.run("main", "location.reload()");
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 30000 });
  await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-page]')"), { timeout: 60000 });

  const openTimes = [];
  const keyTimes = [];
  for (let run = 0; run < runs; run += 1) {
    await app.run("main", "location.hash = '#/bible'");
    await app.waitFor(() => app.run("main", "return !document.querySelector('[data-notes-page]')"), { timeout: 20000 });
    await new Promise((resolve) => setTimeout(resolve, 300));
    openTimes.push(
      await app.runAsync(
        "main",
        `const done = arguments[0];
         const start = performance.now();
         location.hash = "#/notes";
         const check = () => {
           if (document.querySelector("[data-testid=notes-summary]")?.textContent === "${NOTES} notes" && document.querySelector("[data-testid=notes-list] li")) requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
           else requestAnimationFrame(check);
         };
         check();`,
      ),
    );
    keyTimes.push(
      await app.runAsync(
        "main",
        `const done = arguments[0];
         const input = document.querySelector("input[aria-label='Search notes']");
         const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
         const start = performance.now();
         setter.call(input, "note 1999");  // one note
         input.dispatchEvent(new Event("input", { bubbles: true }));
         const check = () => {
           const rows = document.querySelectorAll("[data-testid=notes-list] li").length;
           if (rows > 0 && rows < 50) requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
           else requestAnimationFrame(check);
         };
         check();`,
      ),
    );
    await app.run(
      "main",
      `const input = document.querySelector("input[aria-label='Search notes']");
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, "");
       input.dispatchEvent(new Event("input", { bubbles: true }));`,
    );
  }
  console.log(`notes page with ${NOTES} notes`);
  console.log(`  open to list painted:        ${fmt(openTimes)}`);
  console.log(`  keystroke to filtered list:  ${fmt(keyTimes)}`);
} finally {
  await app.stop();
}
