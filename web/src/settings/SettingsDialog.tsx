// The Settings screen: a dialog with one section per subsystem that exists in this version
// (appearance, language, reading, start page, help with the app's updates, reset). Every change is
// written through the app preferences (validated there) or the theme; a failed write is reported
// in the dialog.

import { useState } from "react";
import { Dialog } from "@base-ui/react/dialog";
import { NotesBackupControls } from "../backup/NotesBackupControls";
import { StudyBackupControls } from "../backup/StudyBackupControls";
import { X } from "lucide-react";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { bibleKey } from "../preferences/appPreferences";
import { useTranslation } from "../preferences/i18n";
import { useTheme } from "../preferences/ThemeProvider";
import { themes } from "../preferences/themes";
import { useShellStores } from "../shell/ShellStores";
import { useStore } from "../stores/store";
import { appVersion } from "../app/version";
import { isNative } from "../native/bridge";
import { UpdatePanel } from "../updates/UpdatePanel";
import type { UpdateController } from "../updates/updateController";
import { setSplitViewFlags, useSplitViewFlags } from "../workspaces/splitViewFlags";
import { bibleLanguageChoices, dateLocaleChoices, languageChoices, settingsSection, settingsSections, startPageChoices, type SettingsSection } from "./settingsSections";

export function SettingsDialog({ section, onClose, updates }: { section: string | null; onClose: () => void; updates?: UpdateController }) {
  const { t } = useTranslation();
  const open = section !== null;
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup
          className="fixed top-1/2 left-1/2 z-50 flex h-[min(36rem,calc(100vh-2rem))] w-[min(48rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-2xl border border-border bg-popover text-popover-foreground shadow-2xl"
          data-settings=""
        >
          <div className="flex items-center gap-2 border-b border-border px-6 py-4">
            <Dialog.Title className="flex-1 font-display text-xl font-semibold tracking-tight">{t("Settings")}</Dialog.Title>
            <Dialog.Close className="grid h-8 w-8 place-items-center rounded-lg hover:bg-accent" aria-label={t("Close settings")}>
              <X className="h-4 w-4" aria-hidden />
            </Dialog.Close>
          </div>
          {open && <SettingsBody initial={settingsSection(section)} updates={updates} />}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function SettingsBody({ initial, updates }: { initial: SettingsSection; updates?: UpdateController }) {
  const { t } = useTranslation();
  const [current, setCurrent] = useState<SettingsSection>(initial);
  const preferences = useAppPreferences();
  const theme = useTheme();
  return (
    <div className="flex min-h-0 flex-1">
      <nav aria-label={t("Settings sections")} className="flex w-44 shrink-0 flex-col gap-1 border-r border-border p-3">
        {settingsSections.map((name) => (
          <button
            key={name}
            type="button"
            aria-current={name === current ? "page" : undefined}
            className="h-9 rounded-lg px-3 text-left text-sm hover:bg-accent aria-[current=page]:bg-accent aria-[current=page]:font-medium"
            onClick={() => setCurrent(name)}
          >
            {t(name)}
          </button>
        ))}
      </nav>
      <div className="min-w-0 flex-1 overflow-y-auto p-6" data-settings-section={current}>
        <h3 className="mb-4 font-display text-lg font-semibold">{t(current)}</h3>
        {(preferences.storageError || theme.storageError) && (
          <p role="alert" className="mb-4 rounded-lg border border-border bg-muted px-3 py-2 text-sm">
            {t("Your settings could not be saved on this device. They apply until you close Eluvora.")}
          </p>
        )}
        {current === "Appearance" && <AppearanceSection />}
        {current === "Language" && <LanguageSection />}
        {current === "Reading" && <ReadingSection />}
        {current === "Start page" && <StartPageSection />}
        {current === "Privacy & data" && <PrivacySection />}
        {current === "Help & feedback" && <HelpSection updates={updates} />}
        {current === "Reset" && <ResetSection />}
      </div>
    </div>
  );
}

const field = "flex flex-col gap-1 text-sm";
const selectClass = "h-9 rounded-lg border border-border bg-background px-2 text-sm";

function Switch({ label, description, checked, onChange }: { label: string; description?: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="flex items-start gap-3 text-sm">
      <input type="checkbox" role="switch" className="mt-1 h-4 w-4 accent-[var(--primary)]" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      <span>
        <span className="block font-medium">{label}</span>
        {description && <span className="block text-muted-foreground">{description}</span>}
      </span>
    </label>
  );
}

function AppearanceSection() {
  const { t } = useTranslation();
  const { theme, setTheme } = useTheme();
  const preferences = useAppPreferences();
  return (
    <div className="flex flex-col gap-5">
      <fieldset className="flex flex-col gap-2">
        <legend className="mb-2 text-sm font-medium">{t("Theme")}</legend>
        <div className="grid grid-cols-2 gap-2">
          {themes.map((entry) => (
            <label key={entry.value} className="flex cursor-pointer items-start gap-2 rounded-xl border border-border p-3 text-sm has-[:checked]:border-primary">
              <input type="radio" name="theme" value={entry.value} checked={theme === entry.value} onChange={() => setTheme(entry.value)} className="mt-1" />
              <span>
                <span className="block font-medium">{t(entry.label)}</span>
                <span className="block text-xs text-muted-foreground">{t(entry.description)}</span>
              </span>
            </label>
          ))}
        </div>
      </fieldset>
      <Switch label={t("Reduce motion")} description={t("Turn off animations and theme transitions.")} checked={preferences.reduceMotion} onChange={(on) => preferences.update({ reduceMotion: on })} />
    </div>
  );
}

function LanguageSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  return (
    <div className="flex flex-col gap-5">
      <label className={field}>
        <span className="font-medium">{t("Interface language")}</span>
        <select className={selectClass} value={preferences.uiLanguage} onChange={(event) => preferences.update({ uiLanguage: event.target.value as typeof preferences.uiLanguage })}>
          {languageChoices.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {choice.label}
            </option>
          ))}
        </select>
      </label>
      <label className={field}>
        <span className="font-medium">{t("Dates and times")}</span>
        <select className={selectClass} value={preferences.dateLocale} onChange={(event) => preferences.update({ dateLocale: event.target.value as typeof preferences.dateLocale })}>
          {dateLocaleChoices.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {t(choice.label)}
            </option>
          ))}
        </select>
      </label>
    </div>
  );
}

function ReadingSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const stores = useShellStores();
  const { library } = useStore(stores.library);
  const splitView = useSplitViewFlags();
  return (
    <div className="flex flex-col gap-5">
      <label className={field}>
        <span className="font-medium">{t("Default Bible")}</span>
        <select className={selectClass} value={preferences.defaultBible ?? ""} onChange={(event) => preferences.update({ defaultBible: event.target.value || null })}>
          <option value="">{t("The first installed Bible")}</option>
          {library.translations.map((translation) => (
            <option key={translation.id} value={bibleKey(translation)}>
              {`${translation.abbreviation} · ${translation.name}`}
            </option>
          ))}
        </select>
      </label>
      <label className={field}>
        <span className="font-medium">{t("Bible language")}</span>
        <select className={selectClass} value={preferences.bibleLanguage} onChange={(event) => preferences.update({ bibleLanguage: event.target.value as typeof preferences.bibleLanguage })}>
          {bibleLanguageChoices.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {t(choice.label)}
            </option>
          ))}
        </select>
      </label>
      <Switch
        label={t("Remember reading history")}
        description={t("Keep a list of the chapters you open on this device.")}
        checked={preferences.recordHistory}
        onChange={(on) => preferences.update({ recordHistory: on })}
      />
      <Switch label={t("Link Bible passages")} description={t("Keep both panes on the same passage.")} checked={splitView.linked} onChange={(on) => setSplitViewFlags({ linked: on })} />
      <Switch label={t("Synchronize scrolling")} description={t("Scroll both Bible panes together.")} checked={splitView.syncScrolling} onChange={(on) => setSplitViewFlags({ syncScrolling: on })} />
    </div>
  );
}

function StartPageSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  return (
    <div className="flex flex-col gap-5">
      <label className={field}>
        <span className="font-medium">{t("Open Eluvora on")}</span>
        <select className={selectClass} value={preferences.startPage} onChange={(event) => preferences.update({ startPage: event.target.value as typeof preferences.startPage })}>
          {startPageChoices.map((page) => (
            <option key={page} value={page}>
              {t(page)}
            </option>
          ))}
        </select>
      </label>
      <Switch
        label={t("Resume the study workspace")}
        description={t("Open Split view again when it was open as Eluvora closed.")}
        checked={preferences.resumeWorkspace}
        onChange={(on) => preferences.update({ resumeWorkspace: on })}
      />
    </div>
  );
}

function PrivacySection() {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6 text-sm">
      <section aria-label={t("Study backup & restore")} className="flex flex-col gap-2">
        <h4 className="font-medium">{t("Study backup & restore")}</h4>
        <p className="text-muted-foreground">
          {t("Include notes, resources, plans, bookmarks, sermons, daily progress and workspaces. Downloaded Bible and media files stay on the device.")}
        </p>
        <StudyBackupControls />
      </section>
      <section aria-label={t("Notes backup")} className="flex flex-col gap-2">
        <h4 className="font-medium">{t("Notes backup")}</h4>
        <NotesBackupControls />
      </section>
    </div>
  );
}

/** The installed version with the update controls, and the automatic check. Updates exist only
 *  inside the application, and a store installation is updated by its store alone. */
function HelpSection({ updates }: { updates?: UpdateController }) {
  const { t } = useTranslation();
  const inside = isNative() && updates !== undefined;
  return (
    <div className="flex flex-col gap-5">
      <div className="flex flex-wrap items-start justify-between gap-4 text-sm" data-setting="App updates">
        <span>
          <span className="block font-medium">{inside ? t("App updates") : t("App version")}</span>
          <span className="block text-muted-foreground">
            {inside ? `${t("Installed version")} ${appVersion}` : appVersion}
          </span>
        </span>
        {inside && <UpdatePanel controller={updates} />}
      </div>
      {inside && <AutomaticCheck updates={updates} />}
    </div>
  );
}

function AutomaticCheck({ updates }: { updates: UpdateController }) {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const { storeManaged } = useStore(updates);
  if (storeManaged) return null;
  return (
    <Switch
      label={t("Check automatically")}
      description={t("Check for app updates daily while Eluvora is open.")}
      checked={preferences.autoCheckUpdates}
      onChange={(on) => preferences.update({ autoCheckUpdates: on })}
    />
  );
}

function ResetSection() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const [done, setDone] = useState(false);
  return (
    <div className="flex flex-col items-start gap-3 text-sm">
      <p className="text-muted-foreground">{t("Restore every setting on this page to its default. Your Bibles, notes, highlights and history stay.")}</p>
      <button
        type="button"
        className="h-9 rounded-lg border border-border px-4 hover:bg-accent"
        onClick={() => {
          preferences.reset();
          setDone(true);
        }}
      >
        {t("Reset settings")}
      </button>
      {done && <p role="status">{t("Settings were reset.")}</p>}
    </div>
  );
}
