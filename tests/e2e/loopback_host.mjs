// A loopback HTTPS host under one of the build's own host names, for end-to-end tests of the
// shipped program: a CA made here with openssl signs the host's certificate, and the program
// runs in a mount namespace of its own whose name table sends that host name to a loopback
// address and whose system roots include the CA. Nothing in the program knows it is tested.
// Needs root (port 443 and the private mounts).
import { execFileSync } from "node:child_process";
import { appendFileSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";

// Whether this machine lets a test give the program a private view of /etc: root, the right
// to make mount namespaces (containers often lack it), and a root that is a mount point (a
// plain chroot is not). Null when it can, else why not; the tests that need it are skipped
// with that reason rather than failed.
function sandboxProblem() {
  try {
    execFileSync("unshare", ["--mount", "--propagation", "private", "--", "sh", "-c", "mount --bind /etc/hosts /etc/hosts"], { stdio: "pipe" });
    return null;
  } catch (error) {
    const detail = String(error.stderr ?? error.message).trim().split("\n")[0];
    return `a private mount namespace is not available here (${detail})`;
  }
}
export const loopbackHostUnavailable = sandboxProblem();

function makeCertificates(folder, hostnames) {
  const openssl = (...args) => execFileSync("openssl", args, { cwd: folder, stdio: "ignore" });
  openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=Eluvora E2E CA", "-keyout", "ca.key",
    "-out", "ca.pem", "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign");
  const names = hostnames.map((name) => `DNS:${name}`).join(",");
  writeFileSync(join(folder, "host.ext"), `subjectAltName=${names}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n`);
  openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", `/CN=${hostnames[0]}`, "-keyout", "host.key", "-out", "host.csr");
  openssl("x509", "-req", "-days", "2", "-in", "host.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
    "-out", "host.pem", "-extfile", "host.ext");
}

/**
 * Serves `handler` as https://<hostname>/ (one name or a list of names, told apart by the Host
 * header) on a random loopback address. Returns the launcher that startApp runs the program
 * through, and close(). The folders of `hide` look empty to the program (an empty folder is
 * mounted over each): hiding the program's carried content host makes it ask its https
 * fallback host, which a test can serve here.
 */
export async function startLoopbackHost(hostname, handler, { hide = [] } = {}) {
  const hostnames = [hostname].flat();
  const folder = mkdtempSync(join(tmpdir(), "eluvora-e2e-host-"));
  makeCertificates(folder, hostnames);
  copyFileSync("/etc/ssl/certs/ca-certificates.crt", join(folder, "roots.pem"));
  appendFileSync(join(folder, "roots.pem"), readFileSync(join(folder, "ca.pem")));
  const address = `127.${20 + Math.floor(Math.random() * 200)}.${Math.floor(Math.random() * 250)}.${2 + Math.floor(Math.random() * 250)}`;
  writeFileSync(join(folder, "hosts"), `127.0.0.1 localhost\n${address} ${hostnames.join(" ")}\n`);
  const server = createServer({ key: readFileSync(join(folder, "host.key")), cert: readFileSync(join(folder, "host.pem")) }, handler);
  await new Promise((resolve) => server.listen(443, address, resolve));
  // The program sees the name table and roots above as the system's, and nothing else changes.
  mkdirSync(join(folder, "empty"));
  const hidden = hide.map((path) => ` && mount --bind ${join(folder, "empty")} ${path}`).join("");
  const sandbox = `mount --bind ${join(folder, "hosts")} /etc/hosts && mount --bind ${join(folder, "roots.pem")} /etc/ssl/certs/ca-certificates.crt${hidden} && exec "$@"`;
  return {
    launcher: ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c", sandbox, "sh"],
    close() {
      server.close();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

/** The build's https fallback content host (a setting of the build, in its CMake cache). */
export function fallbackContentHost(buildDir) {
  const cache = readFileSync(join(buildDir, "CMakeCache.txt"), "utf8");
  return new URL(/^ELUVORA_CONTENT_FALLBACK_URL:STRING=(.*)$/m.exec(cache)[1]).hostname;
}
