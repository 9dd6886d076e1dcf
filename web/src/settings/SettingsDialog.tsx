// The Settings screen: a dialog of categories (each with one or more sections as sub-tabs) holding
// the rows that act on what this version has, and a search over every row. Every change is
// written at once through the app preferences, the reading preferences, the theme or the split
// view's flags (each validates its own values); the footer says when a write failed. Each section
// has its own file in sections/, found by its name in the section table (sections/sectionViews.tsx).

import { useEffect, useMemo, useRef, useState } from "react";
import { Dialog } from "@base-ui/react/dialog";
import Search from "lucide-react/icons/search";
import X from "lucide-react/icons/x";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { useTranslation } from "../preferences/i18n";
import { useReadingPreferences } from "../preferences/ReadingPreferencesProvider";
import { useTheme } from "../preferences/ThemeProvider";
import { useShellStores } from "../shared/ShellStores";
import type { Page } from "../shared/pages";
import { IMPORTED_BIBLE_NOT_LOADED, ImportBibleDialog } from "../catalog/ImportBibleDialog";
import { isAndroid, isNative } from "../native/bridge";
import { useShell } from "../shared/ShellContext";
import type { UpdateController } from "../updates/updateController";
import { categoryOf, searchSettings, sectionLabel, settingsCategories, settingsSection, shownRows, type SettingRow, type SettingsSection } from "./settingsSections";
import { sectionViews, type SettingsActions } from "./sections/sectionViews";
import { useOpenerFocus } from "../shared/openerFocus";

interface Props {
  section: string | null;
  onClose: () => void;
  updates?: UpdateController;
  /** Opens a page of the application (the dialog has closed by then). */
  onNavigate?: (page: Page) => void;
}

export function SettingsDialog({ section, onClose, updates, onNavigate }: Props) {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const [importing, setImporting] = useState(false);
  const open = section !== null;
  const go = (page: Page) => {
    onClose();
    onNavigate?.(page);
  };
  const actions: SettingsActions = {
    go,
    importBible: () => {
      onClose();
      setImporting(true);
    },
    clearHistory: () => {
      stores.history.confirmClear(true);
      go("History");
    },
  };
  // The imported Bible opens at its first chapter, as it does from the catalog.
  const onImported = async (id: number) => {
    const reloaded = await stores.library.reload();
    const translation = reloaded.translations.find((candidate) => candidate.id === id);
    const book = translation?.books.find((candidate) => candidate.chapters.length > 0);
    if (!translation || !book) throw new Error(t(IMPORTED_BIBLE_NOT_LOADED));
    shell.openPassage({ translationId: translation.id, bookCode: book.code, chapter: book.chapters.find((number) => number > 0) ?? book.chapters[0] });
  };
  const finalFocus = useOpenerFocus(open);
  return (
    <>
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup finalFocus={finalFocus}
          className="fixed top-1/2 left-1/2 z-50 flex h-[min(40rem,calc(100vh-2rem))] w-[min(56rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-2xl border border-border bg-popover text-popover-foreground shadow-2xl"
          data-settings=""
        >
          <div className="flex items-center gap-2 border-b border-border px-6 py-4">
            <Dialog.Title className="flex-1 font-display text-xl font-semibold tracking-tight">{t("Settings")}</Dialog.Title>
            <Dialog.Close className="grid h-8 w-8 place-items-center rounded-lg hover:bg-accent" aria-label={t("Close settings")}>
              <X className="h-4 w-4" aria-hidden />
            </Dialog.Close>
          </div>
          {open && <SettingsBody key={section} initial={settingsSection(section)} updates={updates} actions={actions} onClose={onClose} />}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
    <ImportBibleDialog open={importing} onClose={() => setImporting(false)} onImported={onImported} />
    </>
  );
}

const focusable = "button:not(:disabled), input:not(:disabled):not([type=hidden]), select:not(:disabled), textarea:not(:disabled)";

function SettingsBody({ initial, updates, actions, onClose }: { initial: SettingsSection; updates?: UpdateController; actions: SettingsActions; onClose: () => void }) {
  const { t } = useTranslation();
  const [current, setCurrent] = useState<SettingsSection>(initial);
  const [query, setQuery] = useState("");
  const [match, setMatch] = useState<string | null>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const preferences = useAppPreferences();
  const reading = useReadingPreferences();
  const theme = useTheme();
  const native = isNative();
  const rows = useMemo(() => shownRows(native, isAndroid()), [native]);
  const results = useMemo(() => searchSettings(query, rows, t), [query, rows, t]);
  const searching = query.trim() !== "";
  const category = categoryOf(current);

  // The chosen result's row is brought into view and focused once its section has been drawn,
  // and marked for a moment so the eye finds it.
  useEffect(() => {
    if (match === null) return;
    const frame = requestAnimationFrame(() => {
      const row = body.current?.querySelector<HTMLElement>(`[data-setting-row="${CSS.escape(match)}"]`);
      if (!row) return;
      const tall = row.offsetHeight > (body.current?.clientHeight ?? 0);
      row.scrollIntoView?.({ block: tall ? "start" : "center" });
      (row.querySelector<HTMLElement>(focusable) ?? row).focus();
    });
    const timer = setTimeout(() => setMatch(null), 1600);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [match]);

  // Ctrl or ⌘ with F finds a setting while the dialog is open (the reader's find stands aside
  // while a dialog is shown).
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.key.toLowerCase() !== "f") return;
      event.preventDefault();
      searchField.current?.focus();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const choose = (row: SettingRow) => {
    setCurrent(row.section);
    setQuery("");
    setMatch(row.title);
  };

  const failed = preferences.storageError || reading.storageError || theme.storageError;
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="flex min-h-0 flex-1">
        <div className="flex w-52 shrink-0 flex-col gap-2 border-r border-border p-3">
          <label className="relative block">
            <Search className="pointer-events-none absolute top-1/2 left-2 h-4 w-4 -translate-y-1/2 text-muted-foreground" aria-hidden />
            <input
              ref={searchField}
              type="search"
              maxLength={100}
              value={query}
              aria-label={t("Search settings")}
              placeholder={t("Search settings")}
              className="h-9 w-full rounded-lg border border-border bg-background pr-2 pl-8 text-sm"
              onChange={(event) => setQuery(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Escape" && query !== "") {
                  // Escape clears a search first; the dialog stays open.
                  event.preventDefault();
                  event.stopPropagation();
                  event.nativeEvent.stopImmediatePropagation();
                  setQuery("");
                }
              }}
            />
          </label>
          <nav aria-label={t("Settings sections")} className="flex flex-col gap-1 overflow-y-auto">
            {settingsCategories.map((entry) => (
              <button
                key={entry.name}
                type="button"
                data-category={entry.name}
                aria-current={!searching && entry.name === category.name ? "page" : undefined}
                className="h-9 shrink-0 rounded-lg px-3 text-left text-sm hover:bg-accent aria-[current=page]:bg-accent aria-[current=page]:font-medium"
                onClick={() => {
                  setQuery("");
                  setCurrent(entry.sections[0]);
                }}
              >
                {t(entry.name)}
              </button>
            ))}
          </nav>
        </div>
        <div ref={body} className="min-w-0 flex-1 overflow-y-auto p-6" data-settings-section={searching ? undefined : current}>
          {searching ? (
            <SearchResults results={results} onChoose={choose} onClear={() => setQuery("")} />
          ) : (
            <>
              <h3 className="mb-3 font-display text-lg font-semibold">{t(category.name)}</h3>
              {category.sections.length > 1 && (
                <div role="tablist" aria-label={t(category.name)} className="mb-4 flex gap-1 rounded-lg bg-muted p-1">
                  {category.sections.map((name) => (
                    <button
                      key={name}
                      type="button"
                      role="tab"
                      aria-selected={name === current}
                      className="h-8 flex-1 rounded-md text-sm aria-selected:bg-background aria-selected:font-medium aria-selected:shadow-sm"
                      onClick={() => setCurrent(name)}
                    >
                      {t(sectionLabel(name))}
                    </button>
                  ))}
                </div>
              )}
              <div className="flex flex-col gap-5" data-match={match ?? undefined}>
                {sectionViews[current]({ actions, updates })}
              </div>
            </>
          )}
        </div>
      </div>
      <div className="flex items-center gap-3 border-t border-border px-6 py-3 text-sm">
        <p className="flex-1 text-muted-foreground" role={failed ? "alert" : undefined}>
          {failed ? t("Changes apply now, but could not be saved on this device.") : t("Saved on this device")}
        </p>
        <button type="button" className="h-9 rounded-lg bg-primary px-4 font-medium text-primary-foreground" onClick={onClose}>
          {t("Done")}
        </button>
      </div>
    </div>
  );
}

function SearchResults({ results, onChoose, onClear }: { results: SettingRow[]; onChoose: (row: SettingRow) => void; onClear: () => void }) {
  const { t } = useTranslation();
  if (results.length === 0) {
    return (
      <div className="flex flex-col items-start gap-2 text-sm" data-settings-results="">
        <p className="font-medium">{t("No settings found")}</p>
        <p className="text-muted-foreground">{t("Try a name like font, audio, or backup.")}</p>
        <button type="button" className="h-9 rounded-lg border border-border px-4 hover:bg-accent" onClick={onClear}>
          {t("Clear search")}
        </button>
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-2" data-settings-results="">
      <p role="status" className="text-sm text-muted-foreground">{`${results.length} ${t("settings found")}`}</p>
      {results.map((row) => (
        <button key={row.title} type="button" className="flex flex-col items-start rounded-xl border border-border px-3 py-2 text-left text-sm hover:bg-accent" onClick={() => onChoose(row)}>
          <span className="font-medium">{t(row.title)}</span>
          <span className="text-muted-foreground">{row.description ? `${t(sectionLabel(row.section))} · ${t(row.description)}` : t(sectionLabel(row.section))}</span>
        </button>
      ))}
    </div>
  );
}
