// The Linux installer end to end: the Debian package that the build makes is installed into a
// throwaway root with dpkg, its declared dependencies are packages this Debian release has,
// and the program installed from it starts under Xvfb and reaches its main window.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";

const here = dirname(fileURLToPath(import.meta.url));
const buildDir = process.env.ELUVORA_BINARY ? dirname(process.env.ELUVORA_BINARY) : resolve(here, "../../build");
const version = readFileSync(resolve(here, "../../CMakeLists.txt"), "utf8").match(/project\(eluvora VERSION (\S+)/)[1];
const packageFile = join(buildDir, `Eluvora_${version}_linux-amd64.deb`);

const root = mkdtempSync(join(tmpdir(), "eluvora-package-root-"));
let app;

describe("the Debian package", () => {
  before(() => {
    assert.ok(existsSync(packageFile), `${packageFile} is built by cpack before this test`);
    mkdirSync(join(root, "var/lib/dpkg/info"), { recursive: true });
    mkdirSync(join(root, "var/lib/dpkg/updates"), { recursive: true });
    writeFileSync(join(root, "var/lib/dpkg/status"), "");
    // The throwaway root holds no libraries: the installed program runs on this system's.
    execFileSync("dpkg", ["--root", root, "--force-depends", "--force-not-root", "--log=/dev/null", "-i", packageFile], {
      stdio: "pipe",
    });
  });
  after(async () => {
    await app?.stop();
    rmSync(root, { recursive: true, force: true });
  });

  test("installs the program, its desktop entry and icon", () => {
    for (const file of [
      "usr/bin/eluvora",
      "usr/share/applications/org.eluvora.desktop.desktop",
      "usr/share/icons/hicolor/scalable/apps/org.eluvora.desktop.svg",
    ]) {
      assert.ok(existsSync(join(root, file)), file);
    }
    const entry = readFileSync(join(root, "usr/share/applications/org.eluvora.desktop.desktop"), "utf8");
    assert.match(entry, /^Exec=eluvora$/m);
    assert.match(entry, /^Icon=org\.eluvora\.desktop$/m);
    const listed = execFileSync("dpkg-query", ["--admindir", join(root, "var/lib/dpkg"), "-W", "-f", "${Package} ${Version}", "eluvora"]);
    assert.equal(String(listed), `eluvora ${version}`);
  });

  test("declares dependencies that this Debian release provides", () => {
    const depends = String(execFileSync("dpkg-deb", ["-f", packageFile, "Depends"])).trim();
    const names = depends.split(",").map((part) => part.trim().split(/\s/)[0]);
    for (const needed of ["libwebkit2gtk-4.1-0", "libgtk-3-0", "libsqlite3-0", "libcurl4", "libssl3", "ca-certificates"]) {
      assert.ok(names.includes(needed), `${needed} in ${depends}`);
    }
    // Each is a package this system knows and has installed (the program runs on them here).
    const status = String(execFileSync("dpkg-query", ["-W", "-f", "${Package} ${db:Status-Status}\n", ...names]));
    for (const name of names) assert.match(status, new RegExp(`^${name.replace(/[.+]/g, "\\$&")} installed$`, "m"));
  });

  test("the installed program starts and reaches its main window", async () => {
    process.env.ELUVORA_BINARY = join(root, "usr/bin/eluvora");
    const { startApp } = await import("./harness.mjs");
    app = await startApp();
    await app.waitForMain();
    assert.equal(await app.run("main", "return document.visibilityState"), "visible");
    assert.equal(await app.run("main", "return document.title"), "Eluvora");
    await app.waitFor(
      async () => (await app.run("main", "const p = document.querySelector('[data-page]'); return p ? p.dataset.page : null")) === "Home",
      { message: "the Home page" },
    );
  });
});
