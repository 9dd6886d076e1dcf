// The program's URL parser (src/downloads/url.cpp, through eluvora-url-lines) against Node's
// WHATWG URL on a corpus of catalog-like and hostile addresses: both must agree on failure, on
// the serialisation and on the origin, except for the deliberate differences below.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";

const tool = process.env.ELUVORA_URL_LINES;

const catalogLike = [
  "https://www.wordproject.org/bibles/kj/01/1.htm",
  "https://wordproject.org/bibles/am/index.htm",
  "https://content.eluvora.invalid/bibles/kjv.zip",
  "https://resources.example/app/study/tsk/v1/entries.zip?v=3",
  "https://files.audio-publisher.test/amharic/43/3.mp3",
  "file:///usr/share/eluvora/content-host/catalog.json",
  "https://ebible.org/Scriptures/eng-asv_usfm.zip",
  ["../02/1.htm", "https://www.wordproject.org/bibles/kj/01/1.htm"],
  ["/bibles/kj/index.htm", "https://www.wordproject.org/bibles/kj/01/1.htm"],
  ["2.htm#0", "https://www.wordproject.org/bibles/kj/01/1.htm"],
  ["?page=2", "https://content.eluvora.invalid/catalog.json"],
  ["//mirror.example/x.zip", "https://content.eluvora.invalid/catalog.json"],
];

const hostile = [
  "HTTPS://WWW.WORDPROJECT.ORG:443/BIBLES/",
  "https://user:pass@www.wordproject.org/",
  "https://www.wordproject.org@evil.example/",
  "https://evil.example#@www.wordproject.org/",
  "https://www.wordproject.org.evil.example/",
  "  https://www.wordproject.org/\t",
  "https:\\\\www.wordproject.org\\bibles",
  "https:www.wordproject.org/x",
  "https:///www.wordproject.org/x",
  "https://www.wordproject.org/a/./b/../../c/%2e%2E/d",
  "https://www.wordproject.org/%2e%2e/%2F..%2F",
  "https://www.wordproject.org/x?q=a b&c=%zz#frag ment",
  "https://0x7f.1/",
  "https://0177.0.0.1/",
  "https://2130706433/",
  "https://127.1/",
  "https://4294967296/",
  "https://1.2.3.4.5/",
  "https://1.2.3.09/",
  "https://[::1]/",
  "https://[::ffff:127.0.0.1]:8443/",
  "https://[1:2:3:4:5:6:7:8:9]/",
  "https://[v1.x]/",
  "https://xn--nxasmq6b.example/",
  "https://xn--/",
  "https://ex\u00e4mple.org/",
  "https://\u0441\u0440\u0435\u0434.example/",
  "https://www\u3002wordproject\uff0eorg/",
  "https://ex\u200bample.org/",
  "https://faß.de/",
  "https://%77ww.wordproject.org/",
  "https://www.wordproject.org%2f.evil.example/",
  "https://exa mple.org/",
  "https://exa%00mple.org/",
  "https://www.wordproject.org:65536/",
  "https://www.wordproject.org:0/",
  "https://www.wordproject.org:/",
  "http://www.wordproject.org:80/",
  "https:",
  "https://",
  "//www.wordproject.org/",
  "javascript:alert(1)",
  "data:text/html,<script>",
  "blob:https://a.example/uuid",
  "ws://a.example/",
  "mailto:a@b.example",
  "web+demo:/.//not-a-host/",
  "non-special://host/a/../b",
  "file://localhost/etc/passwd",
  "file:///C:/x/../../y",
  "file:///usr/share/eluvora/content-host/../../../../etc/passwd",
  "\u0000https://a.example/",
  "https://a.example/\u0000",
  "https://a.example/\ud83d\ude00",
];

// Inputs on which the program's parser may differ from Node's, and why (Node's own answer to
// some of them changed between its versions).
const deliberate = new Map([
  // The standard keeps a Windows drive letter as the first segment of a file: path, so ".."
  // never pops it. The program reads file: URLs only for its carried content folder on Linux,
  // where "C:" is a folder name like any other, and refuses any ".." in them before reading.
  [JSON.stringify("file:///C:/x/../../y"), "Windows drive letters are ordinary segments"],
  // A label "xn--" with nothing after it is no domain name here; Node's parser before 22 refused
  // it too, later ones take it as an empty Punycode label.
  [JSON.stringify("https://xn--/"), "an empty Punycode label is refused"],
]);

function ours(cases) {
  const input = cases.map((item) => JSON.stringify(Array.isArray(item) ? item : [item, null])).join("\n") + "\n";
  return execFileSync(tool, { input }).toString().trim().split("\n").map((line) => JSON.parse(line));
}

function node(item) {
  const [input, base] = Array.isArray(item) ? item : [item, undefined];
  try {
    const url = new URL(input, base);
    const special = ["http:", "https:", "ws:", "wss:", "ftp:"].includes(url.protocol);
    return { href: url.href, origin: special ? url.origin : null };
  } catch {
    return { failure: true };
  }
}

test("the URL parser agrees with Node's WHATWG URL on catalog-like and hostile addresses", { skip: !tool && "ELUVORA_URL_LINES names no parser tool" }, () => {
  const cases = [...catalogLike, ...hostile];
  const answers = ours(cases);
  assert.equal(answers.length, cases.length);
  const differences = [];
  cases.forEach((item, index) => {
    const key = JSON.stringify(item);
    const mine = answers[index];
    const theirs = node(item);
    const same = mine.failure ? theirs.failure === true : !theirs.failure && mine.href === theirs.href && mine.origin === theirs.origin;
    if (!same && !deliberate.has(key)) differences.push({ input: key, ours: mine, node: theirs });
  });
  assert.deepEqual(differences, []);
});

test("a catalog address that parses is never repaired", { skip: !tool && "ELUVORA_URL_LINES names no parser tool" }, () => {
  for (const [index, answer] of ours(catalogLike).entries()) assert.equal(answer.repaired, false, JSON.stringify(catalogLike[index]));
});
