// Typing cost in the real program under Xvfb (run by hand, not a test):
//   node bench/typing_cost.mjs [runs] [notes]
// With [notes] notes in the library (default 1,000, in five collections, each with a title, two
// sentences, a passage and a tag) and one sermon project with a manuscript of 200 paragraphs:
// each key is one character added to a field the way typing adds it (the value set, then an
// input event), timed from just before the change until the next frame has been painted; the
// next key follows at once. Three fields in the same page, word after word:
// - a plain input added to the page for the run (the floor: what a key costs with nothing behind it),
// - "Search notes" on the Notes page,
// - "Sermon title" on the Sermons page.
// Medians per field and the ratio of each to the plain input. ELUVORA_BINARY selects the program.
import { startApp } from "../tests/e2e/harness.mjs";

const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const runs = Number(process.argv[2] ?? 5);
const NOTES = Number(process.argv[3] ?? 1000);
const WORD = "grace and truth";
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fmt = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, n=${values.length})`;

/** Types the word into the field one character at a time; answers each key's time to paint. */
const typeInto = (app, css) =>
  app.runAsync(
    "main",
    `const [css, word, done] = arguments;
     const input = document.querySelector(css);
     if (!input) return done("no field " + css);
     input.focus();
     const proto = input instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     const setter = Object.getOwnPropertyDescriptor(proto, "value").set;
     const times = [];
     const start = input.value;
     const key = (index) => {
       if (index === word.length) return done(times);
       const begin = performance.now();
       setter.call(input, start + word.slice(0, index + 1));
       input.dispatchEvent(new InputEvent("input", { bubbles: true, data: word[index], inputType: "insertText" }));
       requestAnimationFrame(() => setTimeout(() => {
         times.push(performance.now() - begin);
         key(index + 1);
       }, 0));
     };
     key(0);`,
    css,
    WORD,
  );
const clear = (app, css, value = "") =>
  app.run(
    "main",
    `const input = document.querySelector(arguments[0]);
     const proto = input instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(input, arguments[1]);
     input.dispatchEvent(new Event("input", { bubbles: true }));`,
    css,
    value,
  );
const addPlainInput = (app) =>
  app.run(
    "main",
    `if (!document.querySelector("[data-bench-plain]")) {
       const input = document.createElement("input");
       input.setAttribute("data-bench-plain", "");
       input.style.cssText = "position:fixed;left:4px;bottom:4px;z-index:99999;width:200px";
       document.body.append(input);
     }`,
  );

const app = await startApp({ env });
try {
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
  const library = await app.invoke("main", "get_library");
  const kjv = library.value.translations.find((translation) => translation.abbreviation === "KJV");
  const notebooks = [];
  for (const name of ["Gospels", "Psalms", "Prophets", "Letters", "Sermon seeds"]) notebooks.push((await app.invoke("main", "save_notebook", { id: null, name })).value.id);
  // In batches, each well inside the script time-out of a loaded machine.
  const BATCH = 100;
  for (let from = 0; from < NOTES; from += BATCH) {
    const made = await app.runAsync(
      "main",
      `const [from, count, translationId, notebooks, done] = arguments;
       (async () => {
         const books = ["GEN", "PSA", "ISA", "MAT", "JHN", "ROM"];
         for (let i = from; i < from + count; i += 1) {
           const text = "Observation " + i + " on grace, faith and the word. A second sentence about prayer number " + (i % 97) + ".";
           await window.eluvora.invoke("save_note", { request: {
             id: null, position: { translationId, bookCode: books[i % books.length], chapter: 1 + (i % 16) }, verses: [String(1 + (i % 5))],
             title: "Study note " + i, content: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] },
             notebookId: notebooks[i % notebooks.length], tags: ["tag" + (i % 13)] } });
         }
         done(count);
       })().catch((error) => done("failed: " + error.message));`,
      from,
      Math.min(BATCH, NOTES - from),
      kjv.id,
      notebooks,
    );
    if (made !== Math.min(BATCH, NOTES - from)) throw new Error(String(made));
  }
  const paragraph = (i) => ({ type: "paragraph", content: [{ type: "text", text: "Paragraph " + i + " of the message: the Word became flesh and dwelt among us, full of grace and truth." }] });
  const sermon = await app.invoke("main", "save_personal_item", {
    entry: {
      kind: "sermon",
      item: {
        id: "bench-sermon", title: "Grace upon grace", outline: "", notes: "", quotations: [], noteKeys: [], resourceIds: [], updatedAt: Date.now(),
        manuscript: { type: "doc", content: Array.from({ length: 200 }, (_, i) => paragraph(i)) },
      },
    },
  });
  if (!sermon.ok) throw new Error(sermon.error);
  await app.run("main", "location.reload()");
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 30000 });
  await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-page]')"), { timeout: 60000 });

  const plain = "[data-bench-plain]";
  const search = "input[aria-label='Search notes']";
  const title = "input[aria-label='Sermon title']";
  await app.run("main", "location.hash = '#/notes'");
  await app.waitFor(() => app.run("main", `return document.querySelector("[data-testid=notes-summary]")?.textContent === "${NOTES} notes"`), { timeout: 60000, message: "the notes listed" });
  await app.run("main", "location.hash = '#/notes/sermons'");
  await app.waitFor(() => app.run("main", "return [...document.querySelectorAll('[aria-label=\"Sermon projects\"] button')].some((b) => b.textContent.startsWith('Grace upon grace'))"), { timeout: 60000, message: "the sermon listed" });
  await app.click("main", { css: "[aria-label='Sermon projects'] button", prefix: "Grace upon grace" });
  await app.waitFor(() => app.run("main", "return !!document.querySelector(\"[aria-label='Sermon manuscript']\") && !!document.querySelector(arguments[0])", title), { timeout: 60000, message: "the manuscript open" });

  const times = { plain: [], search: [], title: [] };
  for (let run = 0; run < runs; run += 1) {
    await app.run("main", "location.hash = '#/notes'");
    await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0])?.checkVisibility()", search), { timeout: 20000 });
    await addPlainInput(app);
    times.plain.push(...(await typeInto(app, plain)));
    await clear(app, plain);
    times.search.push(...(await typeInto(app, search)));
    await clear(app, search);
    await app.run("main", "location.hash = '#/notes/sermons'");
    await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0])?.checkVisibility()", title), { timeout: 20000 });
    await addPlainInput(app);
    times.plain.push(...(await typeInto(app, plain)));
    await clear(app, plain);
    times.title.push(...(await typeInto(app, title)));
    await clear(app, title, "Grace upon grace");
  }
  const floor = median(times.plain);
  console.log(`typing cost, ${NOTES} notes, a sermon of 200 paragraphs, ${runs} runs of "${WORD}" per field`);
  console.log(`  plain input (floor):  ${fmt(times.plain)}`);
  console.log(`  Search notes:         ${fmt(times.search)}  ratio ${(median(times.search) / floor).toFixed(2)}`);
  console.log(`  Sermon title:         ${fmt(times.title)}  ratio ${(median(times.title) / floor).toFixed(2)}`);
} finally {
  await app.stop();
}
