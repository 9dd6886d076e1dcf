// The update controller's state as the user sees it: one status line, the download's progress,
// the installer format when a release offers more than one, the download or install button and
// the manual check. Placed in the update dialog (and the settings' "App updates" row).

import { fill, useTranslation } from "../preferences/i18n";
import { useStore } from "../stores/store";
import type { UpdateController, UpdateState } from "./updateController";

const MIB = 1_048_576;

/** The status line's text (English; translated by the caller), or null for none. */
export function updateStatus(state: UpdateState, t: (text: string) => string): string | null {
  if (state.error) return t(state.error);
  if (state.progress !== null) return `${t("Downloading update…")} ${state.progress}%`;
  if (state.opening) return t("Opening installer…");
  if (state.checking) return t("Checking for updates…");
  if (state.handoff?.status === "installer") return t("Follow the system installer to finish updating.");
  if (state.handoff?.status === "saved") return `${t("Install the downloaded package.")} ${state.handoff.path}`;
  if (state.ready) return t("The update is ready to install.");
  if (state.release) return fill(t("Eluvora {version} is available."), { version: state.release.version });
  if (state.result?.status === "current") return t("You’re up to date.");
  if (state.result?.status === "noPackage") return t("No update has been published for this installation.");
  return null;
}

export function UpdatePanel({ controller }: { controller: UpdateController }) {
  const { t } = useTranslation();
  const state = useStore(controller);
  if (state.storeManaged) {
    return <p className="text-right text-xs text-muted-foreground">{t("Updates are provided by the Microsoft Store.")}</p>;
  }
  const disabled = state.checking || state.progress !== null || state.opening;
  const status = updateStatus(state, t);
  const assets = state.release?.assets ?? [];
  const selected = assets.find((asset) => asset.name === state.selected);
  const button = "h-9 rounded-lg px-4 text-sm font-medium disabled:opacity-50";
  return (
    <div className="flex flex-col items-end gap-3 text-right">
      {status !== null && (
        <p role="status" className="text-sm text-muted-foreground break-all">
          {status}
        </p>
      )}
      {state.progress !== null && (
        <progress max={100} value={state.progress} aria-label={t("Downloading update…")} className="h-1.5 w-full accent-primary" />
      )}
      {assets.length > 1 && (
        <select
          aria-label={t("Installer format")}
          className="h-9 rounded-lg border border-border bg-background px-2 text-sm"
          value={state.selected}
          disabled={disabled}
          onChange={(event) => controller.choose(event.target.value)}
        >
          {assets.map((asset) => (
            <option key={asset.name} value={asset.name}>
              {asset.name.slice(asset.name.lastIndexOf(".") + 1)}
            </option>
          ))}
        </select>
      )}
      <div className="flex flex-wrap justify-end gap-2">
        {selected &&
          (state.ready ? (
            <button type="button" className={`${button} bg-primary text-primary-foreground`} disabled={disabled} onClick={() => void controller.install()}>
              {t("Install update")}
            </button>
          ) : (
            <button type="button" className={`${button} bg-primary text-primary-foreground`} disabled={disabled} onClick={() => void controller.download()}>
              {`${t("Download update")} · ${Math.ceil(selected.bytes / MIB)} ${t("MiB")}`}
            </button>
          ))}
        <button type="button" className={`${button} border border-border hover:bg-accent`} disabled={disabled} onClick={() => void controller.check(true)}>
          {t("Check for updates")}
        </button>
      </div>
    </div>
  );
}
