// The Settings screen: a dialog of categories (each with one or more sections as sub-tabs) holding
// the rows that act on what this version has, and a search over every row. Every change is
// written at once through the app preferences, the reading preferences, the theme or the split
// view's flags (each validates its own values); the footer says when a write failed.

import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Dialog } from "@base-ui/react/dialog";
import { NotesBackupControls } from "../notes/NotesBackupControls";
import { StudyBackupControls } from "../backup/StudyBackupControls";
import { Search, X } from "lucide-react";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { bibleKey } from "../preferences/appPreferences";
import { fill, useTranslation } from "../preferences/i18n";
import { amharicFonts, readingFonts, type ReadingPreferences } from "../preferences/readingPreferences";
import { useReadingPreferences } from "../preferences/ReadingPreferencesProvider";
import { useTheme } from "../preferences/ThemeProvider";
import { DEFAULT_THEME, themes } from "../preferences/themes";
import { useShellStores } from "../shared/ShellStores";
import { isBuilt, type Page } from "../shared/pages";
import { useStore, useStoreSelection } from "../stores/store";
import { feedbackUrl } from "../shared/site";
import { appVersion, productName } from "../shared/version";
import { ImportBibleDialog } from "../catalog/ImportBibleDialog";
import { isNative, opener } from "../native/bridge";
import { previewStartupScreen } from "../native/commands";
import { errorText } from "../native/errors";
import { audioEditions } from "../native/contentCatalog";
import { notify } from "../shared/notifications";
import { useShell } from "../shared/ShellContext";
import { ReadingPreview } from "./ReadingPreview";
import { UpdatePanel } from "../updates/UpdatePanel";
import type { UpdateController } from "../updates/updateController";
import { setSplitViewFlags, useSplitViewFlags } from "../workspaces/splitViewFlags";
import {
  alignmentChoices,
  bibleLanguageChoices,
  categoryOf,
  dateLocaleChoices,
  keyboardShortcuts,
  languageChoices,
  paragraphSpacingChoices,
  playbackRateChoices,
  readingWidthChoices,
  searchSettings,
  sectionLabel,
  settingsCategories,
  settingRow,
  settingsSection,
  shownRows,
  startPageChoices,
  type SettingRow,
  type SettingsSection,
} from "./settingsSections";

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
    if (!translation || !book) throw new Error(t("The imported Bible could not be opened."));
    shell.openPassage({ translationId: translation.id, bookCode: book.code, chapter: book.chapters.find((number) => number > 0) ?? book.chapters[0] });
  };
  return (
    <>
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup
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

/** What rows do beyond changing a preference; each closes the dialog first. */
interface SettingsActions {
  go: (page: Page) => void;
  importBible: () => void;
  clearHistory: () => void;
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
  const rows = useMemo(() => shownRows(native), [native]);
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
                {current === "Appearance" && <AppearanceSection />}
                {current === "Reading" && <ReadingSection />}
                {current === "Study tools" && <StudyToolsSection />}
                {current === "Bible versions" && <BibleVersionsSection go={actions.go} importBible={actions.importBible} />}
                {current === "Audio & video" && <AudioSection go={actions.go} />}
                {current === "Home screen" && <HomeScreenSection />}
                {current === "Notifications" && <RemindersSection />}
                {current === "Reading progress" && <ProgressSection go={actions.go} />}
                {current === "Language & region" && <LanguageSection />}
                {current === "Privacy & data" && <PrivacySection clearHistory={actions.clearHistory} />}
                {current === "Advanced" && <AdvancedSection />}
                {current === "Help & feedback" && <HelpSection updates={updates} />}
                {current === "Keyboard shortcuts" && <ShortcutsSection />}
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

const selectClass = "h-9 max-w-56 rounded-lg border border-border bg-background px-2 text-sm";

/** A row: its title and description (from the row table, so the search finds what is shown,
 *  unless the row gives a shown text of its own), and its control. The title is the row's marker
 *  for the search. */
function Row({ title, children, wide, description, label }: { title: string; children?: ReactNode; wide?: boolean; description?: string; label?: boolean }) {
  const { t } = useTranslation();
  const listed = settingRow(title)?.description;
  const text = description ?? (listed ? t(listed) : undefined);
  // A switch row is its switch's label, so pressing the text turns it too.
  const Element = label ? "label" : "div";
  return (
    <Element
      data-setting-row={title}
      tabIndex={-1}
      className={`flex gap-3 rounded-xl text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring ${wide ? "flex-col" : "flex-wrap items-center justify-between"} [[data-match]_&]:transition-colors`}
    >
      <span className="min-w-0 flex-1">
        <span className="block font-medium">{t(title)}</span>
        {text && <span className="block text-muted-foreground">{text}</span>}
      </span>
      {children}
    </Element>
  );
}

function SwitchRow({ title, checked, onChange }: { title: string; checked: boolean; onChange: (on: boolean) => void }) {
  const { t } = useTranslation();
  return (
    <Row title={title} label>
      <input type="checkbox" role="switch" aria-label={t(title)} className="h-4 w-8 accent-[var(--primary)]" checked={checked} onChange={(event) => onChange(event.target.checked)} />
    </Row>
  );
}

function SelectRow<T extends string>({ title, value, choices, onChange }: { title: string; value: T; choices: ReadonlyArray<{ value: T; label: string }>; onChange: (value: T) => void }) {
  const { t } = useTranslation();
  return (
    <Row title={title}>
      <select aria-label={t(title)} className={selectClass} value={value} onChange={(event) => onChange(event.target.value as T)}>
        {choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
    </Row>
  );
}

/** A row of toggle buttons, the chosen one pressed (none when the stored value is none of them). */
function ChoiceRow<T extends string | number>({ title, value, choices, onChange }: { title: string; value: T; choices: ReadonlyArray<{ value: T; label: string }>; onChange: (value: T) => void }) {
  const { t } = useTranslation();
  return (
    <Row title={title}>
      <div className="flex gap-1 rounded-lg bg-muted p-1" role="group" aria-label={t(title)}>
        {choices.map((choice) => (
          <button
            key={choice.value}
            type="button"
            aria-pressed={value === choice.value}
            className="h-7 rounded-md px-3 text-xs aria-pressed:bg-background aria-pressed:shadow-sm"
            onClick={() => onChange(choice.value)}
          >
            {t(choice.label)}
          </button>
        ))}
      </div>
    </Row>
  );
}

const outlineButton = "h-9 rounded-lg border border-border px-4 hover:bg-accent disabled:opacity-50";

function AppearanceSection() {
  const { t } = useTranslation();
  const { theme, setTheme } = useTheme();
  const preferences = useAppPreferences();
  return (
    <>
      <Row title="Reading theme" wide>
        <div role="radiogroup" aria-label={t("Appearance")} className="grid grid-cols-2 gap-2">
          {themes.map((entry) => (
            <label key={entry.value} className="flex cursor-pointer items-start gap-2 rounded-xl border border-border p-3 has-[:checked]:border-primary">
              <input type="radio" name="theme" value={entry.value} checked={theme === entry.value} onChange={() => setTheme(entry.value)} className="mt-1" />
              <span>
                <span className="block font-medium">{t(entry.label)}</span>
                <span className="block text-xs text-muted-foreground">{t(entry.description)}</span>
              </span>
            </label>
          ))}
        </div>
      </Row>
      <SwitchRow title="Reduce motion" checked={preferences.reduceMotion} onChange={(on) => preferences.update({ reduceMotion: on })} />
      <ReadingPreview />
    </>
  );
}

const fontStyles: Array<{ value: ReadingPreferences["fontStyle"]; label: string }> = [
  { value: "regular", label: "Regular" },
  { value: "bold", label: "Bold" },
  { value: "italic", label: "Italic" },
];

function ReadingSection() {
  const { t } = useTranslation();
  const reading = useReadingPreferences();
  return (
    <>
      <h4 className="text-xs font-semibold text-muted-foreground">{t("Text & layout")}</h4>
      <SelectRow
        title="Reading font"
        value={reading.font}
        choices={readingFonts.map((font) => ({ value: font.value, label: font.label === "Classic serif" ? t(font.label) : font.label }))}
        onChange={(font) => reading.update({ font })}
      />
      <SelectRow title="Amharic font" value={reading.amharicFont} choices={amharicFonts} onChange={(amharicFont) => reading.update({ amharicFont })} />
      <Row title="Font style">
        <div className="flex gap-1 rounded-lg bg-muted p-1" role="group" aria-label={t("Font style")}>
          {fontStyles.map((style) => (
            <button
              key={style.value}
              type="button"
              aria-pressed={reading.fontStyle === style.value}
              className="h-7 rounded-md px-3 text-xs aria-pressed:bg-background aria-pressed:shadow-sm"
              onClick={() => reading.update({ fontStyle: style.value })}
            >
              {t(style.label)}
            </button>
          ))}
        </div>
      </Row>
      <Row title="Text size">
        <span className="flex items-center gap-2">
          <input
            type="range"
            min={16}
            max={36}
            step={1}
            value={reading.fontSize}
            aria-label={t("Text size")}
            aria-valuetext={fill(t("{n} pixels"), { n: reading.fontSize })}
            onChange={(event) => reading.setFontSize(Number(event.target.value))}
          />
          <span className="w-12 text-end text-xs tabular-nums">{reading.fontSize} px</span>
        </span>
      </Row>
      <Row title="Line spacing">
        <span className="flex items-center gap-2">
          <input type="range" min={1.4} max={2.4} step={0.1} value={reading.lineHeight} aria-label={t("Line spacing")} onChange={(event) => reading.update({ lineHeight: Number(event.target.value) })} />
          <span className="w-10 text-end text-xs tabular-nums">{reading.lineHeight}×</span>
        </span>
      </Row>
      <ChoiceRow title="Paragraph spacing" value={reading.paragraphSpacing} choices={paragraphSpacingChoices} onChange={(paragraphSpacing) => reading.update({ paragraphSpacing })} />
      <ChoiceRow title="Reading width" value={reading.width} choices={readingWidthChoices} onChange={(width) => reading.update({ width })} />
      <ChoiceRow title="Text alignment" value={reading.alignment} choices={alignmentChoices} onChange={(alignment) => reading.update({ alignment })} />
      <h4 className="text-xs font-semibold text-muted-foreground">{t("On the page")}</h4>
      <SwitchRow title="Verse numbers" checked={reading.verseNumbers} onChange={(on) => reading.update({ verseNumbers: on })} />
      <SwitchRow title="Section headings" checked={reading.headings} onChange={(on) => reading.update({ headings: on })} />
      <SwitchRow title="Words of Jesus in red" checked={reading.redLetter} onChange={(on) => reading.update({ redLetter: on })} />
      <SwitchRow title="Saved highlights" checked={reading.showHighlights} onChange={(on) => reading.update({ showHighlights: on })} />
      <ReadingPreview />
    </>
  );
}

function StudyToolsSection() {
  const { t } = useTranslation();
  const reading = useReadingPreferences();
  const splitView = useSplitViewFlags();
  return (
    <>
      <h4 className="text-xs font-semibold text-muted-foreground">{t("Reading or study")}</h4>
      <SelectRow
        title="Reader mode"
        value={reading.mode}
        choices={[
          { value: "reading", label: t("Reading") },
          { value: "study", label: t("Study") },
        ]}
        onChange={(mode) => reading.update({ mode })}
      />
      <SwitchRow title="Footnotes & cross-references" checked={reading.footnotes} onChange={(on) => reading.update({ footnotes: on })} />
      <SwitchRow title="Note markers" checked={reading.noteMarkers} onChange={(on) => reading.update({ noteMarkers: on })} />
      <SwitchRow title="Link Bible passages" checked={splitView.linked} onChange={(on) => setSplitViewFlags({ linked: on })} />
      <SwitchRow title="Synchronize scrolling" checked={splitView.syncScrolling} onChange={(on) => setSplitViewFlags({ syncScrolling: on })} />
    </>
  );
}

function BibleVersionsSection({ go, importBible }: { go: (page: Page) => void; importBible: () => void }) {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const stores = useShellStores();
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const loading = useStoreSelection(stores.library, (state) => state.loading);
  const error = useStoreSelection(stores.library, (state) => state.error);
  return (
    <>
      <SelectRow
        title="Default Bible"
        value={preferences.defaultBible ?? ""}
        choices={[{ value: "", label: t("Last read / automatic") }, ...translations.map((translation) => ({ value: bibleKey(translation), label: translation.abbreviation }))]}
        onChange={(value) => preferences.update({ defaultBible: value || null })}
      />
      <Row title="Installed on this device" wide>
        {loading ? (
          <p className="text-muted-foreground">{t("Loading Bibles…")}</p>
        ) : error ? (
          <p role="alert">{t(error)}</p>
        ) : translations.length === 0 ? (
          <p className="text-muted-foreground">{t("Download or import a Bible to begin.")}</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {translations.map((translation) => (
              <li key={translation.id} className="flex items-center justify-between gap-3 rounded-xl border border-border px-3 py-2">
                <span>
                  <span className="block font-medium">{translation.name}</span>
                  <span className="block text-muted-foreground">
                    {fill(t("{abbreviation} · {language} · {n} books"), { abbreviation: translation.abbreviation, language: translation.language, n: translation.books.length })}
                  </span>
                </span>
                <span className="text-xs text-muted-foreground">{t("Offline")}</span>
              </li>
            ))}
          </ul>
        )}
      </Row>
      {isBuilt("Catalog") && (
        <Row title="Browse Bibles">
          <span className="flex gap-2">
            <button type="button" className={outlineButton} onClick={() => go("Catalog")}>
              {t("Browse Bibles")}
            </button>
            {isNative() && (
              <button type="button" className={outlineButton} onClick={importBible}>
                {t("Import USX")}
              </button>
            )}
          </span>
        </Row>
      )}
    </>
  );
}

function AudioSection({ go }: { go: (page: Page) => void }) {
  const preferences = useAppPreferences();
  const { t } = useTranslation();
  const stores = useShellStores();
  const { items } = useStore(stores.media);
  const editions = audioEditions();
  const audioCount = items.filter((item) => item.kind === "audio").length;
  const videoCount = items.filter((item) => item.kind === "video").length;
  return (
    <>
      {editions.length > 0 && (
        <SelectRow
          title="Bible recording"
          value={editions.some((edition) => edition.id === preferences.audioEdition) ? preferences.audioEdition : editions[0].id}
          choices={editions.map((edition) => ({ value: edition.id, label: `${edition.abbreviation} · ${edition.narrator}` }))}
          onChange={(audioEdition) => preferences.update({ audioEdition })}
        />
      )}
      <SwitchRow title="Automatic next chapter" checked={preferences.autoNextChapter} onChange={(on) => preferences.update({ autoNextChapter: on })} />
      <SelectRow
        title="Playback speed"
        value={String(preferences.playbackRate)}
        choices={playbackRateChoices.map((rate) => ({ value: String(rate), label: `${rate}×` }))}
        onChange={(rate) => preferences.update({ playbackRate: Number(rate) })}
      />
      <Row title="Starting volume">
        <span className="flex items-center gap-2">
          <input
            type="range"
            min={0}
            max={100}
            step={1}
            value={Math.round(preferences.volume * 100)}
            aria-label={t("Starting volume")}
            onChange={(event) => preferences.update({ volume: Number(event.target.value) / 100 })}
          />
          <span className="w-10 text-end text-xs tabular-nums">{Math.round(preferences.volume * 100)}%</span>
        </span>
      </Row>
      <SwitchRow title="Play when opened" checked={preferences.autoplay} onChange={(on) => preferences.update({ autoplay: on })} />
      <SwitchRow title="Follow audio verses" checked={preferences.followAudio} onChange={(on) => preferences.update({ followAudio: on })} />
      {(isBuilt("Audio") || isBuilt("Videos")) && (
        <>
          <h4 className="text-xs font-semibold text-muted-foreground">{t("Saved recordings")}</h4>
          <Row title="Your offline media" description={fill(t("{a} audio recordings · {v} videos"), { a: audioCount, v: videoCount })}>
            <span className="flex gap-2">
              {isBuilt("Audio") && (
                <button type="button" className={outlineButton} onClick={() => go("Audio")}>
                  {t("Manage audio")}
                </button>
              )}
              {isBuilt("Videos") && (
                <button type="button" className={outlineButton} onClick={() => go("Videos")}>
                  {t("Manage videos")}
                </button>
              )}
            </span>
          </Row>
        </>
      )}
    </>
  );
}

function HomeScreenSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  return (
    <>
      <SelectRow title="Open on launch" value={preferences.startPage} choices={startPageChoices.map((page) => ({ value: page, label: t(page) }))} onChange={(startPage) => preferences.update({ startPage })} />
      <SwitchRow title="Today’s reading plan" checked={preferences.homePlans} onChange={(on) => preferences.update({ homePlans: on })} />
      <SwitchRow title="Study workspace shortcut" checked={preferences.homeStudy} onChange={(on) => preferences.update({ homeStudy: on })} />
      <SwitchRow title="Recently opened passages" checked={preferences.homeRecent} onChange={(on) => preferences.update({ homeRecent: on })} />
      <SwitchRow title="Highlights card" checked={preferences.homeHighlights} onChange={(on) => preferences.update({ homeHighlights: on })} />
    </>
  );
}

/** The reminder banner is shown by the desktop window only; a browser has nothing to remind with. */
function RemindersSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  if (!isNative()) return <p className="text-sm text-muted-foreground">{t("Reminders are shown in the Eluvora app.")}</p>;
  return (
    <>
      <SwitchRow title="Daily reading reminder" checked={preferences.reminder} onChange={(on) => preferences.update({ reminder: on })} />
      <Row title="Reminder time" description={preferences.reminder ? undefined : t("Turn on the daily reminder to choose a time.")}>
        <input
          type="time"
          aria-label={t("Reminder time")}
          className={selectClass}
          value={preferences.reminderTime}
          disabled={!preferences.reminder}
          onChange={(event) => preferences.update({ reminderTime: event.target.value })}
        />
      </Row>
    </>
  );
}

function ProgressSection({ go }: { go: (page: Page) => void }) {
  const { t } = useTranslation();
  if (!isBuilt("Plans")) return null;
  return (
    <Row title="Reading plans">
      <button type="button" className={outlineButton} onClick={() => go("Plans")}>
        {t("View plans")}
      </button>
    </Row>
  );
}

function dateSample(locale: string | undefined, options: Intl.DateTimeFormatOptions): string {
  try {
    return new Intl.DateTimeFormat(locale, options).format(new Date());
  } catch {
    return new Intl.DateTimeFormat(undefined, options).format(new Date());
  }
}

function LanguageSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const chosen = dateLocaleChoices.find((choice) => choice.value === preferences.dateLocale);
  return (
    <>
      <SelectRow title="Interface language" value={preferences.uiLanguage} choices={languageChoices} onChange={(uiLanguage) => preferences.update({ uiLanguage })} />
      <SelectRow
        title="Preferred Bible language"
        value={preferences.bibleLanguage}
        choices={bibleLanguageChoices.map((choice) => ({ value: choice.value, label: t(choice.label) }))}
        onChange={(bibleLanguage) => preferences.update({ bibleLanguage })}
      />
      <Row title="Date language" description={dateSample(chosen?.locale, { weekday: "long", month: "long", day: "numeric", year: "numeric" })}>
        <select aria-label={t("Date language")} className={selectClass} value={preferences.dateLocale} onChange={(event) => preferences.update({ dateLocale: event.target.value as typeof preferences.dateLocale })}>
          {dateLocaleChoices.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {`${t(choice.label)} · ${dateSample(choice.locale, { month: "short", day: "numeric" })}`}
            </option>
          ))}
        </select>
      </Row>
      <p className="text-sm text-muted-foreground">
        {t("Navigation and core reading controls are available in English and Amharic. Bible text follows its publisher’s edition. Some study descriptions remain English.")}
      </p>
    </>
  );
}

function PrivacySection({ clearHistory }: { clearHistory: () => void }) {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const stores = useShellStores();
  const { clearing } = useStore(stores.history);
  return (
    <>
      <SwitchRow title="Remember reading history" checked={preferences.recordHistory} onChange={(on) => preferences.update({ recordHistory: on })} />
      {isNative() && isBuilt("History") && (
        <Row title="Clear recent reading">
          <button type="button" className={outlineButton} disabled={clearing} onClick={clearHistory}>
            {t("Clear history")}
          </button>
        </Row>
      )}
      <Row title="Study backup & restore" wide>
        <StudyBackupControls />
      </Row>
      <Row title="Notes backup" wide>
        <NotesBackupControls />
      </Row>
    </>
  );
}

function AdvancedSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const reading = useReadingPreferences();
  const { setTheme } = useTheme();
  const splitView = useSplitViewFlags();
  const [done, setDone] = useState(false);
  const previewStartup = () => {
    if (isNative()) {
      previewStartupScreen().catch((error) => notify.error(errorText(error)));
      return;
    }
    window.open("/splash.html", "eluvora-splash", "popup,width=720,height=440");
  };
  return (
    <>
      <Row title="Startup screen">
        <button type="button" className={outlineButton} onClick={previewStartup}>
          {t("Preview startup screen")}
        </button>
      </Row>
      <SwitchRow title="Restore last study workspace" checked={preferences.resumeWorkspace} onChange={(on) => preferences.update({ resumeWorkspace: on })} />
      <Row title="Reset preferences">
        <button
          type="button"
          className="h-9 rounded-lg border border-border px-4 hover:bg-accent"
          onClick={() => {
            reading.reset();
            preferences.reset();
            setTheme(DEFAULT_THEME);
            if (splitView.linked || splitView.syncScrolling) setSplitViewFlags({ linked: false, syncScrolling: false });
            setDone(true);
          }}
        >
          {t("Reset all")}
        </button>
      </Row>
      {done && <p role="status" className="text-sm">{t("Settings were reset.")}</p>}
    </>
  );
}

/** The installed version with the update controls, and the automatic check. Updates exist only
 *  inside the application, and a store installation is updated by its store alone. */
function HelpSection({ updates }: { updates?: UpdateController }) {
  const { t } = useTranslation();
  const inside = isNative() && updates !== undefined;
  return (
    <>
      <h4 className="text-xs font-semibold text-muted-foreground">{productName}</h4>
      {inside && (
        <>
          <Row title="App updates" description={`${t("Installed version")} ${appVersion}`}>
            <UpdatePanel controller={updates} />
          </Row>
          <AutomaticCheck updates={updates} />
        </>
      )}
      <Row title="Report a problem">
        <button type="button" className={outlineButton} onClick={() => openOutside(feedbackUrl())}>
          {t("Report a problem")}
        </button>
      </Row>
      {!inside && <Row title="App version" description={appVersion} />}
    </>
  );
}

/** An outside page: with the host's link opener inside the application, else in a new tab
 *  without opener or referrer. */
function openOutside(url: string) {
  const failed = () => notify.error("Could not open the page. Try again from your browser.");
  if (isNative()) {
    opener.openUrl(url).catch(failed);
    return;
  }
  // A window opened without an opener is not handed back, so there is nothing to check here.
  window.open(url, "_blank", "noopener,noreferrer");
}

function AutomaticCheck({ updates }: { updates: UpdateController }) {
  const preferences = useAppPreferences();
  const { storeManaged } = useStore(updates);
  if (storeManaged) return null;
  return <SwitchRow title="Check automatically" checked={preferences.autoCheckUpdates} onChange={(on) => preferences.update({ autoCheckUpdates: on })} />;
}

function ShortcutsSection() {
  const { t } = useTranslation();
  return (
    <>
      <h4 className="text-xs font-semibold text-muted-foreground">{t("Quick access")}</h4>
      {keyboardShortcuts.map((shortcut) => (
        <Row key={shortcut.action} title={shortcut.action}>
          <kbd className="rounded-md border border-border bg-muted px-2 py-0.5 font-mono text-xs">{shortcut.keys}</kbd>
        </Row>
      ))}
      <p className="text-sm text-muted-foreground">{t("Audio shortcuts work while the player has focus. Inputs keep their normal editing shortcuts.")}</p>
    </>
  );
}
