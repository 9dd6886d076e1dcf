// Build-time collector of the licences that travel with the program. It reads the interface's
// lock file for the packages the interface build bundles (every package that is not a development
// dependency and is installed), copies each one's own licence file, adds the copyright files of
// the Debian packages compiled into the program, adds the licence files of works a package carries
// under licences of their own (pdf.js's fonts and image decoders), and writes an index page that
// links them all.
//
// node collect_licenses.mjs --out DIR [--lock package-lock.json --modules DIR] [--debian PACKAGE=FILE]...
//   [--shipped "NAME=FILE[,FILE...]"]...
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

function fail(message) {
  console.error(`collect_licenses: ${message}`);
  process.exit(1);
}

const args = process.argv.slice(2);
let out = "";
let lock = "";
let modules = "";
const debian = [];
const shipped = [];
for (let i = 0; i < args.length; i += 1) {
  const value = args[i + 1];
  if (value === undefined) fail(`${args[i]} needs a value`);
  if (args[i] === "--out") out = value;
  else if (args[i] === "--lock") lock = value;
  else if (args[i] === "--modules") modules = value;
  else if (args[i] === "--debian") debian.push(value);
  else if (args[i] === "--shipped") shipped.push(value);
  else fail(`unknown argument ${args[i]}`);
  i += 1;
}
if (!out) fail("--out is required");

const escape = (text) => String(text).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
const licenceFile = /^(licen[cs]e|copying)([.-].*)?$/i;

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
const rows = [];

if (lock) {
  const packages = JSON.parse(readFileSync(lock, "utf8")).packages ?? {};
  const root = dirname(lock);
  for (const [key, entry] of Object.entries(packages)) {
    if (!key || entry.dev || entry.link) continue;
    const folder = join(root, key);
    // Optional packages for other platforms are in the lock file but not installed.
    if (!existsSync(join(folder, "package.json"))) {
      if (entry.optional) continue;
      fail(`${key} is in the lock file but not installed under ${modules || root}`);
    }
    const manifest = JSON.parse(readFileSync(join(folder, "package.json"), "utf8"));
    const name = manifest.name ?? key.slice(key.lastIndexOf("node_modules/") + 13);
    const version = manifest.version ?? entry.version ?? "";
    const licence = typeof manifest.license === "string" ? manifest.license : (manifest.license?.type ?? entry.license ?? "");
    const texts = readdirSync(folder).filter((file) => licenceFile.test(file)).sort();
    const links = [];
    for (const file of texts) {
      const target = join("npm", `${name}@${version}`.replace(/\//g, "+"), `${file.replace(/\.(md|txt)$/i, "")}.txt`);
      mkdirSync(join(out, dirname(target)), { recursive: true });
      copyFileSync(join(folder, file), join(out, target));
      links.push(target);
    }
    rows.push({ name, version, licence, links, source: "npm" });
  }
}

for (const item of debian) {
  const split = item.indexOf("=");
  if (split < 1) fail(`--debian ${item} is not PACKAGE=FILE`);
  const [name, file] = [item.slice(0, split), item.slice(split + 1)];
  if (!existsSync(file)) fail(`${file} (the copyright file of ${name}) is missing`);
  const target = join("debian", name, "copyright.txt");
  mkdirSync(join(out, dirname(target)), { recursive: true });
  copyFileSync(file, join(out, target));
  rows.push({ name, version: "", licence: "", links: [target], source: "Debian package" });
}

for (const item of shipped) {
  const split = item.indexOf("=");
  if (split < 1) fail(`--shipped ${item} is not NAME=FILE[,FILE...]`);
  const name = item.slice(0, split);
  const links = [];
  for (const file of item.slice(split + 1).split(",")) {
    if (!existsSync(file)) fail(`${file} (a licence file of ${name}) is missing`);
    const target = join("shipped", name.replace(/[^A-Za-z0-9.-]+/g, "-"), `${file.slice(file.lastIndexOf("/") + 1)}.txt`);
    mkdirSync(join(out, dirname(target)), { recursive: true });
    copyFileSync(file, join(out, target));
    links.push(target);
  }
  rows.push({ name, version: "", licence: "", links, source: "carried by pdf.js" });
}

rows.sort((a, b) => a.name.localeCompare(b.name, "en"));
const list = rows
  .map((row) => {
    const texts = row.links.length
      ? row.links.map((link) => `<a href="${escape(link)}">${escape(link.slice(link.lastIndexOf("/") + 1))}</a>`).join(", ")
      : "no licence file in the package";
    const what = [row.version, row.licence, row.source].filter(Boolean).map(escape).join(" · ");
    return `<li><b>${escape(row.name)}</b> ${what}: ${texts}</li>`;
  })
  .join("\n");
writeFileSync(
  join(out, "index.html"),
  `<!doctype html>\n<html lang="en"><head><meta charset="utf-8"><title>Licences</title></head><body>\n` +
    `<h1>Licences of the software Eluvora carries</h1>\n<ul>\n${list}\n</ul>\n</body></html>\n`,
);
