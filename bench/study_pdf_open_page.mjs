// Opening page 1 of a 500-page PDF in the real program (under Xvfb): the time from choosing the
// stored PDF in the study resources to its first page painted with its text layer, next to its
// floor, pdf.js alone (the same build, worker and options) drawing page 1 of the same bytes
// already in the same page. The PDF is the KJV from the program's own built-in Bibles, typeset
// here by groff (gropdf) and cut to its first 500 pages.
//
//   ELUVORA_BINARY=build/eluvora node bench/study_pdf_open_page.mjs [runs]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { sourceDir, startApp } from "../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 5);
const PAGES = 500;
const env = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fmt = (values) => `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, n=${values.length})`;

/** The words of a chapter's content tree, a line per verse. */
function chapterLines(nodes) {
  const lines = [];
  const walk = (list) => {
    for (const node of list ?? []) {
      if (node.type === "text") {
        if (lines.length === 0) lines.push("");
        lines[lines.length - 1] += node.text;
      } else if (node.tag === "verse") lines.push(`${node.attributes?.number ?? ""} `);
      walk(node.children);
    }
  };
  walk(nodes);
  return lines.map((line) => line.replace(/\s+/g, " ").trim()).filter(Boolean);
}

// troff input: a line must not start with a control character, and a backslash is an escape.
const troffLine = (text) => `\\&${text.replace(/\\/g, "\\e")}`;

async function kjvPdf(app, folder) {
  await app.waitFor(async () => (await app.invoke("main", "get_library")).value?.translations?.length > 0, { timeout: 60000, message: "the library" });
  const library = (await app.invoke("main", "get_library")).value;
  const kjv = library.translations.find((translation) => translation.abbreviation === "KJV");
  const source = [".nr PS 11", ".nr VS 13"];
  // About 26 verses a page: the first 20,000 verses are more than 500 pages.
  let verses = 0;
  for (const book of kjv.books) {
    for (const chapter of book.chapters) {
      const answer = await app.invoke("main", "get_chapter", { position: { translationId: kjv.id, bookCode: book.code, chapter } });
      if (!answer.ok) throw new Error(answer.error);
      source.push(".SH", troffLine(`${book.name} ${chapter}`));
      for (const line of chapterLines(answer.value.content)) {
        source.push(".LP", troffLine(line));
        verses++;
      }
    }
    if (verses > 20000) break;
  }
  writeFileSync(join(folder, "kjv.ms"), source.join("\n") + "\n");
  execFileSync("bash", ["-c", `groff -Tpdf -ms -o1-${PAGES} kjv.ms > kjv.pdf`], { cwd: folder });
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [join(folder, "kjv.pdf")], { encoding: "utf8" }))[1]);
  if (pages !== PAGES) throw new Error(`the typeset PDF has ${pages} pages, not ${PAGES}`);
  return readFileSync(join(folder, "kjv.pdf"));
}

// Ours: the resource chosen in the open study resources dialog, until page 1 has its canvas and
// its text layer and a frame has been painted after that.
const oursInPage = `
  const [id, finish] = arguments;
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const select = document.querySelector('select[aria-label="Reading resource"]');
  const start = performance.now();
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, String(id));
  select.dispatchEvent(new Event("change", { bubbles: true }));
  const poll = () => {
    const page = document.querySelector('[data-pdf-viewer="bench.pdf"] [data-pdf-page="1"]');
    if (page && page.querySelector("canvas") && page.querySelector(".textLayer span")) painted().then(() => finish(performance.now() - start));
    else requestAnimationFrame(poll);
  };
  poll();`;

// The floor: pdf.js loaded from its own module file, opening the bytes with the viewer's options,
// drawing page 1 at the viewer's width and scale with its text layer.
const floorInPage = `
  const [moduleText, base64, width, finish] = arguments;
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  (async () => {
    window.__pdfjsFloor ??= await import(URL.createObjectURL(new Blob([moduleText], { type: "text/javascript" })));
    const pdfjs = window.__pdfjsFloor;
    const base = new URL("pdfjs/", document.baseURI).href;
    pdfjs.GlobalWorkerOptions.workerSrc = base + "pdf.worker.min.mjs";
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const holder = document.createElement("div");
    holder.style.cssText = "position:fixed;left:0;top:0;z-index:99999;background:white";
    document.body.append(holder);
    const start = performance.now();
    const task = pdfjs.getDocument({ data: bytes, isEvalSupported: false, useSystemFonts: true, cMapUrl: base + "cmaps/", cMapPacked: true, standardFontDataUrl: base + "standard_fonts/", wasmUrl: base + "wasm/", enableXfa: false });
    const pdf = await task.promise;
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
    await task.destroy();
    holder.remove();
    finish(ms);
  })().catch((error) => finish("error: " + (error && error.message || error)));`;

const work = mkdtempSync(join(tmpdir(), "eluvora-bench-pdf-open-"));
const app = await startApp({ env });
try {
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
  const pdf = await kjvPdf(app, work);
  const base64 = pdf.toString("base64");
  console.log(`PDF: ${PAGES} pages of the KJV from Genesis, ${(pdf.length / 1e6).toFixed(2)} MB`);
  const record = { name: "bench.pdf", text: "\n\n".repeat(PAGES - 1), document: { format: "pdf", sections: Array.from({ length: PAGES }, (_, k) => ({ title: `Page ${k + 1}`, text: "" })), data: base64 } };
  const stored = await app.invoke("main", "import_study_resources", { files: [record, { name: "other.md", text: "Another resource." }] });
  if (!stored.ok) throw new Error(stored.error);
  const ids = Object.fromEntries(stored.value.map((entry) => [entry.name, entry.id]));
  const moduleText = readFileSync(join(sourceDir, "web/node_modules/pdfjs-dist/legacy/build/pdf.min.mjs"), "utf8");

  await app.run("main", "Array.from(document.querySelectorAll('button')).find((b) => b.textContent === 'Study resources').click()");
  await app.waitFor(() => app.run("main", "return !!document.querySelector('select[aria-label=\"Reading resource\"]')"), { timeout: 30000, message: "the resources dialog" });
  const ours = [], floor = [];
  for (let run = 0; run < runs + 1; run++) {
    // The other resource first, so that each run opens the PDF anew.
    await app.run("main", `const s = document.querySelector('select[aria-label="Reading resource"]'); Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(s, String(arguments[0])); s.dispatchEvent(new Event("change", { bubbles: true }));`, ids["other.md"]);
    await app.waitFor(() => app.run("main", "return !document.querySelector('[data-pdf-viewer]') && !!document.querySelector('[role=dialog] article')"), { timeout: 30000, message: "the other resource" });
    const ms = await app.runAsync("main", oursInPage, ids["bench.pdf"]);
    const width = await app.run("main", "return document.querySelector('[data-pdf-page=\"1\"]').getBoundingClientRect().width");
    const floorMs = await app.runAsync("main", floorInPage, moduleText, base64, width);
    if (typeof floorMs !== "number") throw new Error(String(floorMs));
    // The first turn warms both paths (module and worker loading) and is not counted.
    if (run === 0) continue;
    ours.push(ms);
    floor.push(floorMs);
    console.log(`run ${run}: ours ${ms.toFixed(1)} ms, pdf.js alone ${floorMs.toFixed(1)} ms`);
  }
  console.log(`ours (choose the PDF to page 1 painted): ${fmt(ours)}`);
  console.log(`floor (pdf.js alone, page 1 of the same bytes): ${fmt(floor)}`);
  console.log(`ratio ${(median(ours) / median(floor)).toFixed(2)}x`);
} finally {
  await app.stop();
  rmSync(work, { recursive: true, force: true });
}
