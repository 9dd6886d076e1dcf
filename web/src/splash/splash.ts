// The start-up window's page: shows the main window's start-up stage, lets the user continue
// early or close the start-up screen, and doubles as the preview of the start-up screen.
// Plain DOM code on purpose: the page must appear at once and does not start the main interface.

import { applyPalette, findTheme } from "../preferences/themes";
import { appVersion } from "../shared/version";
import type { StartupStatus } from "../native/types";
import { splashAmharic, stageMessages } from "./splashTexts";

export interface SplashHost {
  native: boolean;
  openApp: () => Promise<unknown>;
  cancelStartup: () => Promise<unknown>;
  getStartupState: () => Promise<unknown>;
  listen: (event: string, handler: (payload: unknown) => void) => Promise<() => void>;
  /** Navigation outside the host. */
  goHome: () => void;
  readPreferences: () => string | null;
  setTimer: (callback: () => void, ms: number) => unknown;
  clearTimer: (timer: unknown) => void;
}

export const SLOW_START_MS = 10_000;

export function startSplash(doc: Document, host: SplashHost): void {
  const root = doc.documentElement;
  const byId = <T extends HTMLElement>(id: string) => doc.getElementById(id) as T;
  const card = doc.querySelector<HTMLElement>(".splash-card")!;
  const status = byId("splash-status");
  const preview = byId("splash-preview");
  const progress = byId("splash-progress");
  const continueButton = byId<HTMLButtonElement>("splash-continue");
  const continueLabel = byId("splash-continue-label");
  const closeButton = byId<HTMLButtonElement>("splash-close");

  // 1. Inside the host or not.
  root.dataset.native = host.native ? "true" : "false";

  // 2. Always the Sepia palette.
  root.dataset.theme = "sepia";
  applyPalette(root, findTheme("sepia")!.palette!);

  // 3. Language and motion from the stored app preferences.
  let language: "en" | "am" = "en";
  const stored = host.readPreferences();
  if (stored !== null) {
    try {
      const preferences = JSON.parse(stored) as { uiLanguage?: unknown; reduceMotion?: unknown } | null;
      language = preferences?.uiLanguage === "am" ? "am" : "en";
      root.dataset.reducedMotion = preferences?.reduceMotion === true ? "true" : "false";
    } catch {
      // Unreadable preferences keep English and the default motion setting.
    }
  }
  root.lang = language;

  // 4. Translation from the page's own table.
  const t = (text: string) => (language === "am" ? (splashAmharic[text] ?? text) : text);

  // 5. Fixed texts.
  byId("splash-version").textContent = `Version ${appVersion} · Desktop edition`;
  byId("splash-tagline").textContent = t("A little time in the Word.");
  byId("splash-footer-line").textContent = t("Made for quiet moments.");
  closeButton.setAttribute("aria-label", t("Close startup screen"));
  closeButton.title = t("Close startup screen");
  progress.setAttribute("aria-label", t("Starting Eluvora"));

  let complete = false;
  let received = false;

  const show = (next: StartupStatus) => {
    complete = next.complete === true;
    card.dataset.complete = complete ? "true" : "false";
    preview.hidden = next.preview !== true;
    status.textContent = t(stageMessages[next.stage] ?? stageMessages.starting);
    continueButton.hidden = !complete;
    continueLabel.textContent = t("Continue to app");
    if (complete) progress.setAttribute("aria-valuenow", "100");
  };

  // 6. The slow-start hint.
  let timer: unknown = host.setTimer(() => {
    timer = undefined;
    if (complete) return;
    status.textContent = t("Startup is taking a little longer. You can open the app now.");
    continueLabel.textContent = t("Open app");
    continueButton.hidden = false;
  }, SLOW_START_MS);
  const cancelTimer = () => {
    if (timer !== undefined) host.clearTimer(timer);
    timer = undefined;
  };

  // 7. Buttons.
  continueButton.addEventListener("click", () => {
    if (!host.native) return host.goHome();
    continueButton.disabled = true;
    host.openApp().catch(() => {
      continueButton.disabled = false;
    });
  });
  closeButton.addEventListener("click", () => {
    if (!host.native) return host.goHome();
    host.cancelStartup().catch(() => {});
  });

  // 9. Outside the host: the preview.
  if (!host.native) {
    show({ stage: "ready", preview: true, complete: true });
    status.textContent = t("Startup screen preview");
    cancelTimer();
    return;
  }

  // 8. Inside the host: events, then the current state unless an event came first.
  const fallBack = () => {
    status.textContent = t("Starting Eluvora…");
  };
  host
    .listen("startup-progress", (payload) => {
      received = true;
      show(payload as StartupStatus);
    })
    .then((stop) => {
      doc.defaultView?.addEventListener(
        "pagehide",
        () => {
          stop();
          cancelTimer();
        },
        { once: true },
      );
      return host.getStartupState().then((state) => {
        if (!received) show(state as StartupStatus);
      });
    })
    .catch(fallBack);
}
