// The upload scheme on its own, from the main page of the real program (under Xvfb): 100 MB sent
// to the scheme as one body and in pieces of 2 MiB (the pieces the page sends), and the same
// bytes read from a Blob in pieces as the page reads a chosen file, in turns. Prints each way's
// median rate and the program's peak memory after it: the pieces keep the program's memory flat,
// a whole body passes through it. The bodies go to a path that names no upload (the host refuses
// it only once the web view has handed the body over), so that no file is written.
//
//   ELUVORA_BINARY=build/eluvora node bench/upload_pieces_page.mjs [turns]
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { loadavg } from "node:os";
import { resolve } from "node:path";
import { binary, startApp } from "../tests/e2e/harness.mjs";

const turns = Number(process.argv[2] ?? 3);
const TOTAL = 100e6, PIECE = 2 * 1024 * 1024;
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const load = () => loadavg().map((value) => value.toFixed(1)).join(" ");
const peakMiB = (pid) => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;

function childPid() {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === process.pid && readlinkSync(`/proc/${entry}/exe`) === resolve(binary)) return Number(entry);
    } catch {}
  }
  throw new Error("program not found");
}

// One way of moving the bytes; answers its time in milliseconds.
const script = `
  const [way, total, piece, done] = arguments;
  const bytes = new Uint8Array(total);
  for (let k = 0; k < total; k += 4096) bytes[k] = k & 255;
  const blob = new Blob([bytes]);
  const put = async (body) => (await fetch("eluvora://localhost/upload/" + "0".repeat(64), { method: "PUT", body })).text();
  (async () => {
    const start = performance.now();
    if (way === "whole") await put(bytes);
    for (let at = 0; way !== "whole" && at < total; at += piece) {
      const end = Math.min(total, at + piece);
      if (way === "pieces") await put(bytes.subarray(at, end));
      else await blob.slice(at, end).arrayBuffer();
    }
    done(performance.now() - start);
  })().catch((error) => done(String(error)));`;

const ways = ["pieces", "blob read", "whole"];
const times = Object.fromEntries(ways.map((way) => [way, []]));
const peaks = {};
const loadBefore = load();
const app = await startApp({});
try {
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 90000, message: "only main left" });
  const pid = childPid();
  peaks.start = peakMiB(pid);
  // The whole bodies go last: the peak they leave would hide the pieces'.
  for (const way of ways) {
    for (let turn = 0; turn < turns; turn++) {
      const ms = await app.runAsync("main", script, way, TOTAL, PIECE);
      if (typeof ms !== "number") throw new Error(ms);
      times[way].push(ms);
    }
    peaks[way] = peakMiB(pid);
  }
} finally {
  await app.stop();
}
console.log(`load average before ${loadBefore}, after ${load()}; program peak at start ${peaks.start.toFixed(1)} MiB`);
for (const way of ways) {
  const ms = median(times[way]);
  console.log(`${way === "blob read" ? "read from a Blob in pieces of 2 MiB" : way === "pieces" ? "sent in pieces of 2 MiB" : "sent as one body"}: median ${(ms / 1000).toFixed(3)} s for 100 MB (${(TOTAL / 1e3 / ms).toFixed(1)} MB/s), program peak after ${peaks[way].toFixed(1)} MiB`);
}
console.log(`whole / pieces ${(median(times.whole) / median(times.pieces)).toFixed(2)}x`);
