// End-to-end harness: the real `eluvora` binary under Xvfb, driven through WebKitGTK's
// WebDriver (W3C HTTP API over Node's fetch). Each app runs on a temporary HOME, so its data
// folder is <home>/.local/share/org.eluvora.desktop and its Downloads folder <home>/Downloads.
//
//   import { startApp } from "./harness.mjs";
//   const app = await startApp({ testPages: true });      // --page-root=__test/ (host test pages)
//   const state = await app.invoke("main", "get_startup_state");   // {ok, value} or {ok:false, error}
//   await app.run("splash", "return document.title");                // script in a window
//   await app.runAsync("main", "const done = arguments[0]; done(42)");
//   await app.waitFor(async () => (await app.labels()).length === 1);
//   await app.click("main", "[data-next-chapter]");       // as a person would (see click below)
//   await app.movePointer("main", 200, 150);             // the pointer to a point of the viewport
//   await app.screenshot("startup");                     // artifacts/<name>.png (whole screen)
//   const { code } = await app.exited;                   // after the program ends
//   await app.stop();
//
// The program is started by the harness (not by the driver), so its exit code and standard
// error are observed; the driver attaches to its inspector server (--target).
import { execFileSync, spawn } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const sourceDir = resolve(here, "../..");
export const artifactsDir = process.env.ELUVORA_ARTIFACTS ?? join(sourceDir, "artifacts");
export const binary = process.env.ELUVORA_BINARY ?? join(sourceDir, "build/eluvora");
// The program carries the host's test pages only in its test build, which sits beside it.
export const testPagesBinary = process.env.ELUVORA_TEST_PAGES_BINARY ?? join(dirname(binary), "eluvora-test-pages");
export const buildDir = process.env.ELUVORA_BUILD_DIR ?? join(sourceDir, "build");

/** A setting the build was configured with (a string in its CMake cache). */
export function buildSetting(name) {
  const found = new RegExp(`^${name}:STRING=(.*)$`, "m").exec(readFileSync(join(buildDir, "CMakeCache.txt"), "utf8"));
  if (!found) throw new Error(`the build has no setting ${name}`);
  return found[1];
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function freePort() {
  const [port] = await freePorts(1);
  return port;
}

/** `count` different free ports: each is held until all are found, so that the kernel cannot
 * answer one port twice (two ports asked for one after the other can be the same, and a driver
 * told to reach the program on its own port waits on itself). */
export async function freePorts(count) {
  const servers = [];
  try {
    for (let k = 0; k < count; k += 1) {
      const server = createServer();
      server.unref();
      servers.push(server);
      await new Promise((listening, reject) => {
        server.on("error", reject);
        server.listen(0, "127.0.0.1", listening);
      });
    }
    return servers.map((server) => server.address().port);
  } finally {
    await Promise.all(servers.map((server) => new Promise((closed) => (server.listening ? server.close(() => closed()) : closed()))));
  }
}

// A new Xvfb, ended with the test process; resolves to its display name. ELUVORA_E2E_SCREEN
// (width x height x depth) sizes its screen, for a test whose window is larger than the usual
// 1280x800.
export function newDisplay() {
  return new Promise((resolveDisplay, reject) => {
    const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", process.env.ELUVORA_E2E_SCREEN ?? "1280x800x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "pipe", "pipe"],
    });
    let text = "";
    child.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (!text.includes("\n")) return;
      // From here on Xvfb must not keep the test process alive.
      child.unref();
      child.stdio[2].unref?.();
      child.stdio[3].unref?.();
      resolveDisplay(":" + text.trim());
    });
    child.stdio[2].on("data", () => {});
    child.on("exit", (code) => reject(new Error(`Xvfb ended (${code})`)));
    process.on("exit", () => child.kill());
  });
}

// One Xvfb per test process, started on first use; DISPLAY from the environment wins when
// ELUVORA_E2E_DISPLAY is set.
let xvfb;
export async function display() {
  if (process.env.ELUVORA_E2E_DISPLAY) return process.env.ELUVORA_E2E_DISPLAY;
  xvfb ??= newDisplay();
  return xvfb;
}

async function waitForHttp(url, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      const response = await fetch(url);
      if (response.ok) return;
    } catch {}
    await sleep(100);
  }
  throw new Error(`no answer from ${url}`);
}

class WebDriverError extends Error {}
// The driver no longer knows the session: the program or its page's process ended under it, and
// nothing asked of it can succeed again.
class SessionGoneError extends WebDriverError {}

// The real X pointer of the tests' display (XTest), for presses the driver cannot make.
const xPointer = process.env.ELUVORA_X_POINTER ?? join(dirname(binary), "eluvora-x-pointer");

// Runs in the page: from now on window.__e2ePointer holds where the page last saw the pointer.
const watchPointerScript = `window.__e2ePointer = null;
  if (!window.__e2ePointerWatched) {
    window.__e2ePointerWatched = true;
    addEventListener("mousemove", (event) => (window.__e2ePointer = [event.clientX, event.clientY]), true);
  }`;

/** Whether a driver error says that the window the command ran in went away during it. */
export const windowGone = (error) => /no such window|Could not parse script result/.test(error?.message ?? "");

// Finds the target of a click in the page: `using` is "css selector", "xpath" or "text" (the
// first enabled element that matches value.css and whose trimmed text is value.text, or starts
// with value.prefix).
const findScript = `
  const find = () => {
    if (using === "xpath") return document.evaluate(value, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
    if (using !== "text") return document.querySelector(value);
    return [...document.querySelectorAll(value.css)].find((node) => {
      const text = node.textContent.trim();
      const named = value.text !== undefined ? text === value.text : text.startsWith(value.prefix);
      return named && !node.disabled && !node.hasAttribute("data-disabled");
    }) ?? null;
  };
`;
// The driver's own test of a press, in the page: the point pressed is the centre of the part of
// the element's first layout box that lies in the viewport; the element is "hidden" without such
// a part, "not hit" when the hit test at that point does not reach the element itself (its
// pointer events are off, or it is clipped away there), "covered" when something other than the
// element or its content is the first thing hit there, and "free" otherwise.
const hitScript = `
  const describe = (node) => node ? node.tagName.toLowerCase() + (node.id ? "#" + node.id : "") +
    [...node.classList].slice(0, 3).map((name) => "." + name).join("") +
    [...node.attributes].filter((a) => a.name.startsWith("data-") || a.name === "aria-label").slice(0, 2)
      .map((a) => "[" + a.name + (a.value ? "=" + JSON.stringify(a.value) : "") + "]").join("") : null;
  // The point pressed: the centre of the part of the first layout box in the viewport, in whole
  // pixels (the X pointer has no fractions); null without such a part.
  const pressPoint = (element) => {
    const rect = element.getClientRects()[0];
    if (!rect) return null;
    const left = Math.max(rect.left, visualViewport.offsetLeft), right = Math.min(rect.right, visualViewport.offsetLeft + visualViewport.width);
    const top = Math.max(rect.top, visualViewport.offsetTop), bottom = Math.min(rect.bottom, visualViewport.offsetTop + visualViewport.height);
    return right <= left || bottom <= top ? null : [Math.floor((left + right) / 2), Math.floor((top + bottom) / 2)];
  };
  const hitTest = (element) => {
    const rect = element.getClientRects()[0];
    if (!rect) return { state: "hidden" };
    const left = Math.max(rect.left, visualViewport.offsetLeft), right = Math.min(rect.right, visualViewport.offsetLeft + visualViewport.width);
    const top = Math.max(rect.top, visualViewport.offsetTop), bottom = Math.min(rect.bottom, visualViewport.offsetTop + visualViewport.height);
    if (right <= left || bottom <= top) return { state: "hidden" };
    const hits = document.elementsFromPoint((left + right) / 2, (top + bottom) / 2);
    if (!hits.includes(element)) return { state: "not hit", by: describe(hits[0]) };
    if (hits[0] !== element && !element.contains(hits[0])) return { state: "covered", by: describe(hits[0]) };
    return { state: "free" };
  };
`;
// Runs in the page: scrolls the element to the middle when it is not there yet, lets a few
// frames be drawn, and answers "ready" when its box stayed the same over them, it is enabled and
// the hit test above finds it free; otherwise "moving", "missing", "disabled" or the hit test's
// answer, with a short description of what lies under its centre.
const settleScript = `
  const [using, value, covered, done] = arguments;
  ${findScript}
  ${hitScript}
  const frame = () => new Promise((resolve) => { requestAnimationFrame(() => resolve()); setTimeout(resolve, 100); });
  (async () => {
    let element = find();
    if (!element) return done({ state: "missing" });
    const box = () => { const r = element.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
    const middle = () => { const [x, y, w, h] = box(); return [x + w / 2, y + h / 2]; };
    const [cx, cy] = middle();
    // A control under a floating panel is brought to the middle, as a person would scroll it out.
    const away = covered || cy < innerHeight / 4 || cy > (innerHeight * 3) / 4 || cx < 0 || cx > innerWidth;
    if (away) element.scrollIntoView({ block: "center", inline: "nearest" });
    await frame(); await frame();
    const before = box();
    await frame(); await frame(); await frame();
    element = find();
    if (!element) return done({ state: "missing" });
    const after = box();
    if (after[2] === 0 || after[3] === 0) return done({ state: "hidden" });
    if (before.some((v, i) => v !== after[i])) return done({ state: "moving" });
    // A disabled control takes no press: a person waits until it is offered.
    if (element.matches(":disabled, [aria-disabled=true], [data-disabled]")) return done({ state: "disabled" });
    const hit = hitTest(element);
    done(hit.state === "free" ? { state: "ready" } : hit);
  })();
`;
// The hit test again, at once, on the element the driver refused to press.
const refusedScript = `
  const [element] = arguments;
  ${hitScript}
  return element.isConnected ? hitTest(element) : { state: "missing" };
`;

/** What the web view has written to disk of its pages' local storage in the profile `home`, as
 *  { key: value } (WebKit keeps it in SQLite files, the values as UTF-16). */
export function localStorageOnDisk(home) {
  const stored = {};
  const data = join(home, ".local/share");
  for (const app of existsSync(data) ? readdirSync(data) : []) {
    const folder = join(data, app, "localstorage");
    if (!existsSync(folder)) continue;
    for (const name of readdirSync(folder).filter((file) => file.endsWith(".localstorage"))) {
      const rows = String(execFileSync("sqlite3", ["-readonly", "-json", join(folder, name), "SELECT key, hex(value) AS value FROM ItemTable"]));
      for (const row of rows.trim() ? JSON.parse(rows) : []) stored[row.key] = Buffer.from(row.value, "hex").toString("utf16le");
    }
  }
  return stored;
}

/** A new library holds only the built-in Bibles, on which the program offers first-run setup. A
 *  test starts past it (as a user who chose "Set up later") unless it asks for the first run: the
 *  page's stored preferences are made to say setup is complete, in a profile without local storage
 *  and in one copied from an earlier start whose preferences do not say either way. */
function markSetupComplete(home) {
  const folder = join(home, ".local/share/eluvora/localstorage");
  const file = join(folder, "eluvora_localhost_0.localstorage");
  const key = "eluvora-app-preferences";
  const utf16 = (text) => Buffer.from(text, "utf16le").toString("hex");
  let statements = "";
  if (!existsSync(file)) {
    mkdirSync(folder, { recursive: true });
    // The table as WebKit makes it (it makes a new file over one of another form).
    statements = "PRAGMA journal_mode=WAL; CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL);";
  }
  let preferences = {};
  if (!statements) {
    const rows = String(execFileSync("sqlite3", ["-json", file, `SELECT hex(value) AS value FROM ItemTable WHERE key = '${key}'`])).trim();
    const stored = rows ? Buffer.from(JSON.parse(rows)[0].value, "hex").toString("utf16le") : "{}";
    try {
      preferences = JSON.parse(stored);
    } catch {
      return; // a damaged record stays as the test left it
    }
    if (typeof preferences !== "object" || preferences === null || "setupComplete" in preferences) return;
  }
  statements += `INSERT INTO ItemTable VALUES ('${key}', X'${utf16(JSON.stringify({ ...preferences, setupComplete: true }))}');`;
  execFileSync("sqlite3", [file, statements], { stdio: ["ignore", "ignore", "pipe"] });
}

/** Copies a profile (its home folder) for a later start, leaving out caches. A file that the
 *  program still running in it removes during the copy starts the copy again. */
export function copyHome(from, to) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      cpSync(from, to, { recursive: true, filter: (path) => !path.startsWith(join(from, ".cache")) });
      return;
    } catch (error) {
      if (error?.code !== "ENOENT" || attempt === 5) throw error;
      rmSync(to, { recursive: true, force: true });
      mkdirSync(to, { recursive: true });
    }
  }
}

/** A session bus of the program's own (dbus-daemon, its socket in a temporary folder of its own,
 *  outside the profile, which tests copy): nothing the program or the web view starts on a bus
 *  outlives the program, and no program finds another's. Answers { address, stop() }; stop ends
 *  the daemon, waits for it and removes its folder. */
export async function sessionBus() {
  const folder = mkdtempSync(join(tmpdir(), "eluvora-bus-"));
  const daemon = spawn("dbus-daemon", ["--session", "--nofork", "--nosyslog", "--print-address=1", `--address=unix:path=${join(folder, "socket")}`], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const ended = new Promise((resolveEnd) => daemon.on("exit", resolveEnd));
  const address = await new Promise((resolveAddress, reject) => {
    let out = "";
    let err = "";
    daemon.stderr.on("data", (chunk) => (err += chunk));
    daemon.stdout.on("data", (chunk) => {
      out += chunk;
      if (out.includes("\n")) resolveAddress(out.split("\n")[0].trim());
    });
    daemon.on("error", (error) => reject(new Error(`dbus-daemon could not start (Debian's dbus): ${error.message}`)));
    daemon.on("exit", (code) => reject(new Error(`dbus-daemon ended at once (exit ${code}): ${err}`)));
  });
  const kill = () => daemon.kill();
  process.on("exit", kill);
  return {
    address,
    pid: daemon.pid,
    async stop() {
      process.off("exit", kill);
      if (daemon.exitCode === null && daemon.signalCode === null) daemon.kill();
      await ended;
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// `launcher` (a command and its arguments) runs the program through another program, which
// receives the binary and its arguments after its own: a test that gives the program a
// private view of the system (its own name table and certificate roots) starts it that way.
export async function startApp({ args = [], env = {}, testPages = false, setupHome, launcher, firstRun = false } = {}) {
  const home = mkdtempSync(join(tmpdir(), "eluvora-e2e-"));
  const dataDir = join(home, ".local/share/org.eluvora.desktop");
  mkdirSync(join(home, "Downloads"), { recursive: true });
  if (setupHome) await setupHome({ home, dataDir });
  if (!firstRun) markSetupComplete(home);
  const screen = await display();
  const [inspectorPort, driverPort] = await freePorts(2);
  const bus = await sessionBus();
  const childEnv = {
    ...process.env,
    DBUS_SESSION_BUS_ADDRESS: bus.address,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    DISPLAY: screen,
    NO_AT_BRIDGE: "1",
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
    ...env,
  };
  delete childEnv.WAYLAND_DISPLAY;
  const programArgs = ["--automation", ...(testPages ? ["--page-root=__test/"] : []), ...args];
  const executable = testPages ? testPagesBinary : binary;
  const [command, commandArgs] = launcher ? [launcher[0], [...launcher.slice(1), executable, ...programArgs]] : [executable, programArgs];
  // The wall-clock time of the launch, after the profile was set up (benchmarks start here).
  const launchedAt = Date.now();
  const program = spawn(command, commandArgs, { env: childEnv, stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  program.stderr.on("data", (chunk) => (stderr += chunk));
  program.stdout.on("data", () => {});
  const exited = new Promise((resolveExit) => program.on("exit", (code, signal) => resolveExit({ code, signal })));
  // The program's session bus (and the accessibility bus it started) ends with the program.
  exited.then(() => bus.stop());

  const driver = spawn("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
    env: childEnv,
    stdio: ["ignore", "ignore", "pipe"],
  });
  driver.stderr.on("data", () => {});
  const base = `http://127.0.0.1:${driverPort}`;
  await waitForHttp(`${base}/status`, 10000);

  async function wd(method, path, body, signal = undefined) {
    const response = await fetch(base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal,
    });
    const data = await response.json();
    if (!response.ok) {
      const said = `${method} ${path}: ${data.value?.error}: ${data.value?.message}`;
      if (data.value?.error === "invalid session id") throw new SessionGoneError(`${said}\nprogram stderr (its end):\n${stderr.slice(-4000)}`);
      throw new WebDriverError(said);
    }
    return data.value;
  }

  // The inspector server may need a moment after the program starts. A session that is not
  // made within a minute never will be (the driver reached something else than the program):
  // the start fails then, saying so, rather than wait for ever.
  async function newSession() {
    for (let attempt = 0; ; attempt += 1) {
      try {
        const session = await wd("POST", "/session", { capabilities: { alwaysMatch: {} } }, AbortSignal.timeout(60000));
        return `/session/${session.sessionId}`;
      } catch (error) {
        if (error.name === "TimeoutError") throw new Error(`no driver session within 60 s of asking (driver port ${driverPort}, program's port ${inspectorPort})\nprogram stderr:\n${stderr}`);
        if (attempt > 50) throw new Error(`${error.message}\nprogram stderr:\n${stderr}`);
        await sleep(200);
      }
    }
  }
  let sid = await newSession();
  const handleOf = new Map();

  // Whether a read of the window `handle` failed because the window went away during it: the
  // driver answers "no such window", or cannot parse the answer of a page torn down under the
  // script. The window is then gone from the handles, or goes within a moment.
  async function closedWhileRead(error, handle) {
    if (!(error instanceof WebDriverError) || !windowGone(error)) return false;
    const deadline = Date.now() + 5000;
    while (Date.now() < deadline) {
      if (!(await wd("GET", `${sid}/window/handles`)).includes(handle)) return true;
      await sleep(50);
    }
    return false;
  }

  // Waits until the target of a press is ready (see click) and answers its driver reference;
  // one that stays covered, hidden or moving fails with its state.
  async function settled(label, target, timeout, press) {
    const [using, value] =
      typeof target === "string" ? ["css selector", target] : target.xpath ? ["xpath", target.xpath] : ["text", target];
    await app.use(label);
    const deadline = Date.now() + timeout;
    let seen;
    for (;;) {
      seen = await wd("POST", `${sid}/execute/async`, { script: settleScript, args: [using, value, seen?.state === "covered" || seen?.state === "not hit"] });
      if (seen.state === "ready") break;
      if (Date.now() > deadline) {
        throw new Error(`could not ${press} ${typeof value === "string" ? value : JSON.stringify(value)}: ${seen.state}${seen.by ? ` (under its centre: ${seen.by})` : ""}`);
      }
      await sleep(100);
    }
    const found =
      using === "text"
        ? await wd("POST", `${sid}/execute/sync`, { script: `const [using, value] = arguments; ${findScript} return find();`, args: [using, value] })
        : await wd("POST", `${sid}/element`, { using, value });
    return { value, found };
  }

  const app = {
    home,
    pid: program.pid,
    busPid: bus.pid,
    busAddress: bus.address,
    dataDir,
    display: screen,
    launchedAt,
    exited,
    stderr: () => stderr,
    // A new driver session with the running program, for when the last one ended under it.
    async reconnect() {
      sid = await newSession();
      handleOf.clear();
    },
    webdriver: (method, path, body) => wd(method, `${sid}${path}`, body),

    // Labels of the windows that have a page with the bridge, by their WebDriver handles. A
    // window that closes while it is looked at (the splash handing over) is not among them.
    async labels() {
      const handles = await wd("GET", `${sid}/window/handles`);
      handleOf.clear();
      for (const handle of handles) {
        let label;
        try {
          await wd("POST", `${sid}/window`, { handle });
          label = await wd("POST", `${sid}/execute/sync`, {
            script: "return window.eluvora ? window.eluvora.label : null",
            args: [],
          });
        } catch (error) {
          if (!(await closedWhileRead(error, handle))) throw error;
          continue;
        }
        if (label) handleOf.set(label, handle);
      }
      // The driver is left on a window that is still there (the main one when it is open), not on
      // the last one read, which may have closed since: the window commands that follow (a
      // resize) act on the current window.
      const current = handleOf.get("main") ?? [...handleOf.values()].at(-1);
      if (current) {
        try {
          await wd("POST", `${sid}/window`, { handle: current });
        } catch (error) {
          if (!(await closedWhileRead(error, current))) throw error;
        }
      }
      return [...handleOf.keys()].sort();
    },

    async use(label) {
      if (!handleOf.has(label)) await app.labels();
      const handle = handleOf.get(label);
      if (!handle) throw new Error(`no window ${label}`);
      await wd("POST", `${sid}/window`, { handle });
    },

    async run(label, script, ...args) {
      await app.use(label);
      return wd("POST", `${sid}/execute/sync`, { script, args });
    },

    // The script's last argument is the callback that ends it.
    async runAsync(label, script, ...args) {
      await app.use(label);
      return wd("POST", `${sid}/execute/async`, { script, args });
    },

    // Invokes an application command from a window's page: {ok: true, value} or {ok: false, error}.
    async invoke(label, command, commandArgs = {}) {
      return app.runAsync(
        label,
        `const [command, args, done] = arguments;
         window.eluvora.invoke(command, args).then(
           (value) => done({ ok: true, value }),
           (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`,
        command,
        commandArgs,
      );
    },

    // Clicks an element as a person would: brings it to the middle of the window, waits until
    // it has stopped moving (parts of a page laid out late can push it after the scroll) and
    // is what lies under its own centre point, then presses it there. `target` is a CSS
    // selector, { xpath }, or { css, text } / { css, prefix } for the first enabled element
    // matching css whose text is (or starts with) the one given. A control that stays covered
    // fails with what covers it, one that stays disabled says so.
    async click(label, target, { timeout = 10000 } = {}) {
      const { value, found } = await settled(label, target, timeout, "click");
      try {
        await wd("POST", `${sid}/element/${Object.values(found)[0]}/click`, {});
      } catch (error) {
        // The page changed between the hit test and the driver's own: say what it finds now.
        if (!(error instanceof WebDriverError) || !/element not interactable|element click intercepted/.test(error.message)) throw error;
        const now = await wd("POST", `${sid}/execute/sync`, { script: refusedScript, args: [found] });
        throw new Error(`could not click ${typeof value === "string" ? value : JSON.stringify(value)}: the driver refused the press that the hit test had found free; now ${now.state}${now.by ? ` (under its centre: ${now.by})` : ""} (${error.message})`);
      }
    },

    // Presses an element with the right mouse button, as a person opens a context menu: the same
    // wait and hit test as `click`, then the real X pointer (XTest, through eluvora-x-pointer
    // beside the program) moves to the point the hit test found free and presses and releases
    // its right button there. The driver's own actions are not used: WebKitGTK's driver sends
    // their right button's release as a left one, which clicks. A covered element fails.
    async contextClick(label, target, { timeout = 10000 } = {}) {
      const { found } = await settled(label, target, timeout, "right-click");
      const [x, y] = await wd("POST", `${sid}/execute/sync`, { script: `${hitScript} return pressPoint(arguments[0]);`, args: [found] });
      // Where the viewport lies on the screen: the window's place, corrected by where the page
      // sees the pointer arrive.
      const { x: left, y: top } = await wd("GET", `${sid}/window/rect`);
      const pointer = (command, at) => execFileSync(xPointer, [command, ...at.map(String)], { env: { ...process.env, DISPLAY: screen } });
      let at = [left + x, top + y];
      for (let attempt = 0; ; attempt += 1) {
        await wd("POST", `${sid}/execute/sync`, { script: watchPointerScript, args: [] });
        // A move to where the pointer already is makes no event: it comes from one pixel off.
        pointer("move", [at[0] + 1, at[1] + 1]);
        pointer("move", at);
        const seen = await app.waitFor(() => wd("POST", `${sid}/execute/sync`, { script: "return window.__e2ePointer", args: [] }), { timeout: 2000, message: "the page to see the X pointer" });
        if (seen[0] === x && seen[1] === y) break;
        if (attempt === 2) throw new Error(`the page saw the X pointer at (${seen}), not at (${x}, ${y})`);
        at = [at[0] + x - seen[0], at[1] + y - seen[1]];
      }
      pointer("right-click", at);
    },

    // Moves the mouse pointer to the point (x, y) of the window's viewport, and checks that the
    // page saw it arrive there. The driver's actions keep their own place for the pointer, which
    // its element clicks do not update, and skip a move to that place: after a press elsewhere,
    // a move back to where the last actions left the pointer would leave the real pointer on the
    // pressed spot (over whatever opened there since). Releasing the actions first forgets that
    // place, so the move is always made.
    async movePointer(label, x, y) {
      await app.use(label);
      await wd("POST", `${sid}/execute/sync`, { script: watchPointerScript, args: [] });
      await wd("DELETE", `${sid}/actions`);
      await wd("POST", `${sid}/actions`, {
        actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: "viewport", x, y, duration: 0 }] }],
      });
      const seen = await wd("POST", `${sid}/execute/sync`, { script: "return window.__e2ePointer", args: [] });
      if (seen?.[0] !== x || seen?.[1] !== y) throw new Error(`the page did not see the pointer move to (${x}, ${y}) (last seen: ${JSON.stringify(seen)})`);
    },

    async waitFor(check, { timeout = 10000, interval = 100, message = "condition" } = {}) {
      const deadline = Date.now() + timeout;
      let last;
      while (Date.now() < deadline) {
        try {
          last = await check();
          if (last) return last;
        } catch (error) {
          if (error instanceof SessionGoneError) throw new Error(`the session ended while waiting for ${message}: ${error.message}`);
          last = error;
        }
        await sleep(interval);
      }
      throw new Error(`timed out waiting for ${message} (last: ${last})`);
    },

    // Waits until the web view has written the page's local storage to disk as the page holds
    // it now (it writes a moment after a change), so that a profile copied or reopened from here
    // has it.
    async waitForLocalStorageSaved(label = "main", { timeout = 30000 } = {}) {
      const same = async () => {
        const page = await app.run(label, "return Object.fromEntries(Object.entries(localStorage))");
        const disk = localStorageOnDisk(home);
        const keys = new Set([...Object.keys(page), ...Object.keys(disk)]);
        return [...keys].every((key) => page[key] === disk[key]);
      };
      await app.waitFor(same, { timeout, message: "the local storage written to disk" });
    },

    // The whole virtual screen, as the user would see it. The first frames of a new web view
    // take a moment under software rendering, so it waits a little first.
    async screenshot(name, { settle = 2500 } = {}) {
      await sleep(settle);
      mkdirSync(artifactsDir, { recursive: true });
      const file = join(artifactsDir, `${name}.png`);
      await new Promise((resolveShot, reject) => {
        const shot = spawn("import", ["-display", screen, "-window", "root", file], { stdio: "ignore" });
        shot.on("exit", (code) => (code === 0 ? resolveShot() : reject(new Error(`import failed (${code})`))));
      });
      return file;
    },

    // Asks the main window to close as a person would (the interface flushes, then the program
    // ends with its window) and waits until the program has ended: { code, signal }. The script
    // is not awaited: the driver may never answer a script whose window goes away.
    async close({ timeout = 60000 } = {}) {
      app.run("main", "window.eluvora.window.close()").catch(() => {});
      // The time limit's timer is cleared once the program ends: a pending one would keep the
      // test file's process alive for the rest of the limit after its last test.
      let limit;
      const timedOut = new Promise((resolveLimit) => { limit = setTimeout(() => resolveLimit(null), timeout); });
      const exit = await Promise.race([exited, timedOut]).finally(() => clearTimeout(limit));
      if (!exit) throw new Error(`the program did not end within ${timeout} ms of its window's close`);
      return exit;
    },

    async stop() {
      driver.kill();
      if (program.exitCode === null && program.signalCode === null) program.kill();
      await exited;
      await bus.stop();
      try {
        rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch {
        // The web view's helper processes may still be writing their caches; the folder is temporary.
      }
    },
  };
  return app;
}

/** Sets an input's or a select's value as a person's typing or choice would, through the event
 * React listens to ("input" for a field, "change" for a select), in the window `label` names. */
export async function setValue(app, css, value, label = "main") {
  await app.run(
    label,
    `const field = document.querySelector(arguments[0]);
     const proto = field instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(field, String(arguments[1]));
     field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));`,
    css,
    value,
  );
}
