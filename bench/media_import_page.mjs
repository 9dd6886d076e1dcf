// import_media_file of a 100 MB recording from the page of the real program (under Xvfb), by
// the two paths a page has, in turns within one run so that both see the same machine load:
//  - "upload" (the page's own path): the file as the body of one PUT to an upload the native
//    side issued, then the command with its token;
//  - "base64": the Base64 text of the file inside the command's arguments (the path of a host
//    without uploads).
// Each import runs in a fresh program. Reports the time seen by the page (the Base64 path also
// with the building of its text), the program's peak resident memory (its UI process; the web
// process is WebKit's own), and the floors `sha256sum` and `base64 -d` on the same bytes.
//
//   ELUVORA_BINARY=build/eluvora node bench/media_import_page.mjs [runs] [both|upload|base64]
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { binary, startApp } from "../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 3);
const modes = (process.argv[3] ?? "both") === "both" ? ["upload", "base64"] : [process.argv[3]];
const BLOCKS = 1017;  // 12 + 1017 × 98,304 = 99,975,180 bytes

function childPid() {
  const exe = resolve(binary);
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
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function timed(command, args, input, output) {
  const start = process.hrtime.bigint();
  const result = spawnSync("bash", ["-c", `/usr/bin/time -f %M ${command} ${args} < '${input}' > '${output}'`], {
    encoding: "utf8",
  });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  return { seconds, peakKib: Number(result.stderr.trim().split("\n").pop()) };
}

// The page makes a WAV-headed file of about 100 MB (a 12-byte header, then one random 96 KiB
// block repeated) and imports it by the mode's path.
const script = `
  const [blocks, id, mode] = arguments;
  window.__bench = null;
  setTimeout(async () => {
    try {
      const header = new Uint8Array(12);
      crypto.getRandomValues(header);
      header.set([82, 73, 70, 70], 0); header.set([87, 65, 86, 69], 8);
      const block = new Uint8Array(3 * 32768);
      crypto.getRandomValues(block.subarray(0, 65536)); crypto.getRandomValues(block.subarray(65536));
      const input = { id, name: "recording.wav", passage: null };
      let start, prepared;
      if (mode === "upload") {
        // The page's own path sends the file's bytes as a buffer, as a body that is a File
        // object ends this web view's page.
        const file = new File([header, ...Array.from({ length: blocks }, () => block)], "recording.wav");
        start = performance.now();
        const bytes = await file.arrayBuffer();
        const issued = await window.eluvora.upload.begin("import_media_file");
        const response = await fetch(issued.url, { method: "PUT", body: bytes, headers: { "Content-Type": "application/octet-stream" } });
        if (!response.ok) throw new Error(await response.text());
        prepared = performance.now();
        input.upload = issued.token;
      } else {
        const toBase64 = (bytes) => { let s = ""; for (let k = 0; k < bytes.length; k += 32768) s += String.fromCharCode(...bytes.subarray(k, k + 32768)); return btoa(s); };
        start = performance.now();
        input.data = toBase64(header) + toBase64(block).repeat(blocks);
        prepared = performance.now();
      }
      const item = await window.eluvora.invoke("import_media_file", { input });
      const end = performance.now();
      window.__bench = { ok: true, ms: end - start, preparedMs: prepared - start, commandMs: end - prepared, fileName: item.fileName };
    } catch (error) {
      window.__bench = { ok: false, error: String(error && error.message || error) };
    }
  }, 0);
  return true;`;

const work = mkdtempSync(join(tmpdir(), "eluvora-bench-page-"));
const results = Object.fromEntries(modes.map((mode) => [mode, { total: [], command: [], prepared: [], peaks: [] }]));
const decode = [], sha = [];
for (let run = 0; run < runs; run++) {
  for (const mode of modes) {
    const app = await startApp({ testPages: true });
    try {
      const pid = childPid();
      // The script only schedules the work in the page; the answer is then polled for, so that
      // no WebDriver script time-out applies to building the file or to the import.
      await app.run("main", script, BLOCKS, `bench-${run}-${mode}`, mode);
      const answer = await app.waitFor(() => app.run("main", "return window.__bench"), {
        timeout: 600_000,
        interval: 50,
        message: "the import's answer",
      });
      if (!answer.ok) throw new Error(answer.error);
      const r = results[mode];
      r.total.push(answer.ms / 1000);
      r.command.push(answer.commandMs / 1000);
      r.prepared.push(answer.preparedMs / 1000);
      r.peaks.push(peakKib(pid));
      const step = mode === "upload" ? "the upload" : "building the Base64 text";
      console.log(`run ${run + 1} ${mode}: ${(answer.ms / 1000).toFixed(3)} s (${step} ${(answer.preparedMs / 1000).toFixed(3)} s, the command ${(answer.commandMs / 1000).toFixed(3)} s), program peak ${(r.peaks.at(-1) / 1024).toFixed(1)} MiB`);
      // The floors on the same bytes, in the same turn: the stored file and its Base64 text.
      if (mode === modes[0]) {
        const stored = join(app.home, ".local/share/org.eluvora.desktop/media", answer.fileName);
        writeFileSync(join(work, "file.b64"), readFileSync(stored).toString("base64"));
        decode.push(timed("base64", "-d", join(work, "file.b64"), join(work, "out.bin")));
        sha.push(timed("sha256sum", "", stored, join(work, "sum.txt")));
      }
    } finally {
      await app.stop();
    }
  }
}
const ts = median(sha.map((s) => s.seconds)), td = median(decode.map((d) => d.seconds));
console.log(`floors: sha256sum ${ts.toFixed(3)} s, base64 -d ${td.toFixed(3)} s (peak ${(median(decode.map((d) => d.peakKib)) / 1024).toFixed(1)} MiB)`);
for (const mode of modes) {
  const r = results[mode];
  const t = median(r.total);
  console.log(`import_media_file from the page (${mode}), 100 MB: median ${t.toFixed(3)} s over ${runs} runs (the command alone ${median(r.command).toFixed(3)} s); program peak ${(median(r.peaks) / 1024).toFixed(1)} MiB; vs sha256sum ${(t / ts).toFixed(2)}x, vs base64 -d ${(t / td).toFixed(2)}x`);
}
if (modes.length === 2) console.log(`upload vs base64: ${(median(results.upload.total) / median(results.base64.total)).toFixed(3)}x the time, ${(median(results.upload.peaks) / median(results.base64.peaks)).toFixed(3)}x the peak`);
rmSync(work, { recursive: true, force: true });
