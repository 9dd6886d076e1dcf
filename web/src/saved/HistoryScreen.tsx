// The "History" page: the chapters opened recently, newest first, with a search and a way to
// clear the list. Opening an entry hands its chapter to the reader.

import { useState } from "react";
import { AlertDialog } from "@base-ui/react/alert-dialog";
import HistoryIcon from "lucide-react/icons/rotate-ccw-clock";
import RotateCw from "lucide-react/icons/rotate-cw";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { dateLocaleOf } from "../preferences/appPreferences";
import { fill, useTranslation } from "../preferences/i18n";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { useStore } from "../stores/store";
import { filterHistory, historyTitle } from "./historyFilter";
import { pageFrame, SavedHeader, SavedState, SearchField } from "../shared/SavedPage";
import { useOpenerFocus } from "../shared/openerFocus";

/** Short month, day, the year only when it is not this year, hour and two-digit minutes. */
export function visitTime(at: number, locale: string | undefined, now = new Date()): string {
  const date = new Date(at);
  return date.toLocaleString(locale, {
    month: "short",
    day: "numeric",
    ...(date.getFullYear() === now.getFullYear() ? {} : { year: "numeric" }),
    hour: "numeric",
    minute: "2-digit",
  });
}

export function HistoryScreen() {
  const { t } = useTranslation();
  const stores = useShellStores();
  const shell = useShell();
  const preferences = useAppPreferences();
  const state = useStore(stores.history);
  const [query, setQuery] = useState("");
  const [clearError, setClearError] = useState("");
  const shown = filterHistory(state.entries, query);
  const locale = dateLocaleOf(preferences);
  const count = (k: number) => fill(t(k === 1 ? "{k} chapter" : "{k} chapters"), { k });

  const clear = async () => {
    setClearError("");
    if (await stores.history.clear()) {
      setQuery("");
    } else {
      setClearError(t("History could not be cleared. Please try again."));
    }
  };

  const finalFocus = useOpenerFocus(state.confirmingClear);
  return (
    <section className={pageFrame} aria-labelledby="history-title" data-history-page="">
      <SavedHeader
        icon={HistoryIcon}
        title={t("Reading history")}
        description={t("Chapters you’ve opened, most recent first. Saved on this device.")}
        actions={
          <button type="button" className="h-9 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-40" disabled={state.loading || state.entries.length === 0} onClick={() => stores.history.confirmClear(true)}>
            {t("Clear history")}
          </button>
        }
      />
      {state.loading && state.entries.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("Loading reading history…")}</p>
      ) : state.error ? (
        <div role="alert" className="flex items-center gap-3 rounded-xl border border-border bg-muted px-4 py-3 text-sm">
          <span className="flex-1">
            {t("Reading history could not be loaded. ")}
            {t(state.error)}
          </span>
          <button type="button" className="flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-primary-foreground" onClick={() => void stores.history.reload().catch(() => {})}>
            <RotateCw className="h-3.5 w-3.5" aria-hidden />
            {t("Retry history")}
          </button>
        </div>
      ) : state.entries.length === 0 ? (
        <SavedState title="Your next chapter starts here" text="Chapters you open will appear here for easy return visits." action="Open the Bible" onAction={() => shell.navigate("Bible")} />
      ) : (
        <>
          <div role="search" aria-label={t("Filter reading history")} className="flex items-center gap-2">
            <SearchField label={t("Search reading history")} placeholder={t("Search a book, chapter, or Bible…")} clearLabel={t("Clear history search")} value={query} onChange={setQuery} />
          </div>
          <p className="flex justify-between text-xs text-muted-foreground" data-history-count="">
            <span>{query.trim() ? `${count(shown.length)}${fill(t(" of {n}"), { n: state.entries.length })}` : count(state.entries.length)}</span>
            <span>{t("Most recent first")}</span>
          </p>
          {shown.length === 0 ? (
            <SavedState title="No chapters match your search." text="Try another book, chapter, or Bible." action="Clear search" onAction={() => setQuery("")} />
          ) : (
            <ul className="flex flex-col divide-y divide-border rounded-xl border border-border">
              {shown.map((entry) => (
                <li key={`${entry.translationId}:${entry.bookCode}:${entry.chapter}:${entry.visitedAt}`}>
                  <button
                    type="button"
                    className="flex w-full items-center gap-3 px-4 py-3 text-left hover:bg-accent"
                    onClick={() => shell.openPassage({ translationId: entry.translationId, bookCode: entry.bookCode, chapter: entry.chapter })}
                  >
                    <span className="min-w-0 flex-1">
                      <span className="block font-medium" dir={entry.direction === "rtl" ? "rtl" : "ltr"} lang={entry.language}>
                        {historyTitle(entry, t("Introduction"))}
                      </span>
                      <span className="block text-xs text-muted-foreground">{`${entry.abbreviation} · ${entry.language}`}</span>
                    </span>
                    <time className="text-xs text-muted-foreground" dateTime={new Date(entry.visitedAt).toISOString()}>
                      {visitTime(entry.visitedAt, locale)}
                    </time>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      <AlertDialog.Root open={state.confirmingClear} onOpenChange={(open) => stores.history.confirmClear(open)}>
        <AlertDialog.Portal>
          <AlertDialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
          <AlertDialog.Popup finalFocus={finalFocus} className="fixed top-1/2 left-1/2 z-50 w-[min(28rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl">
            <AlertDialog.Title className="font-display text-lg font-semibold">{t("Clear reading history?")}</AlertDialog.Title>
            <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">
              {t("This removes your recent chapter list. Your last reading position, Bibles, and highlights will be kept.")}
            </AlertDialog.Description>
            {clearError && <p role="alert" className="mt-3 text-sm text-destructive">{clearError}</p>}
            <div className="mt-6 flex justify-end gap-2">
              <AlertDialog.Close className="h-9 rounded-lg border border-border px-4 text-sm" disabled={state.clearing}>
                {t("Cancel")}
              </AlertDialog.Close>
              <button type="button" className="h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground" disabled={state.clearing} onClick={() => void clear()}>
                {state.clearing ? t("Clearing…") : t("Clear history")}
              </button>
            </div>
          </AlertDialog.Popup>
        </AlertDialog.Portal>
      </AlertDialog.Root>
    </section>
  );
}
