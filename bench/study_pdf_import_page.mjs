// import_study_resources of a 50 MB PDF from the page of the real program (under Xvfb): the page
// builds the PDF's bytes and sends them as the page does, then the answer comes back when the
// resource is stored. Mode "upload" (the default) is the page's path: the bytes go as the body
// of one PUT to an upload the native side issued, and the command takes its token; mode
// "base64" is the older path, the bytes as Base64 inside the command's arguments. Reports the time seen by the page and the program's peak resident
// memory, next to the floor of reading and hashing the same file (`sha256sum`) and of decoding
// its Base64 text (`base64 -d`).
//
// Mode "input" is the person's path: the PDF (written with its cross-reference table, as PDF
// files are) is chosen in the study resources' real file input through WebDriver, so the page
// gets a file on disk, and the time runs from the input's change to the resource listed in the
// panel, split into the page's conversion (to the upload's start), the upload, the command and
// the panel's update.
//
// Memory is the growth of the peak resident memory of the program and its web processes during
// the import (each one's peak reset just before the file is chosen), against the file's size.
//
// The size is 50 MB unless given in megabytes (at most 100, the largest PDF the import takes).
//
//   ELUVORA_BINARY=build/eluvora node bench/study_pdf_import_page.mjs [runs] [upload|base64|input] [megabytes]
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { binary, startApp, testPagesBinary } from "../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 3);
const mode = process.argv[3] ?? "upload";
const megabytes = Number(process.argv[4] ?? 50);
const BLOCK = 98_304;
// 50 MB: 508 × 98,304 = 49,938,432 bytes of image data, plus the PDF's own text (under 1,000 bytes).
const BLOCKS = Math.floor((megabytes * 1e6 - 1000) / BLOCK);

function childPid(program = binary) {
  const exe = resolve(program);
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (parent === process.pid && readlinkSync(`/proc/${entry}/exe`) === exe) return Number(entry);
    } catch {}
  }
  throw new Error("program not found");
}

const peakKib = (pid) => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
const rssKib = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);

// The program and its web processes (the page's process and its helpers are the program's
// descendants).
function familyOf(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {}
  }
  const family = [pid];
  for (let k = 0; k < family.length; k++) family.push(...(children.get(family[k]) ?? []));
  return family.filter((member) => member === pid || /^WebKit(Web|Network)Pr/.test(readFileSync(`/proc/${member}/comm`, "utf8")));
}

// Starts a peak measure over the program and its web processes: each one's peak is reset to
// what it holds now (writing 5 to clear_refs), and what the measure answers is the sum over
// them of the peak since then less what it held then.
function peakGrowth(pid) {
  const family = familyOf(pid).map((member) => {
    try {
      writeFileSync(`/proc/${member}/clear_refs`, "5");
      return { member, before: rssKib(member) };
    } catch {
      return null;
    }
  }).filter(Boolean);
  const grown = () => family.map(({ member, before }) => {
    try {
      return { name: member === pid ? "program" : readFileSync(`/proc/${member}/comm`, "utf8").trim(), kib: peakKib(member) - before };
    } catch {
      return { name: "gone", kib: 0 };
    }
  });
  return () => {
    const parts = grown();
    return { kib: parts.reduce((sum, part) => sum + part.kib, 0), parts: parts.map((part) => `${part.name} ${(part.kib / 1024).toFixed(1)}`).join(", ") };
  };
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function timed(command, args, input, output) {
  const start = process.hrtime.bigint();
  const result = spawnSync("bash", ["-c", `/usr/bin/time -f %M ${command} ${args} < '${input}' > '${output}'`], { encoding: "utf8" });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  return { seconds, peakKib: Number(result.stderr.trim().split("\n").pop()) };
}

// One page whose image is a large uncompressed stream of pseudo-random bytes (xorshift32 from a
// fixed seed, so that the page and this script make the same file), built the same way here and
// in the page.
const builder = `
function buildPdf(blocks, blockSize) {
  const block = new Uint8Array(blockSize);
  let x = 2463534242;
  for (let k = 0; k < blockSize; k++) { x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0; block[k] = x & 255; }
  const length = blocks * blockSize;
  const side = Math.floor(Math.sqrt(length / 3));
  const head = "%PDF-1.4\\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\\n2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\\n" +
    "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</XObject <</Im 4 0 R>>>> /Contents 5 0 R>> endobj\\n" +
    "4 0 obj <</Type /XObject /Subtype /Image /Width " + side + " /Height " + side + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " + length + ">>\\nstream\\n";
  const tail = "\\nendstream endobj\\n5 0 obj <</Length 30>>\\nstream\\nq 612 0 0 792 0 0 cm /Im Do Q\\nendstream endobj\\ntrailer <</Root 1 0 R>>\\n%%EOF\\n";
  const enc = new TextEncoder();
  const a = enc.encode(head), b = enc.encode(tail);
  const bytes = new Uint8Array(a.length + length + b.length);
  bytes.set(a, 0);
  for (let k = 0; k < blocks; k++) bytes.set(block, a.length + k * blockSize);
  bytes.set(b, a.length + length);
  return bytes;
}`;

// The page encodes the bytes as the document reader did (one binary string built in 32 KiB
// slices, then one btoa), then invokes the command.
const base64Script = `
  const [blocks, blockSize, name] = arguments;
  window.__bench = null;
  setTimeout(() => {
    ${builder}
    const bytes = buildPdf(blocks, blockSize);
    const start = performance.now();
    let binary = "";
    for (let at = 0; at < bytes.length; at += 32768) binary += String.fromCharCode(...bytes.subarray(at, at + 32768));
    const encoded = performance.now();
    const record = { name, text: "", document: { format: "pdf", sections: [{ title: "Page 1", text: "" }], data: btoa(binary) } };
    window.eluvora.invoke("import_study_resources", { files: [record] }).then(
      (list) => { window.__bench = { ok: true, ms: performance.now() - start, encodeMs: encoded - start, count: list.length }; },
      (error) => { window.__bench = { ok: false, error: String(error && error.message || error) }; });
  }, 0);
  return true;`;

// The page's path: an upload issued for the import, the bytes as its body, then the command.
const uploadScript = `
  const [blocks, blockSize, name] = arguments;
  window.__bench = null;
  setTimeout(async () => {
    ${builder}
    const bytes = buildPdf(blocks, blockSize);
    const start = performance.now();
    try {
      const issued = await window.eluvora.upload.begin("import_study_resources");
      const response = await fetch(issued.url, { method: "PUT", body: bytes });
      if (!response.ok) throw new Error(await response.text());
      const sent = performance.now();
      const record = { name, text: "", document: { format: "pdf", sections: [{ title: "Page 1", text: "" }], data: null }, upload: issued.token };
      const list = await window.eluvora.invoke("import_study_resources", { files: [record] });
      window.__bench = { ok: true, ms: performance.now() - start, encodeMs: sent - start, count: list.length };
    } catch (error) {
      window.__bench = { ok: false, error: String(error && error.message || error) };
    }
  }, 0);
  return true;`;
const script = mode === "base64" ? base64Script : uploadScript;

// The person's path: every step of the page timed from the input's change, by wrapping fetch and
// from the marks the bridge's invoke leaves while the trace flag is set; done when the resource's name is in the resource select.
const inputWatch = `
  const [name] = arguments;
  window.__bench = null;
  const marks = {};
  const now = () => performance.now();
  document.addEventListener("change", (event) => { if (event.target.type === "file") marks.change = now(); }, { capture: true, once: true });
  const fetched = window.fetch;
  window.fetch = async (...args) => { marks.uploadStart ??= now(); try { return await fetched(...args); } finally { marks.uploadEnd = now(); } };
  // The bridge is frozen: the command's start and answer are the marks the page's invoke leaves
  // on its timeline while the trace flag is set.
  window.__eluvoraTrace = true;
  performance.clearMarks();
  const poll = () => {
    const listed = Array.from(document.querySelectorAll('select[aria-label="Reading resource"] option')).some((option) => option.textContent === name);
    const notice = document.querySelector("[role=dialog] [role=alert]")?.textContent;
    if (listed || notice) {
      window.fetch = fetched;
      window.__eluvoraTrace = false;
      const mark = (name) => performance.getEntriesByName(name, "mark").at(-1)?.startTime;
      marks.commandStart = mark("invoke:import_study_resources");
      marks.commandEnd = mark("answer:import_study_resources");
      window.__bench = listed ? { ok: true, ms: now() - marks.change, marks } : { ok: false, error: notice };
    } else requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
  return true;`;

/** The same PDF as the page builds, written as a PDF file is: objects at known offsets and a
 * cross-reference table at the end. */
function pdfFileOf(blocks, blockSize) {
  const bytes = new Function(`${builder}; return buildPdf(${blocks}, ${blockSize});`)();
  const text = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length);
  const objects = [];
  for (let n = 1; n <= 5; n++) objects.push(text.indexOf(`${n} 0 obj`));
  const end = text.lastIndexOf("trailer");
  const xref = `xref\n0 6\n0000000000 65535 f \n${objects.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")}trailer <</Size 6 /Root 1 0 R>>\nstartxref\n${end}\n%%EOF\n`;
  return Buffer.concat([text.subarray(0, end), Buffer.from(xref)]);
}

const work = mkdtempSync(join(tmpdir(), "eluvora-bench-pdf-"));
const pdf = join(work, "file.pdf");
writeFileSync(pdf, mode === "input" ? pdfFileOf(BLOCKS, BLOCK) : new Function(`${builder}; return buildPdf(${BLOCKS}, ${BLOCK});`)());
writeFileSync(join(work, "file.b64"), readFileSync(pdf).toString("base64"));
const ours = [], peaks = [], growths = [], decode = [], sha = [];
const baselineTimes = [], baselineGrowths = [];
// ELUVORA_BASELINE names another build (say, main's) whose import of the same file takes its turn
// after ours in every run, through the same steps ("input" mode only).
const baseline = mode === "input" ? process.env.ELUVORA_BASELINE : undefined;
const loadBefore = loadavg().map((value) => value.toFixed(1)).join(" ");
for (let turn = 0; turn < runs * (baseline ? 2 : 1); turn++) {
  const run = baseline ? turn >> 1 : turn;
  const isBaseline = baseline && turn % 2 === 1;
  const launcher = isBaseline ? ["bash", "-c", 'shift; exec "$ELUVORA_BASELINE" "$@"', "baseline"] : undefined;
  const app = await startApp({ testPages: mode !== "input", launcher });
  try {
    // The modes that drive the page's own script start the program that carries the test pages.
    let growth;
    const pid = childPid(isBaseline ? baseline : mode === "input" ? binary : testPagesBinary);
    if (mode === "input") {
      await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
      await app.waitFor(() => app.run("main", "return !!Array.from(document.querySelectorAll('button')).find((b) => b.textContent === 'Study resources')"), { timeout: 60000, message: "the interface" });
      await app.click("main", { css: "button", text: "Study resources" });
      await app.waitFor(() => app.run("main", "return !!document.querySelector('input[type=file][accept*=\".epub\"]')"), { timeout: 30000, message: "the resources' file input" });
      const named = join(work, `bench-${run}.pdf`);
      writeFileSync(named, readFileSync(pdf));
      await app.run("main", inputWatch, `bench-${run}.pdf`);
      growth = peakGrowth(pid);
      const found = await app.webdriver("POST", "/element", { using: "css selector", value: 'input[type=file][accept*=".epub"]' });
      await app.webdriver("POST", `/element/${Object.values(found)[0]}/value`, { text: named });
    } else {
      growth = peakGrowth(pid);
      await app.run("main", script, BLOCKS, BLOCK, `bench-${run}.pdf`);
    }
    const answer = await app.waitFor(() => app.run("main", "return window.__bench"), { timeout: 600_000, interval: 50, message: "the import's answer" });
    if (!answer.ok) throw new Error(answer.error);
    const grown = growth();
    if (isBaseline) {
      baselineTimes.push(answer.ms / 1000);
      baselineGrowths.push(grown.kib);
    } else {
      ours.push(answer.ms / 1000);
      peaks.push(peakKib(pid));
      growths.push(grown.kib);
    }
    const steps = answer.marks
      ? (({ change, uploadStart, uploadEnd, commandStart, commandEnd }) =>
          `conversion ${((uploadStart - change) / 1000).toFixed(3)} s, upload ${((uploadEnd - uploadStart) / 1000).toFixed(3)} s, command ${((commandEnd - commandStart) / 1000).toFixed(3)} s, panel ${((answer.ms - (commandEnd - change)) / 1000).toFixed(3)} s`)(answer.marks)
      : `${mode === "base64" ? "building the binary string" : "the upload"} ${(answer.encodeMs / 1000).toFixed(3)} s`;
    console.log(`run ${run + 1}${isBaseline ? " baseline" : ""}: ${(answer.ms / 1000).toFixed(3)} s (${steps}), program peak ${(peakKib(pid) / 1024).toFixed(1)} MiB, ` +
      `peak growth ${(grown.kib / 1024).toFixed(1)} MiB (${grown.parts})`);
  } finally {
    await app.stop();
  }
  if (isBaseline === false && baseline) continue;
  // The floors, in turns with the runs.
  sha.push(timed("sha256sum", "", pdf, join(work, "sum.txt")));
  decode.push(timed("base64", "-d", join(work, "file.b64"), join(work, "out.bin")));
}
const t = median(ours);
const ts = median(sha.map((s) => s.seconds)), td = median(decode.map((d) => d.seconds));
const fileBytes = readFileSync(pdf).length;
const growthRatio = (kib) => ((kib * 1024) / fileBytes).toFixed(2);
console.log(`import_study_resources from the page (${mode}), ${(fileBytes / 1e6).toFixed(1)} MB PDF: median ${t.toFixed(3)} s over ${runs} runs; program peak ${(median(peaks) / 1024).toFixed(1)} MiB`);
console.log(`peak growth of the program and its web processes during the import: median ${(median(growths) / 1024).toFixed(1)} MiB, ${growthRatio(median(growths))}x the file` +
  (baseline ? `; baseline ${(median(baselineGrowths) / 1024).toFixed(1)} MiB, ${growthRatio(median(baselineGrowths))}x` : ""));
console.log(`sha256sum ${ts.toFixed(3)} s (peak ${(median(sha.map((s) => s.peakKib)) / 1024).toFixed(1)} MiB), base64 -d ${td.toFixed(3)} s (peak ${(median(decode.map((d) => d.peakKib)) / 1024).toFixed(1)} MiB)`);
console.log(`load average before ${loadBefore}, after ${loadavg().map((value) => value.toFixed(1)).join(" ")}`);
if (baseline) console.log(`baseline ${baseline}: median ${median(baselineTimes).toFixed(3)} s, vs sha256sum ${(median(baselineTimes) / ts).toFixed(2)}x; ours / baseline ${(t / median(baselineTimes)).toFixed(2)}x`);
console.log(`ratios: vs sha256sum ${(t / ts).toFixed(2)}x, vs base64 -d ${(t / td).toFixed(2)}x, vs both ${(t / (ts + td)).toFixed(2)}x`);
rmSync(work, { recursive: true, force: true });
