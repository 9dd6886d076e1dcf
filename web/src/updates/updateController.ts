// UpdateController: when the main window asks the native side for a newer release. Automatic
// checks run while `autoCheckUpdates` is on and the installation is not store-managed; a failed
// automatic check shows nothing and waits 15 minutes. It also downloads the installer the user
// picks, with progress, and hands the verified file to the system. One action runs at a time.

import { createChannel, invoke, isNative } from "../native/bridge";
import { errorText } from "../native/errors";
import { isPlaceholderUrl } from "../native/placeholder";
import { readStorage, storageKeys, writeStorage } from "../preferences/storage";
import { appVersion } from "../shared/version";
import { Store } from "../stores/store";

export interface UpdateAsset {
  name: string;
  bytes: number;
  sha256: string;
}

export interface UpdateCheck {
  status: string;
  release?: { version: string; assets: UpdateAsset[] };
  [field: string]: unknown;
}

export type UpdateOpenOutcome = { status: "installer" } | { status: "saved"; path: string };

export interface UpdateState {
  storeManaged: boolean;
  result: UpdateCheck | null;
  release: { version: string; assets: UpdateAsset[] } | null;
  checking: boolean;
  /** The download's last percentage; null when no download runs. */
  progress: number | null;
  handoff: UpdateOpenOutcome | null;
  error: string;
  selected: string;
  /** The selected installer is the one last downloaded. */
  ready: boolean;
  opening: boolean;
}

declare const __ELUVORA_UPDATE_BASE_URL__: string;

/** The update service of the build (a setting of the native build, as the program has it). */
export const updateService = {
  base: typeof __ELUVORA_UPDATE_BASE_URL__ === "string" ? __ELUVORA_UPDATE_BASE_URL__ : "https://updates.eluvora.invalid",
};

/** True when the build names a real update service: a placeholder one is never asked, and no
 *  update control is shown. */
export function updateServiceOffered(base: string = updateService.base): boolean {
  return !isPlaceholderUrl(base);
}

export const FIRST_CHECK_MS = 3_000;
export const CHECK_INTERVAL_MS = 900_000;
export const AFTER_SUCCESS_MS = 86_400_000;
export const AFTER_FAILURE_MS = 900_000;

export class UpdateController extends Store<UpdateState> {
  private busy = false;
  private nextCheck = 0;
  private preparedName = "";
  private stopTriggers: (() => void) | null = null;

  constructor(
    private readonly onReleaseFound: (version: string) => void = () => {},
    private readonly now: () => number = Date.now,
  ) {
    super({
      storeManaged: false,
      result: null,
      release: null,
      checking: false,
      progress: null,
      handoff: null,
      error: "",
      selected: "",
      ready: false,
      opening: false,
    });
    const stored = Number(readStorage(storageKeys.updateChecked(appVersion)));
    this.nextCheck = Number.isFinite(stored) && stored > 0 && stored <= this.now() ? stored + AFTER_SUCCESS_MS : 0;
  }

  /** Asks once whether the store manages updates (Windows only). */
  async start(): Promise<void> {
    if (!isNative() || !/Windows/.test(navigator.userAgent)) return;
    try {
      this.set({ storeManaged: await invoke<boolean>("store_manages_updates") });
    } catch {
      // Stays false.
    }
  }

  /** Sets up or removes the automatic triggers; call whenever the preference changes. */
  setAutomatic(enabled: boolean): void {
    this.stopTriggers?.();
    this.stopTriggers = null;
    if (!enabled || this.state.storeManaged || !isNative() || !updateServiceOffered()) return;
    const run = () => void this.check(false);
    const first = window.setTimeout(run, FIRST_CHECK_MS);
    const interval = window.setInterval(run, CHECK_INTERVAL_MS);
    window.addEventListener("focus", run);
    window.addEventListener("eluvora-foreground", run);
    document.addEventListener("visibilitychange", run);
    this.stopTriggers = () => {
      window.clearTimeout(first);
      window.clearInterval(interval);
      window.removeEventListener("focus", run);
      window.removeEventListener("eluvora-foreground", run);
      document.removeEventListener("visibilitychange", run);
    };
  }

  async check(manual = true): Promise<void> {
    if (this.busy) return;
    const now = this.now();
    if (!manual && (document.hidden || now < this.nextCheck)) return;
    this.busy = true;
    this.set({ checking: true, error: "" });
    try {
      const result = await invoke<UpdateCheck>("check_app_update");
      const release = result.status === "available" && result.release ? result.release : null;
      const offered = release?.assets.map((asset) => asset.name) ?? [];
      const selected = offered.includes(this.state.selected) ? this.state.selected : (offered[0] ?? "");
      if (!offered.includes(this.preparedName)) this.preparedName = "";
      this.nextCheck = now + AFTER_SUCCESS_MS;
      writeStorage(storageKeys.updateChecked(appVersion), String(now));
      this.set({ result, release, selected, handoff: null, ready: this.isReady(selected) });
      if (!manual && release) this.onReleaseFound(release.version);
    } catch (error) {
      this.nextCheck = now + AFTER_FAILURE_MS;
      if (manual) this.set({ error: errorText(error) });
    } finally {
      this.busy = false;
      this.set({ checking: false });
    }
  }

  /** Downloads the selected installer; progress follows the native channel. */
  async download(): Promise<void> {
    const name = this.state.selected;
    if (this.busy || !name) return;
    this.busy = true;
    this.set({ progress: 0, error: "", handoff: null });
    try {
      const onProgress = createChannel<number>((percent) => {
        if (this.busy) this.set({ progress: percent });
      });
      await invoke<null>("download_app_update", { name, onProgress });
      this.preparedName = name;
    } catch (error) {
      this.set({ error: errorText(error) });
    } finally {
      this.busy = false;
      this.set({ progress: null, ready: this.isReady(this.state.selected) });
    }
  }

  /** Hands the downloaded installer to the system. */
  async install(): Promise<void> {
    const name = this.state.selected;
    if (this.busy || !name || name !== this.preparedName) return;
    this.busy = true;
    this.set({ opening: true, error: "" });
    try {
      this.set({ handoff: await invoke<UpdateOpenOutcome>("open_app_update", { name }) });
    } catch (error) {
      // The user downloads again.
      this.preparedName = "";
      this.set({ error: errorText(error), ready: false });
    } finally {
      this.busy = false;
      this.set({ opening: false });
    }
  }

  /** Selects another offered installer. */
  choose(name: string): void {
    this.set({ selected: name, handoff: null, error: "", ready: this.isReady(name) });
  }

  private isReady(selected: string): boolean {
    return selected !== "" && selected === this.preparedName;
  }

  override dispose(): void {
    super.dispose();
    this.stopTriggers?.();
  }
}

// The host's answers about app updates, for the bridge's table of answers.
declare module "../native/commandAnswers" {
  interface CommandAnswers {
    check_app_update: UpdateCheck;
    open_app_update: UpdateOpenOutcome;
  }
}
