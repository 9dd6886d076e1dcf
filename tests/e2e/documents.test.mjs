// Study documents in the real window: a Markdown file, an EPUB and a PDF (all made here from
// the KJV's Genesis 1) are imported through the resources dialog, listed and opened; a scanned copy of the PDF page (rendered to an image by poppler and
// wrapped back into a PDF) is recognized by the offline text recognition.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { after, before, describe, test } from "node:test";

import { setValue, startApp } from "./harness.mjs";
import { chooseFiles, pdfFrom, stream, textPdf } from "./resourceFiles.mjs";

const GENESIS = [
  "In the beginning God created the heaven and the earth.",
  "And the earth was without form, and void; and darkness was upon the face of the deep.",
  "And God said, Let there be light: and there was light.",
];

/** Three pages, one verse each, with an outline: two bookmarks to pages (a named and an explicit
 * destination), a heading without destination and one whose destination names no page. */
function bookPdf() {
  const page = (k) => `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${7 + k} 0 R >>`;
  const content = (line) => stream("", Buffer.from(`BT /F1 14 Tf 60 700 Td (${line}) Tj ET`));
  return pdfFrom([
    "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /Names << /Dests 15 0 R >> >>",
    "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    page(0),
    page(1),
    page(2),
    content(GENESIS[0]),
    content(GENESIS[1]),
    content(GENESIS[2]),
    "<< /Type /Outlines /First 11 0 R /Last 14 0 R /Count 4 >>",
    "<< /Title (Genesis 1:2) /Parent 10 0 R /Next 12 0 R /Dest (verse2) >>",
    "<< /Title (Genesis 1:3) /Parent 10 0 R /Prev 11 0 R /Next 13 0 R /Dest [6 0 R /XYZ 0 792 0] >>",
    "<< /Title (Notes) /Parent 10 0 R /Prev 12 0 R /Next 14 0 R >>",
    "<< /Title (Lost page) /Parent 10 0 R /Prev 13 0 R /Dest (nowhere) >>",
    "<< /Names [(verse2) [5 0 R /Fit]] >>",
  ]);
}

/** The page drawn by poppler at 150 dpi in grey, wrapped as the only content of a new PDF. */
function scannedPdf(folder, source) {
  execFileSync("pdftoppm", ["-r", "150", "-gray", "-singlefile", source, join(folder, "scan")]);
  const pgm = readFileSync(join(folder, "scan.pgm"));
  const header = pgm.toString("latin1", 0, 64).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = pgm.subarray(header[0].length);
  return pdfFrom([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>",
    stream("", Buffer.from("q 612 0 0 792 0 0 cm /Im1 Do Q")),
    stream(`/Type /XObject /Subtype /Image /Width ${width} /Height ${height} /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode`, deflateSync(pixels)),
  ]);
}

function epub(folder) {
  const book = join(folder, "book");
  execFileSync("mkdir", ["-p", join(book, "META-INF"), join(book, "OEBPS")]);
  writeFileSync(join(book, "mimetype"), "application/epub+zip");
  writeFileSync(join(book, "META-INF/container.xml"), `<?xml version="1.0"?><container xmlns="urn:oasis:names:tc:opendocument:xmlns:container" version="1.0"><rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>`);
  writeFileSync(join(book, "OEBPS/content.opf"), `<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0"><manifest><item id="g1" href="genesis1.xhtml" media-type="application/xhtml+xml"/></manifest><spine><itemref idref="g1"/></spine></package>`);
  writeFileSync(join(book, "OEBPS/genesis1.xhtml"), `<?xml version="1.0" encoding="utf-8"?><!DOCTYPE html><html xmlns="http://www.w3.org/1999/xhtml"><head><title>Genesis</title></head><body><h1>Genesis 1</h1>${GENESIS.map((v) => `<p>${v}</p>`).join("")}</body></html>`);
  execFileSync("zip", ["-X", "-0", "-q", join(folder, "Genesis.epub"), "mimetype"], { cwd: book });
  execFileSync("zip", ["-X", "-r", "-q", join(folder, "Genesis.epub"), "META-INF", "OEBPS"], { cwd: book });
  return readFileSync(join(folder, "Genesis.epub"));
}

const text = (app, css) => app.run("main", "return document.querySelector(arguments[0])?.textContent ?? null", css);

describe("study documents in the real window", () => {
  let app;
  let folder;
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "eluvora-e2e-documents-"));
    app = await startApp();
    await app.waitForMain();
  });
  after(async () => {
    if (app) await app.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  test("imports and reads a Markdown file, an EPUB and a PDF", async () => {
    writeFileSync(join(folder, "genesis.pdf"), textPdf(GENESIS));
    await app.waitFor(() => app.run("main", "return !!Array.from(document.querySelectorAll('button')).find((b) => b.textContent === 'Study resources')"), { timeout: 30000, message: "the sidebar button" });
    await app.click("main", { css: "button", text: "Study resources" });
    await app.waitFor(async () => (await text(app, "[role=dialog]"))?.includes("Your study resource library"), { timeout: 15000, message: "the empty library" });
    const markdown = Buffer.from(`# Creation\n\n${GENESIS[0]}\n\n<script>window.hacked = 1</script>`);
    await chooseFiles(app, [["Creation.md", markdown], ["Genesis.epub", epub(folder)], ["Genesis.pdf", readFileSync(join(folder, "genesis.pdf"))]]);
    await app.waitFor(async () => (await text(app, "[role=dialog] article h1")) === "Creation", { timeout: 30000, message: "the Markdown file opened" });
    assert.equal(await app.run("main", "return window.hacked ?? null"), null);
    await app.screenshot("documents-markdown");

    const listed = await app.invoke("main", "get_study_resources");
    assert.equal(listed.ok, true, listed.error);
    assert.deepEqual(listed.value.map((entry) => [entry.name, entry.format]), [["Genesis.pdf", "pdf"], ["Genesis.epub", "epub"], ["Creation.md", "text"]]);

    const choose = (id) => app.run("main", `const s = document.querySelector('select[aria-label="Reading resource"]'); Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(s, String(arguments[0])); s.dispatchEvent(new Event("change", { bubbles: true }));`, id);
    await choose(listed.value[1].id);
    await app.waitFor(async () => (await text(app, "[role=dialog] article"))?.includes("darkness was upon the face of the deep"), { timeout: 15000, message: "the EPUB chapter" });
    await choose(listed.value[0].id);
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-pdf-page=\"1\"] canvas') && !!document.querySelector('[data-pdf-page=\"1\"] .textLayer span')"), { timeout: 30000, message: "the PDF page drawn with its text layer" });
    const layer = await text(app, '[data-pdf-page="1"] .textLayer');
    // pdf.js's viewer styles are in the page while the PDF is shown: its text layer lies over the
    // page's drawing, its words clear.
    assert.deepEqual(await app.run("main", `const layer = getComputedStyle(document.querySelector('[data-pdf-page="1"] .textLayer'));
      return [layer.position, getComputedStyle(document.querySelector('[data-pdf-page="1"] .textLayer span')).color];`), ["absolute", "rgba(0, 0, 0, 0)"]);
    assert.match(layer, /In the beginning God created/);
    await app.screenshot("documents-pdf");

    // Find in the PDF's text: the hit names its page and leads to it.
    await app.click("main", { css: "[data-pdf-viewer] button", text: "Find in PDF" });
    await app.waitFor(() => app.run("main", "return !!document.querySelector('[data-pdf-find] input')"), { message: "the find panel" });
    await app.run("main", `const field = document.querySelector('[data-pdf-find] input'); Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "face of the DEEP"); field.dispatchEvent(new Event("input", { bubbles: true }));`);
    await app.waitFor(async () => (await text(app, "[data-pdf-find] [role=status]")) === "Matching pages 1", { timeout: 15000, message: "one matching page" });
    assert.match(await text(app, '[data-pdf-hit="1"]'), /^Page 1 .*darkness was upon the face of the deep/);
    await app.click("main", "[data-pdf-hit='1']");
    await app.waitFor(() => app.run("main", "return !document.querySelector('[data-pdf-find]')"), { message: "the find panel closed at the hit" });

    // A selection in the text layer is highlighted, kept for the PDF, and drawn again when the
    // PDF is opened anew.
    await app.run("main", `const span = Array.from(document.querySelectorAll('[data-pdf-page="1"] .textLayer span')).find((s) => s.textContent.includes("In the beginning"));
      const range = document.createRange(); range.selectNodeContents(span); const selection = document.getSelection(); selection.removeAllRanges(); selection.addRange(range);`);
    const bar = '[aria-label="PDF text selection"]';
    await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0])", bar), { message: "the selection's action bar" });
    await app.click("main", { css: `${bar} button`, text: "Highlight" });
    const drawnRects = () => app.run("main", "return document.querySelectorAll('[data-pdf-page=\"1\"] [data-pdf-highlight]').length");
    await app.waitFor(async () => (await drawnRects()) > 0, { message: "the highlight drawn on page 1" });
    const stored = await app.run("main", "return Object.keys(localStorage).filter((k) => k.startsWith('eluvora-pdf-highlights:')).map((k) => JSON.parse(localStorage.getItem(k)))");
    assert.equal(stored.length, 1);
    assert.equal(stored[0].length, 1);
    assert.match(stored[0][0].text, /In the beginning/);
    assert.equal(stored[0][0].color, "yellow");
    assert.equal(stored[0][0].pages[0].page, 1);
    await app.screenshot("documents-pdf-highlight");
    await app.run("main", "document.getSelection().removeAllRanges()");
    await choose(listed.value[1].id);
    await app.waitFor(async () => (await text(app, "[role=dialog] article"))?.includes("darkness was upon the face of the deep"), { timeout: 15000, message: "the EPUB again" });
    await choose(listed.value[0].id);
    await app.waitFor(async () => (await drawnRects()) > 0, { timeout: 30000, message: "the highlight drawn again on reopening" });
  });

  test("a find hit on page 2 of 2 is the page shown at once, and stays so after its mark is brought into view", async () => {
    const viewer = '[data-pdf-viewer="Two pages.pdf"]';
    const pageField = () => app.run("main", "return document.querySelector(arguments[0] + ' [data-pdf-page-field]').value", viewer);
    // The match stands at the top of page 2, so that the mark brought a third of the way down the
    // view leaves the end of page 1 at the top of the view.
    const content = (line) => stream("", Buffer.from(`BT /F1 14 Tf 60 760 Td (${line}) Tj ET`));
    const twoPages = pdfFrom([
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 6 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 7 0 R >>",
      content(GENESIS[0]),
      content(GENESIS[2]),
    ]);
    await chooseFiles(app, [["Two pages.pdf", twoPages]]);
    await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0] + ' [data-pdf-page=\"1\"] .textLayer span')", viewer), { timeout: 30000, message: "page 1 drawn" });
    await app.click("main", { css: `${viewer} button`, text: "Find in PDF" });
    await setValue(app, "[data-pdf-find] input", "Let there be light");
    await app.waitFor(async () => (await text(app, "[data-pdf-find] [role=status]")) === "Matching pages 1", { timeout: 15000, message: "one matching page" });
    await app.click("main", "[data-pdf-hit='2']");
    assert.equal(await pageField(), "2", "the counter follows the hit at once");
    await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0] + ' [data-pdf-page=\"2\"] mark[data-pdf-mark]')", viewer), { timeout: 15000, message: "the match marked on page 2" });
    await app.screenshot("documents-pdf-find-page-2");
    // A scroll event that comes late for the viewer's own move (as under load) leaves the page.
    await app.run("main", "document.querySelector(arguments[0] + ' [data-pdf-pages]').dispatchEvent(new Event('scroll'))", viewer);
    await app.runAsync("main", "requestAnimationFrame(() => requestAnimationFrame(arguments[0]))");
    assert.equal(await pageField(), "2");
  });

  // pdf.js counts the pages of a chosen file by reading it in ranges of 1 MiB: these files are
  // larger than two ranges, so the count comes from its tail and page tree alone, or, when the
  // cross-reference table is gone, from the whole file read range by range.
  test("a PDF of several megabytes chosen from disk keeps its page count, with its cross-reference table or without", async () => {
    const page = (k) => `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${7 + k} 0 R >>`;
    const whole = pdfFrom([
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      page(0),
      page(1),
      page(2),
      ...GENESIS.map((line) => stream("", Buffer.from(`BT /F1 14 Tf 60 700 Td (${line}) Tj ET`))),
      // Bytes no page refers to, which put the page tree's objects megabytes from the end.
      stream("", Buffer.alloc(3_500_000, 0x20)),
    ]);
    const tableless = Buffer.concat([whole.subarray(0, whole.lastIndexOf("xref")), Buffer.from("trailer\n<< /Root 1 0 R >>\n%%EOF\n")]);
    for (const [name, bytes] of [["Large with table.pdf", whole], ["Large without table.pdf", tableless]]) {
      const path = join(folder, name);
      writeFileSync(path, bytes);
      const input = await app.webdriver("POST", "/element", { using: "css selector", value: 'input[type="file"][accept*=".epub"]' });
      await app.webdriver("POST", `/element/${Object.values(input)[0]}/value`, { text: path });
      const viewer = `[data-pdf-viewer="${name}"]`;
      await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0] + ' [data-pdf-page=\"1\"] .textLayer span')", viewer), { timeout: 30000, message: `${name}: page 1 drawn` });
      assert.equal(await text(app, `${viewer} [data-pdf-page-field] + span`), "/ 3", name);
      const listed = await app.invoke("main", "get_study_resources");
      const stored = await app.invoke("main", "get_study_resource", { id: listed.value.find((entry) => entry.name === name).id });
      assert.deepEqual(stored.value.document.sections.map((section) => section.title), ["Page 1", "Page 2", "Page 3"], name);
      assert.equal(Buffer.from(stored.value.document.data, "base64").equals(bytes), true, `${name}: the stored bytes are the file's`);
    }
  });

  test("marks find hits in the page and moves by thumbnails, bookmarks, single pages and zoom", async () => {
    const viewer = '[data-pdf-viewer="Genesis pages.pdf"]';
    const tool = (label) => app.click("main", { css: `${viewer} button`, text: label });
    const pageField = () => app.run("main", "return document.querySelector(arguments[0] + ' [data-pdf-page-field]').value", viewer);
    await chooseFiles(app, [["Genesis pages.pdf", bookPdf()]]);
    await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0] + ' [data-pdf-page=\"1\"] .textLayer span')", viewer), { timeout: 30000, message: "page 1 drawn" });

    // The hit on page 3 leads there with both matches of the query marked in its text layer.
    await tool("Find in PDF");
    await setValue(app, "[data-pdf-find] input", "LIGHT");
    await app.waitFor(async () => (await text(app, "[data-pdf-find] [role=status]")) === "Matching pages 1", { timeout: 15000, message: "one matching page" });
    await app.click("main", "[data-pdf-hit='3']");
    const marks = () => app.run("main", "return Array.from(document.querySelectorAll(arguments[0] + ' [data-pdf-page=\"3\"] mark[data-pdf-mark]'), (m) => m.textContent)", viewer);
    await app.waitFor(async () => (await marks()).length === 2, { timeout: 15000, message: "the matches marked on page 3" });
    assert.deepEqual(await marks(), ["light", "light"]);
    assert.equal(await pageField(), "3");
    await app.screenshot("documents-pdf-marks");

    // Thumbnails go to their page; bookmarks to their destination, or say that they have none.
    await tool("Pages");
    await app.waitFor(() => app.run("main", "return document.querySelectorAll('[data-pdf-thumbnail] canvas').length === 3"), { timeout: 15000, message: "three thumbnails drawn" });
    await app.screenshot("documents-pdf-thumbnails");
    await app.click("main", "[data-pdf-thumbnail='1']");
    await app.waitFor(async () => (await pageField()) === "1", { message: "page 1 from its thumbnail" });
    await tool("Pages");
    await app.click("main", { css: "[data-pdf-pages-panel] [role=tab]", text: "Bookmarks" });
    await app.waitFor(async () => (await text(app, "[data-pdf-bookmarks]"))?.includes("Lost page"), { message: "the bookmarks" });
    assert.deepEqual(await app.run("main", "return Array.from(document.querySelectorAll('[data-pdf-bookmarks] li'), (li) => [li.textContent, !!li.querySelector('button')])"), [
      ["Genesis 1:2", true], ["Genesis 1:3", true], ["Notes", false], ["Lost page", true],
    ]);
    const bookmark = (title) => app.click("main", { css: "[data-pdf-bookmark]", text: title });
    await bookmark("Lost page");
    await app.waitFor(async () => (await text(app, "[data-pdf-bookmarks] [role=alert]")) === "This bookmark has no readable destination.", { message: "the broken bookmark refused" });
    await bookmark("Genesis 1:2");
    await app.waitFor(async () => (await pageField()) === "2", { message: "page 2 from its named destination" });

    // Single-page mode shows one page, turned by the arrow keys.
    await app.click("main", { css: `${viewer} button`, text: "View" });
    await app.waitFor(() => app.run("main", "return !!Array.from(document.querySelectorAll('[role=menuitemradio]')).find((b) => b.textContent.includes('Single page'))"), { message: "the View menu" });
    await app.click("main", { css: "[role=menuitemradio]", prefix: "Single page" });
    await app.waitFor(() => app.run("main", "return !document.querySelector('[role=menuitemradio]')"), { message: "the View menu closed by the choice" });
    const shownPages = () => app.run("main", "return Array.from(document.querySelectorAll(arguments[0] + ' [data-pdf-page]'), (p) => p.dataset.pdfPage)", viewer);
    await app.waitFor(async () => (await shownPages()).join() === "2", { message: "only page 2 shown" });
    await app.run("main", "document.querySelector(arguments[0] + ' [data-pdf-pages]').dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }))", viewer);
    await app.waitFor(async () => (await shownPages()).join() === "3", { message: "page 3 after ArrowRight" });
    await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0] + ' [data-pdf-page=\"3\"] canvas')", viewer), { timeout: 15000, message: "page 3 drawn alone" });
    await app.screenshot("documents-pdf-single");
    assert.equal(JSON.parse(await app.run("main", "return localStorage.getItem('eluvora-app-preferences') ?? '{}'")).pdfNavigation, "single");

    // Ctrl with the wheel zooms by e^(−deltaY × 0.003).
    await app.run("main", "document.querySelector(arguments[0] + ' [data-pdf-pages]').dispatchEvent(new WheelEvent('wheel', { deltaY: -100, ctrlKey: true, bubbles: true, cancelable: true }))", viewer);
    await app.waitFor(async () => (await app.run("main", "return Array.from(document.querySelectorAll(arguments[0] + ' button'), (b) => b.textContent)", viewer)).includes("135 %"), { message: "the zoom at 135 %" });
  });

  test("recognizes the words of a scanned page", async () => {
    await chooseFiles(app, [["Genesis scan.pdf", scannedPdf(folder, join(folder, "genesis.pdf"))]]);
    const page = '[data-pdf-viewer="Genesis scan.pdf"] [data-pdf-page="1"] canvas';
    await app.waitFor(() => app.run("main", "return !!document.querySelector(arguments[0])", page), { timeout: 30000, message: "the scanned page drawn" });
    assert.equal(await text(app, '[data-pdf-viewer="Genesis scan.pdf"] .textLayer'), "", "the scan has no text of its own");
    await app.click("main", { css: "button", text: "Extract text" });
    const panel = '[role="status"][aria-label^="Extract text"]';
    let shown = null;
    await app
      .waitFor(async () => !/Recognizing|Extracting/.test((shown = await text(app, panel)) ?? "Extracting"), { timeout: 240000, interval: 1000, message: "the end of recognition" })
      .catch((error) => assert.fail(`${error.message}; the panel showed: ${shown}`));
    const recognized = (await text(app, "[data-extracted-text]")) ?? (await text(app, panel));
    assert.match(recognized, /beginning God created/);
    assert.match(await text(app, panel), /Recognized from the page image/);
    assert.match(await text(app, '[data-pdf-viewer="Genesis scan.pdf"] [data-recognized-layer]'), /beginning/);
    await app.screenshot("documents-recognized");
  });
});
