// UpdateController: when the main window asks the native side for a newer release. Automatic
// checks run while `autoCheckUpdates` is on and the installation is not store-managed; a failed
// automatic check shows nothing and waits 15 minutes. The download and install steps come with
// the update panel.

import { invoke, isNative } from "../native/bridge";
import { errorText } from "../native/errors";
import { readStorage, storageKeys, writeStorage } from "../preferences/storage";
import { appVersion } from "../app/version";
import { Store } from "../stores/store";

export interface UpdateAsset {
  name: string;
  [field: string]: unknown;
}

export interface UpdateCheck {
  status: string;
  release?: { version: string; assets: UpdateAsset[] };
  [field: string]: unknown;
}

export interface UpdateState {
  storeManaged: boolean;
  result: UpdateCheck | null;
  release: { version: string; assets: UpdateAsset[] } | null;
  checking: boolean;
  error: string;
  selected: string;
}

export const FIRST_CHECK_MS = 3_000;
export const CHECK_INTERVAL_MS = 900_000;
export const AFTER_SUCCESS_MS = 86_400_000;
export const AFTER_FAILURE_MS = 900_000;

export class UpdateController extends Store<UpdateState> {
  private busy = false;
  private nextCheck = 0;
  private stopTriggers: (() => void) | null = null;

  constructor(
    private readonly onReleaseFound: (version: string) => void = () => {},
    private readonly now: () => number = Date.now,
  ) {
    super({ storeManaged: false, result: null, release: null, checking: false, error: "", selected: "" });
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
    if (!enabled || this.state.storeManaged || !isNative()) return;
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
      this.nextCheck = now + AFTER_SUCCESS_MS;
      writeStorage(storageKeys.updateChecked(appVersion), String(now));
      this.set({ result, release, selected });
      if (!manual && release) this.onReleaseFound(release.version);
    } catch (error) {
      this.nextCheck = now + AFTER_FAILURE_MS;
      if (manual) this.set({ error: errorText(error) });
    } finally {
      this.busy = false;
      this.set({ checking: false });
    }
  }

  override dispose(): void {
    super.dispose();
    this.stopTriggers?.();
  }
}
