// Opening a PDF and finding in it in the real program (under Xvfb), each against pdf.js alone in
// the same web view:
//   - open: a 1 kB two-page PDF chosen in the study resources three seconds after the program
//     started (on a profile whose library already holds it), to page 1 painted with its text
//     layer; the floor is a minimal pdf.js page in another program started the same way: the
//     module loaded, the same bytes opened with the viewer's options and page 1 drawn with its
//     text layer;
//   - find: "Find in PDF" over a 400-page PDF, from the query typed to the final count; the
//     floor reads the text of the 400 pages with pdf.js and matches the query page by page.
// Each turn starts its programs anew, ours and the floor's in turns.
//
//   ELUVORA_BINARY=build/eluvora node bench/pdf_open_find.mjs [turns]
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { copyHome, sourceDir, startApp } from "../tests/e2e/harness.mjs";
import { pdfFrom, stream } from "../tests/e2e/resourceFiles.mjs";

const turns = Number(process.argv[2] ?? 5);
const PAUSE_MS = 3000;
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fmt = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, n=${values.length})`;

/** A PDF of `pages` pages of Helvetica text; page n says "Page n" and a line of words, and the
 * last page alone holds the query. */
function bookPdf(pages, query) {
  const objects = ["<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"];
  const kids = [];
  for (let n = 1; n <= pages; n++) {
    const lines = [`Page ${n}`, "a line of plain words for the text layer to carry", "and another line of the same plain words", n === pages ? query : "nothing to find here"];
    const content = lines.map((line, k) => `BT /F1 14 Tf 60 ${720 - k * 28} Td (${line}) Tj ET`).join("\n");
    objects.push(stream("", Buffer.from(content)));
    const contents = objects.length;
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${contents} 0 R >>`);
    kids.push(`${objects.length} 0 R`);
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${pages} >>`;
  return pdfFrom(objects);
}

const QUERY = "the closing words";
const small = bookPdf(2, QUERY);
const book = bookPdf(400, QUERY);
const record = (name, bytes, pages) => ({ name, text: "\n\n".repeat(pages - 1), document: { format: "pdf", sections: Array.from({ length: pages }, (_, k) => ({ title: `Page ${k + 1}`, text: "" })), data: bytes.toString("base64") } });

const chooseBy = (id) => `
  const select = document.querySelector('select[aria-label="Reading resource"]');
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, String(${id}));
  select.dispatchEvent(new Event("change", { bubbles: true }));`;
const choose = `const [id] = arguments; ${chooseBy("id")}`;

// Ours: the resource chosen in the open study resources dialog, until page 1 has its canvas and
// its text layer and a frame has been painted after that.
const oursOpen = `
  const [id, name, finish] = arguments;
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const start = performance.now();
  ${chooseBy("id")}
  const poll = () => {
    const page = document.querySelector('[data-pdf-viewer="' + name + '"] [data-pdf-page="1"]');
    if (page && page.querySelector("canvas") && page.querySelector(".textLayer span")) painted().then(() => finish(performance.now() - start));
    else requestAnimationFrame(poll);
  };
  poll();`;

// Ours: the query typed into the open find panel, until its status gives the final count.
const oursFind = `
  const [query, finish] = arguments;
  const field = document.querySelector("[data-pdf-find] input");
  const start = performance.now();
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, query);
  field.dispatchEvent(new Event("input", { bubbles: true }));
  const poll = () => {
    const status = document.querySelector("[data-pdf-find] [role=status]")?.textContent ?? "";
    if (/^Matching pages|^No matching pages/.test(status)) finish({ ms: performance.now() - start, status });
    else requestAnimationFrame(poll);
  };
  poll();`;

// The floor: pdf.js loaded from its own module file, the viewer's options.
const floorSetup = `
  const base = new URL("pdfjs/", document.baseURI).href;
  const options = (bytes) => ({ data: bytes, isEvalSupported: false, useSystemFonts: true, cMapUrl: base + "cmaps/", cMapPacked: true, standardFontDataUrl: base + "standard_fonts/", wasmUrl: base + "wasm/", enableXfa: false });
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const bytesOf = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));`;
const floorOpen = `
  const [moduleText, base64, width, finish] = arguments;
  ${floorSetup}
  (async () => {
    const start = performance.now();
    const pdfjs = await import(URL.createObjectURL(new Blob([moduleText], { type: "text/javascript" })));
    window.__pdfjsFloor = pdfjs;
    pdfjs.GlobalWorkerOptions.workerSrc = base + "pdf.worker.min.mjs";
    const holder = document.createElement("div");
    holder.style.cssText = "position:fixed;left:0;top:0;z-index:99999;background:white";
    document.body.append(holder);
    const loaded = performance.now();
    const pdf = await pdfjs.getDocument(options(bytesOf(base64))).promise;
    const opened = performance.now();
    const page = await pdf.getPage(1);
    const viewport = page.getViewport({ scale: width / page.getViewport({ scale: 1 }).width });
    const canvas = document.createElement("canvas");
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    holder.append(canvas);
    await page.render({ canvas, viewport, background: "white" }).promise;
    const layer = document.createElement("div");
    holder.append(layer);
    await new pdfjs.TextLayer({ textContentSource: page.streamTextContent({ includeMarkedContent: true }), container: layer, viewport }).render();
    await painted();
    const ms = performance.now() - start;
    await pdf.destroy();
    holder.remove();
    window.__floorSteps = { module: Math.round(loaded - start), document: Math.round(opened - loaded), page: Math.round(ms - (opened - start)) };
    finish(ms);
  })().catch((error) => finish("error: " + (error && error.message || error)));`;
const floorFind = `
  const [base64, query, finish] = arguments;
  ${floorSetup}
  (async () => {
    const pdf = await window.__pdfjsFloor.getDocument(options(bytesOf(base64))).promise;
    const start = performance.now();
    const needle = query.toLowerCase();
    let matches = 0;
    // Page after page, as pdf.js's own viewer extracts the text for its find.
    for (let n = 1; n <= pdf.numPages; n++) {
      const reader = (await pdf.getPage(n)).streamTextContent().getReader();
      const parts = [];
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        for (const item of value.items) parts.push(item.str + (item.hasEOL ? "\\n" : " "));
      }
      if (parts.join("").replace(/\\s+/g, " ").trim().toLowerCase().includes(needle)) matches++;
    }
    const ms = performance.now() - start;
    await pdf.destroy();
    finish({ ms, status: "Matching pages " + matches });
  })().catch((error) => finish("error: " + (error && error.message || error)));`;

const moduleText = readFileSync(join(sourceDir, "web/node_modules/pdfjs-dist/legacy/build/pdf.min.mjs"), "utf8");

// A profile whose study library holds the PDFs, made once; every program of the bench starts on a
// copy of it, as a person's program starts with the library of their earlier sessions.
const work = mkdtempSync(join(tmpdir(), "eluvora-bench-pdf-find-"));
const profile = join(work, "profile");
let ids;
{
  const setup = await startApp({ env });
  try {
    await setup.waitFor(async () => (await setup.labels()).join() === "main", { timeout: 90000, message: "only main left" });
    const stored = await setup.invoke("main", "import_study_resources", { files: [record("small.pdf", small, 2), record("book.pdf", book, 400), { name: "other.md", text: "Another resource." }] });
    if (!stored.ok) throw new Error(stored.error);
    ids = Object.fromEntries(stored.value.map((entry) => [entry.name, entry.id]));
    await setup.run("main", `localStorage.setItem("eluvora-reading-resource", String(arguments[0]))`, ids["other.md"]);
    await setup.waitForLocalStorageSaved();
    await setup.close();
    mkdirSync(profile);
    copyHome(setup.home, profile);
  } finally {
    await setup.stop();
  }
}

async function started() {
  const app = await startApp({ env, setupHome: ({ home }) => copyHome(profile, home) });
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
  await app.waitFor(() => app.run("main", "return !!Array.from(document.querySelectorAll('button')).find((b) => b.textContent === 'Study resources')"), { timeout: 60000, message: "the interface" });
  // A person reaches for a document a moment after the window shows.
  await new Promise((resolve) => setTimeout(resolve, PAUSE_MS));
  return app;
}

const open = [], openFloor = [], find = [], findFloor = [];
const loadBefore = loadavg().map((value) => value.toFixed(1)).join(" ");
try {
  for (let turn = 1; turn <= turns; turn++) {
    const app = await started();
    try {
      await app.click("main", { css: "button", text: "Study resources" });
      await app.waitFor(() => app.run("main", "return !!document.querySelector('[role=dialog] article')"), { timeout: 30000, message: "the other resource in the resources dialog" });
      const ms = await app.runAsync("main", oursOpen, ids["small.pdf"], "small.pdf");
      open.push(ms);
      await app.run("main", choose, ids["book.pdf"]);
      await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-pdf-viewer=\"book.pdf\"] [data-pdf-page=\"1\"] .textLayer span')"), { timeout: 60000, message: "the book" });
      await app.click("main", { css: "[data-pdf-viewer] button", text: "Find in PDF" });
      await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-pdf-find] input')"), { message: "the find panel" });
      const found = await app.runAsync("main", oursFind, QUERY);
      find.push(found.ms);
      console.log(`turn ${turn}: ours open ${ms.toFixed(1)} ms, find ${found.ms.toFixed(1)} ms (${found.status})`);
    } finally {
      await app.stop();
    }
    const floor = await started();
    try {
      const ms = await floor.runAsync("main", floorOpen, moduleText, small.toString("base64"), 776);
      if (typeof ms !== "number") throw new Error(String(ms));
      openFloor.push(ms);
      const steps = await floor.run("main", "return window.__floorSteps");
      const found = await floor.runAsync("main", floorFind, book.toString("base64"), QUERY);
      if (typeof found !== "object") throw new Error(String(found));
      findFloor.push(found.ms);
      console.log(`turn ${turn}: pdf.js alone open ${ms.toFixed(1)} ms ${JSON.stringify(steps)}, find ${found.ms.toFixed(1)} ms (${found.status})`);
    } finally {
      await floor.stop();
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log(`load average before ${loadBefore}, after ${loadavg().map((value) => value.toFixed(1)).join(" ")}`);
console.log(`open, ours (choose the PDF to page 1 painted): ${fmt(open)}`);
console.log(`open, pdf.js alone (module, document, page 1 painted): ${fmt(openFloor)}`);
console.log(`open ratio ${(median(open) / median(openFloor)).toFixed(2)}x`);
console.log(`find on 400 pages, ours: ${fmt(find)}`);
console.log(`find on 400 pages, pdf.js alone: ${fmt(findFloor)}`);
console.log(`find ratio ${(median(find) / median(findFloor)).toFixed(2)}x`);
