// The Debian package on a machine that has nothing else: a minimal Debian 12 root made with
// debootstrap, in which `apt-get install ./Eluvora_{version}_linux-amd64.deb` must bring in
// everything the program needs from the Debian archive (no build tools, no development
// packages, no recommends). The program installed there then starts under Xvfb and shows
// Genesis 1. Needs root (debootstrap, chroot, mounts) and the Debian mirror this machine uses.
//
// The root comes from freshRoot.mjs, which keeps the untouched root as a tarball; the packages
// apt fetches go to this machine's own apt cache, as apt on this machine would keep them.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";
import { freshRoot, inRoot, run } from "./freshRoot.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const buildDir = process.env.ELUVORA_BINARY ? dirname(process.env.ELUVORA_BINARY) : resolve(here, "../../build");
const version = readFileSync(resolve(here, "../../CMakeLists.txt"), "utf8").match(/project\(eluvora VERSION (\S+)/)[1];
const packageName = `Eluvora_${version}_linux-amd64.deb`;
const packageFile = join(buildDir, packageName);

describe("the Debian package on a fresh Debian 12", { skip: process.getuid?.() !== 0 && "needs root (debootstrap, chroot and mounts)" }, () => {
  let root;
  const mounts = [];
  let app;

  const bind = (from, to, ...options) => {
    mkdirSync(join(root, to), { recursive: true });
    run("mount", ["--bind", ...options, from, join(root, to)]);
    mounts.unshift(join(root, to));
  };

  before(() => {
    assert.ok(existsSync(packageFile), `${packageFile} is built by cpack before this test`);
    root = mkdtempSync("/var/tmp/eluvora-fresh-root-");
    freshRoot(root);
    for (const folder of ["/proc", "/sys", "/dev", "/dev/pts", "/dev/shm"]) bind(folder, folder);
    // The program's home folders and Xvfb's socket are in this machine's /tmp.
    bind("/tmp", "/tmp");
    mkdirSync("/var/cache/apt/archives/partial", { recursive: true });
    bind("/var/cache/apt/archives", "/var/cache/apt/archives");
    copyFileSync(packageFile, join(root, "root", packageName));
  });
  after(async () => {
    await app?.stop();
    for (const mount of mounts) spawnSync("umount", ["-l", mount]);
    // Only once nothing is mounted in it any more.
    if (root && spawnSync("findmnt", ["-R", root]).status !== 0) rmSync(root, { recursive: true, force: true });
  });

  test("apt installs the package with what it depends on, and no build tool comes with it", () => {
    inRoot(root, "apt-get update -qq");
    const output = String(inRoot(root, `apt-get install -y --no-install-recommends /root/${packageName} 2>&1`));
    assert.match(output, /Setting up eluvora \(/, output);
    // A machine with the program and not one compiler, header package or SWORD module.
    const installed = String(inRoot(root, "dpkg-query -W -f '${Package}\\n'")).split("\n");
    for (const tool of ["gcc", "g++", "cmake", "make", "libwebkit2gtk-4.1-dev", "libgtk-3-dev", "nodejs", "sword-text-kjv"]) {
      assert.ok(!installed.includes(tool), `${tool} was installed`);
    }
    for (const needed of ["eluvora", "libwebkit2gtk-4.1-0", "libgtk-3-0", "ca-certificates"]) assert.ok(installed.includes(needed), needed);
    assert.equal(String(inRoot(root, "ldd /usr/bin/eluvora | grep -c 'not found' || true")).trim(), "0");
  });

  test("the installed program starts under Xvfb and shows Genesis 1", async () => {
    process.env.ELUVORA_BINARY = "/usr/bin/eluvora";
    const { startApp } = await import("./harness.mjs");
    app = await startApp({ launcher: ["chroot", root] });
    await app.waitForMain();
    await app.run("main", "window.location.hash = '#/bible'");
    const heading = () => app.run("main", "return document.querySelector('[data-page-screen=Bible] [data-chapter-heading]')?.textContent ?? null");
    await app.waitFor(async () => (await heading()) === "Genesis 1", { timeout: 30000, message: "Genesis 1 in the reader" });
    const text = await app.run("main", "return document.querySelector('[data-page-screen=Bible] [data-chapter-text]')?.textContent ?? ''");
    assert.match(text, /In the beginning,? God created the heavens? and the earth/);
    await app.screenshot("package-fresh-root-genesis");
  });
});
