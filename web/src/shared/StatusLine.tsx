// The status line every personal-library screen shares: loading, the load error with a retry,
// or, outside the desktop app, where the saved items live.

import { isNative } from "../native/bridge";
import { useTranslation } from "../preferences/i18n";
import type { PersonalLibraryState, PersonalLibraryStore } from "../stores/personalLibraryStore";

export function StatusLine({ state, store }: { state: PersonalLibraryState; store: PersonalLibraryStore }) {
  const { t } = useTranslation();
  if (!isNative()) return <p className="text-sm text-muted-foreground">{t("Open the desktop app to save reading plans, bookmarks, and sermon projects on this device.")}</p>;
  if (state.loading) return <p className="text-sm text-muted-foreground" role="status">{t("Loading your saved reading and study…")}</p>;
  if (state.error)
    return (
      <div role="alert" className="flex items-center gap-3 text-sm">
        <span className="flex-1">{t(state.error)}</span>
        <button type="button" className="rounded-lg border border-border px-3 py-1.5" onClick={() => void store.reload()}>
          {t("Retry saved reading and study")}
        </button>
      </div>
    );
  return null;
}

export const button = "inline-flex h-9 items-center justify-center gap-2 rounded-lg px-4 text-sm font-medium disabled:opacity-50";
export const primaryButton = `${button} bg-primary text-primary-foreground`;
export const secondaryButton = `${button} border border-border`;
