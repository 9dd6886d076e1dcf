// A minimal Debian 12 root for the fresh-machine package test, made with debootstrap from the
// Debian mirror this machine's apt uses. The untouched root is kept as a tarball
// (ELUVORA_E2E_CACHE, by default /var/cache/eluvora-e2e), so later runs skip debootstrap.
//
// Run as a program (`node tests/e2e/freshRoot.mjs`) it only makes the kept tarball, so that the
// test script can make it beside the build: debootstrap waits mostly on the mirror.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const cacheDir = process.env.ELUVORA_E2E_CACHE ?? "/var/cache/eluvora-e2e";
const pristine = join(cacheDir, "bookworm-minbase.tar");

/** The Debian mirror this machine's apt uses. */
function mirror() {
  for (const [file, pattern] of [
    ["/etc/apt/sources.list.d/debian.sources", /^URIs:\s*(\S+)/m],
    ["/etc/apt/sources.list", /^deb\s+(?:\[[^\]]*\]\s+)?(\S+)/m],
  ]) {
    const found = existsSync(file) && readFileSync(file, "utf8").match(pattern);
    if (found) return found[1];
  }
  return "http://deb.debian.org/debian";
}

export const run = (command, args, options = {}) => execFileSync(command, args, { stdio: "pipe", maxBuffer: 64 << 20, ...options });
export const inRoot = (root, script) =>
  run("chroot", [root, "/usr/bin/env", "-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND=noninteractive", "LANG=C.UTF-8", "sh", "-c", script]);

/** Makes the kept tarball of an untouched root, unless it is there already. */
export function keepPristineRoot() {
  if (!existsSync(pristine)) {
    mkdirSync(cacheDir, { recursive: true });
    const made = mkdtempSync(join(cacheDir, "debootstrap-"));
    try {
      run("debootstrap", ["--variant=minbase", "--include=ca-certificates", "bookworm", made, mirror()]);
      // apt in the root asks the mirror in the way this machine's apt does.
      rmSync(join(made, "etc/apt/sources.list"), { force: true });
      for (const folder of ["sources.list.d"]) {
        const from = join("/etc/apt", folder);
        if (existsSync(from)) for (const name of readdirSync(from)) copyFileSync(join(from, name), join(made, "etc/apt", folder, name));
      }
      if (existsSync("/etc/apt/sources.list")) copyFileSync("/etc/apt/sources.list", join(made, "etc/apt/sources.list"));
      // The roots this machine trusts (its network may pass HTTPS through a local authority).
      const local = "/usr/local/share/ca-certificates";
      if (existsSync(local)) {
        for (const name of readdirSync(local)) copyFileSync(join(local, name), join(made, local, name));
        inRoot(made, "update-ca-certificates >/dev/null");
      }
      run("tar", ["-C", made, "-cf", `${pristine}.part`, "."]);
      renameSync(`${pristine}.part`, pristine);
    } finally {
      rmSync(made, { recursive: true, force: true });
    }
  }
}

/** A fresh Debian 12 root in `root`: from the kept tarball, made first if it is missing. */
export function freshRoot(root) {
  keepPristineRoot();
  run("tar", ["-C", root, "-xf", pristine]);
  for (const file of ["/etc/resolv.conf", "/etc/hosts"]) copyFileSync(file, join(root, file));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) keepPristineRoot();
