import { readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { SLOW_START_MS, startSplash, type SplashHost } from "./splash";
import { deferred, tick } from "../test/fakeHost";
import type { StartupStatus } from "../native/types";

const markup = readFileSync(join(__dirname, "../../splash.html"), "utf8");

function loadPage() {
  document.documentElement.removeAttribute("data-reduced-motion");
  document.body.innerHTML = markup.slice(markup.indexOf("<body>") + 6, markup.indexOf("</body>"));
}

const text = (id: string) => document.getElementById(id)!.textContent!.trim();
const button = () => document.getElementById("splash-continue") as HTMLButtonElement;

interface Harness {
  host: SplashHost;
  calls: string[];
  send: (status: StartupStatus) => void;
  state: ReturnType<typeof deferred<unknown>>;
  fireTimer: () => void;
}

function harness(options: { native?: boolean; preferences?: string | null; listenFails?: boolean } = {}): Harness {
  const calls: string[] = [];
  const state = deferred<unknown>();
  let handler: ((payload: unknown) => void) | undefined;
  let timer: (() => void) | undefined;
  const host: SplashHost = {
    native: options.native ?? true,
    openApp: () => {
      calls.push("open_app_from_splash");
      return Promise.resolve(null);
    },
    cancelStartup: () => {
      calls.push("cancel_startup");
      return Promise.resolve(null);
    },
    getStartupState: () => {
      calls.push("get_startup_state");
      return state.promise;
    },
    listen: async (_event, listener) => {
      if (options.listenFails) throw new Error("Events are unavailable.");
      handler = listener;
      return () => calls.push("unlisten");
    },
    goHome: () => calls.push("go home"),
    readPreferences: () => options.preferences ?? null,
    setTimer: (callback, ms) => {
      expect(ms).toBe(SLOW_START_MS);
      timer = callback;
      return 1;
    },
    clearTimer: () => {
      timer = undefined;
      calls.push("clear timer");
    },
  };
  return { host, calls, state, send: (status) => handler?.(status), fireTimer: () => timer?.() };
}

beforeEach(loadPage);

describe("the splash page", () => {
  it("shows an event that arrives before the state reply, and not the later reply", async () => {
    const page = harness();
    startSplash(document, page.host);
    await tick();
    page.send({ stage: "study", preview: false, complete: false });
    expect(text("splash-status")).toBe("Loading your notes and saved study…");
    page.state.resolve({ stage: "starting", preview: false, complete: false });
    await tick();
    expect(text("splash-status")).toBe("Loading your notes and saved study…");
    expect(page.calls).toContain("get_startup_state");
  });

  it("shows the state reply when no event came first", async () => {
    const page = harness();
    startSplash(document, page.host);
    page.state.resolve({ stage: "library", preview: false, complete: false });
    await tick();
    expect(text("splash-status")).toBe("Opening your Bible library…");
    expect(button().hidden).toBe(true);
  });

  it("offers Open app after 10 seconds and turns back to Continue to app when start-up completes", async () => {
    const page = harness();
    startSplash(document, page.host);
    await tick();
    page.fireTimer();
    expect(text("splash-status")).toBe("Startup is taking a little longer. You can open the app now.");
    expect(button().hidden).toBe(false);
    expect(text("splash-continue-label")).toBe("Open app");
    page.send({ stage: "failed", preview: false, complete: true });
    expect(text("splash-status")).toBe("Some library data needs attention. Open the app to retry.");
    expect(text("splash-continue-label")).toBe("Continue to app");
    expect(document.querySelector(".splash-card")!.getAttribute("data-complete")).toBe("true");
    expect(document.getElementById("splash-progress")!.getAttribute("aria-valuenow")).toBe("100");
  });

  it("does not show the slow-start hint once start-up is complete", async () => {
    const page = harness();
    startSplash(document, page.host);
    await tick();
    page.send({ stage: "ready", preview: false, complete: true });
    page.fireTimer();
    expect(text("splash-status")).toBe("Ready when you are.");
  });

  it("re-enables Continue when open_app_from_splash fails", async () => {
    const page = harness();
    page.host.openApp = vi.fn(async () => {
      throw new Error("This action belongs to the startup window.");
    });
    page.host.getStartupState = vi.fn(async () => ({ stage: "ready", preview: false, complete: true }));
    startSplash(document, page.host);
    await tick();
    button().click();
    expect(button().disabled).toBe(true);
    await tick();
    expect(button().disabled).toBe(false);
  });

  it("falls back to Starting Eluvora… when events cannot be registered", async () => {
    const page = harness({ listenFails: true });
    startSplash(document, page.host);
    await tick();
    expect(text("splash-status")).toBe("Starting Eluvora…");
    expect(page.calls).not.toContain("get_startup_state");
  });

  it("is a preview outside the host whose buttons go home", () => {
    const page = harness({ native: false });
    startSplash(document, page.host);
    expect(document.documentElement.dataset.native).toBe("false");
    expect(text("splash-status")).toBe("Startup screen preview");
    expect(document.getElementById("splash-preview")!.hidden).toBe(false);
    expect(button().hidden).toBe(false);
    button().click();
    (document.getElementById("splash-close") as HTMLButtonElement).click();
    expect(page.calls).toEqual(["clear timer", "go home", "go home"]);
  });

  it("speaks Amharic when stored, but keeps the version line in English", async () => {
    const page = harness({ preferences: JSON.stringify({ uiLanguage: "am", reduceMotion: true }) });
    startSplash(document, page.host);
    await tick();
    page.send({ stage: "ready", preview: false, complete: true });
    expect(document.documentElement.lang).toBe("am");
    expect(document.documentElement.dataset.reducedMotion).toBe("true");
    expect(text("splash-status")).toBe("ሲዘጋጁ መጀመር ይችላሉ።");
    expect(text("splash-continue-label")).toBe("ወደ መተግበሪያው ቀጥል");
    expect(text("splash-tagline")).toBe("በቃሉ ውስጥ ትንሽ ጊዜ።");
    expect(text("splash-version")).toBe("Version 0.1.6 · Desktop edition");
    expect(document.getElementById("splash-close")!.getAttribute("aria-label")).toBe("የመጀመሪያ ማያ ገጹን ዝጋ");
  });

  it("keeps English and leaves the motion attribute unset for unreadable preferences", () => {
    const page = harness({ preferences: "{broken" });
    startSplash(document, page.host);
    expect(document.documentElement.lang).toBe("en");
    expect(document.documentElement.hasAttribute("data-reduced-motion")).toBe(false);
    expect(document.documentElement.dataset.theme).toBe("sepia");
    expect(document.documentElement.style.getPropertyValue("--background")).toBe("#f6edda");
  });
});
