// import_media_file of a 100 MB recording through the real command channel: the Base64 text
// is built inside the page of the real program (under Xvfb), passed to window.eluvora.invoke,
// and the answer comes back when the file is stored. Reports the time seen by the page and
// the program's peak resident memory (its UI process; the web process is WebKit's own), next
// to `base64 -d` and `sha256sum` on the same bytes.
//
//   ELUVORA_BINARY=build/eluvora node bench/media_import_page.mjs [runs]
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { binary, startApp } from "../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 3);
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

// The page builds the Base64 text of a WAV-headed file of about 100 MB (a 12-byte header,
// then one random 96 KiB block repeated) and invokes the command with it.
const script = `
  const [blocks, id] = arguments;
  window.__bench = null;
  setTimeout(() => {
  const toBase64 = (bytes) => { let s = ""; for (const b of bytes) s += String.fromCharCode(b); return btoa(s); };
  const header = new Uint8Array(12);
  crypto.getRandomValues(header);
  header.set([82, 73, 70, 70], 0); header.set([87, 65, 86, 69], 8);
  const block = new Uint8Array(3 * 32768);
  crypto.getRandomValues(block.subarray(0, 65536)); crypto.getRandomValues(block.subarray(65536));
  const text = toBase64(header) + toBase64(block).repeat(blocks);
  const start = performance.now();
  window.eluvora.invoke("import_media_file", { input: { id, name: "recording.wav", data: text, passage: null } }).then(
    (item) => { window.__bench = { ok: true, ms: performance.now() - start, fileName: item.fileName }; },
    (error) => { window.__bench = { ok: false, error: String(error && error.message || error) }; });
  }, 0);
  return true;`;

const work = mkdtempSync(join(tmpdir(), "eluvora-bench-page-"));
const ours = [], peaks = [], decode = [], sha = [];
for (let run = 0; run < runs; run++) {
  const app = await startApp({ testPages: true });
  try {
    const pid = childPid();
    // The script only schedules the work in the page; the answer is then polled for, so that
    // no WebDriver script time-out applies to building the text or to the import.
    await app.run("main", script, BLOCKS, `bench-${run}`);
    const answer = await app.waitFor(() => app.run("main", "return window.__bench"), {
      timeout: 600_000,
      interval: 50,
      message: "the import's answer",
    });
    if (!answer.ok) throw new Error(answer.error);
    ours.push(answer.ms / 1000);
    peaks.push(peakKib(pid));
    console.log(`run ${run + 1}: ${(answer.ms / 1000).toFixed(3)} s, program peak ${(peaks.at(-1) / 1024).toFixed(1)} MiB`);
    // The same bytes for the floors: the stored file and its Base64 text.
    const stored = join(app.home, ".local/share/org.eluvora.desktop/media", answer.fileName);
    try {
      writeFileSync(join(work, "file.b64"), readFileSync(stored).toString("base64"));
      decode.push(timed("base64", "-d", join(work, "file.b64"), join(work, "out.bin")));
      sha.push(timed("sha256sum", "", stored, join(work, "sum.txt")));
    } catch (error) {
      console.error(`floors skipped: ${error.message}`);
    }
  } finally {
    await app.stop();
  }
}
const t = median(ours);
console.log(`import_media_file from the page, 100 MB: median ${t.toFixed(3)} s over ${runs} runs; program peak ${(median(peaks) / 1024).toFixed(1)} MiB`);
if (decode.length) {
  const td = median(decode.map((d) => d.seconds)), ts = median(sha.map((s) => s.seconds));
  console.log(`base64 -d ${td.toFixed(3)} s (peak ${(median(decode.map((d) => d.peakKib)) / 1024).toFixed(1)} MiB), sha256sum ${ts.toFixed(3)} s`);
  console.log(`ratios: vs base64 -d ${(t / td).toFixed(2)}x, vs sha256sum ${(t / ts).toFixed(2)}x, vs both ${(t / (td + ts)).toFixed(2)}x`);
}
rmSync(work, { recursive: true, force: true });
