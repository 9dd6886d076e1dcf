// Study backup and restore: "Back up study" saves the whole study library with the interface's
// settings into Downloads; "Restore study" checks a chosen file, shows what a restore would add
// (a native preview that changes nothing), saves a recovery copy of the current study and only
// then merges the file.

import { useContext, useRef, useState } from "react";
import { createPortal } from "react-dom";
import FileClock from "lucide-react/icons/file-clock";
import { getStudyBackupOutline, previewStudyRestore, restoreStudy, saveStudyBackup, sendStudyRestoreFile } from "../native/commands";
import { isNative, opener } from "../native/bridge";
import { errorText } from "../native/errors";
import { fill, shownError, useTranslation } from "../preferences/i18n";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { useReadingPreferences } from "../preferences/ReadingPreferencesProvider";
import { useTheme } from "../preferences/ThemeProvider";
import { useLastActivity } from "../preferences/lastActivity";
import { validateAppPreferences } from "../preferences/appPreferences";
import { normalizeReadingPreferences } from "../preferences/readingPreferences";
import { notify } from "../shared/notifications";
import { ShellStoresContext } from "../shared/ShellStores";
import { ShellContext } from "../shared/ShellContext";
import { useStore } from "../stores/store";
import { LibraryStore } from "../stores/libraryStore";
import { checkBackupWorkspaces, checkWorkspacesAgainst, portableWorkspaces } from "../workspaces/backupWorkspaces";
import { workspaceStore } from "../workspaces/workspaceStore";
import { buttonClass, primaryClass, utcDate } from "../shared/backupControls";
import { backupLayouts, exceedsLayoutLimit, restoredActivity, storeBackupSettings, type StudyRestoreSummary } from "./restoreSteps";
import {
  buildStudyBackupEnvelope,
  checkStudyBackupEnvelope,
  checkStudyBackupFile,
  MAX_STUDY_BACKUP_BYTES,
  missingBibles,
  outlineKeys,
  type StudyBackupArchive,
  type StudyBackupOutline,
} from "./studyBackupFile";

export type { StudyRestoreSummary } from "./restoreSteps";

interface RestoreState {
  name: string;
  contents: string;
  archive: StudyBackupArchive;
  preview: StudyRestoreSummary | null;
  previewError: string | null;
  recoveryPath: string | null;
  /** The native merge's answer once it has succeeded: the dialog then only finishes the
   * interface's own steps, and a retry never merges the file again. */
  restored: StudyRestoreSummary | null;
}

/** A file's check, then the strict check of its workspaces against its own records. */
function readBackup(contents: string): StudyBackupArchive {
  const archive = checkStudyBackupFile(contents);
  const message = checkBackupWorkspaces(archive.workspaces, archive.version, archive.data);
  if (message) throw new Error(message);
  return archive;
}

/** Today's UTC date as YYYY-MM-DD. */

const fallbackLibrary = new LibraryStore();

const count = (value: unknown) => (Array.isArray(value) ? value.length : 0);
const objectOf = (value: unknown): Record<string, unknown> => (typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {});

/** Where the controls sit: inside the settings block; as a bar with its caption at the top of a
 * page; or with the buttons in the page header (`active`: the hosting page is the current one). */
type Placement = { form?: "settings" | "bar" } | { form: "header"; active: boolean };

export function StudyBackupControls(placement: Placement = {}) {
  const { t } = useTranslation();
  const shell = useContext(ShellContext);
  const headerSlot = placement.form === "header" && placement.active ? (shell?.pageActions ?? null) : null;
  const app = useAppPreferences();
  const reading = useReadingPreferences();
  const theme = useTheme();
  const activity = useLastActivity();
  const stores = useContext(ShellStoresContext);
  const library = useStore(stores?.library ?? fallbackLibrary);
  const workspaces = workspaceStore();
  const { saved } = useStore(workspaces);
  const busy = useRef(false);
  const [working, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [restore, setRestore] = useState<RestoreState | null>(null);
  const restoreOpen = useRef(false);
  restoreOpen.current = restore !== null;
  const [includeLast, setIncludeLast] = useState(true);
  const [applySettings, setApplySettings] = useState(false);
  const [recoveryCopy, setRecoveryCopy] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const native = isNative();

  const start = () => {
    if (busy.current) return false;
    busy.current = true;
    setWorking(true);
    setError(null);
    return true;
  };
  // In the header form a failure is an error notification; elsewhere it is a line under the buttons.
  const showError = (text: string) => (placement.form === "header" ? notify.error(text) : setError(text));
  const finish = () => {
    busy.current = false;
    setWorking(false);
  };

  /** Saves a study backup under `name`: the page writes the file's own members (settings, last
   * activity, workspaces) against the library's outline, and the program writes the file with
   * the data read from the library, which never comes to the page. */
  async function saveBackup(name: string): Promise<string> {
    const outline = await getStudyBackupOutline<StudyBackupOutline>();
    workspaces.flush();
    const keys = outlineKeys(outline);
    const envelope = buildStudyBackupEnvelope({
      outline,
      backupId: crypto.randomUUID(),
      preferences: { app: validateAppPreferences(app), reading: normalizeReadingPreferences(reading), theme: theme.theme },
      lastActivity: activity.activity,
      workspaces: portableWorkspaces(workspaces.getSnapshot().saved, workspaces.latest(), keys),
    });
    // A backup this screen would refuse to restore is never written: the page checks what it
    // wrote, the program the data (with this screen's data rules, then the restore's own checks).
    const archive = checkStudyBackupEnvelope(envelope);
    const message = checkWorkspacesAgainst(archive.workspaces, archive.version, keys);
    if (message) throw new Error(message);
    return saveStudyBackup(name, envelope, JSON.stringify(outline));
  }

  async function backUp() {
    if (!start()) return;
    try {
      const path = await saveBackup(`eluvora-study-${utcDate()}.json`);
      notify.saved(path, "Study backup saved");
    } catch (failure) {
      showError(shownError(failure, t));
    } finally {
      finish();
    }
  }

  async function runPreview(state: RestoreState, sent?: Promise<() => Promise<StudyRestoreSummary>>): Promise<RestoreState> {
    try {
      const preview = sent ? await (await sent)() : await previewStudyRestore<StudyRestoreSummary>(state.contents);
      return { ...state, preview, previewError: null };
    } catch (failure) {
      return { ...state, preview: null, previewError: shownError(failure, t) };
    }
  }

  async function choose(file: File | undefined) {
    // One restore at a time: a file chosen while a preview is open would start under it.
    if (!file || restoreOpen.current || !start()) return;
    setRestore(null);
    try {
      if (file.size > MAX_STUDY_BACKUP_BYTES) throw new Error("Choose a study backup under 150 MB.");
      // The bytes travel to the preview while the file is read and checked here; a file refused
      // here is never previewed, and its upload expires unused.
      const { contents, sent } = await sendStudyRestoreFile<StudyRestoreSummary>(file);
      const archive = readBackup(contents);
      setIncludeLast(true);
      setApplySettings(false);
      const opened: RestoreState = { name: file.name, contents, archive, preview: null, previewError: null, recoveryPath: null, restored: null };
      setRestore(opened);
      setRestore(await runPreview(opened, sent));
    } catch (failure) {
      showError(shownError(failure, t));
    } finally {
      finish();
    }
  }

  async function checkAgain() {
    if (!restore || !start()) return;
    try {
      setRestore(await runPreview({ ...restore, previewError: null }));
    } finally {
      finish();
    }
  }

  function reloadStores() {
    if (!stores) return;
    void stores.library.reload().catch(() => {});
    void stores.history.reload().catch(() => {});
    void stores.highlights.reload();
    void stores.notes.reload();
    void stores.personal.reload();
    void stores.daily.reload();
    void stores.media.reload();
  }

  async function confirmRestore() {
    if (!restore || !(restore.preview || restore.restored) || !start()) return;
    const state = restore;
    let merged = state.restored;
    let recoveryPath = state.recoveryPath;
    try {
      if (!merged) {
        recoveryPath = await saveBackup(`eluvora-before-restore-${utcDate()}.json`);
        setRecoveryCopy(recoveryPath);
        notify.saved(recoveryPath, "Recovery copy saved");
        setRestore((current) => (current ? { ...current, recoveryPath } : current));
        merged = await restoreStudy<StudyRestoreSummary>(state.contents);
      }
      reloadStores();
      // The layouts already imported by an earlier attempt keep their ids and are skipped.
      const imported = workspaces.importLayouts(backupLayouts(state.archive, includeLast, merged));
      if (!imported.ok) throw new Error(imported.message);
      const settings = state.archive.preferences;
      const applied = applySettings && settings ? storeBackupSettings(settings) : null;
      if (applied) {
        app.update(applied.app);
        reading.update(applied.reading);
        theme.setTheme(applied.theme);
      }
      if (!activity.activity) {
        const resumed = restoredActivity(state.archive, merged);
        if (resumed) activity.remember(resumed);
      }
      // The sentences carry their own spaces between them.
      notify.success(
        fill(
          t(
            "Added {addedNotes} notes, {addedHighlights} highlights, {mergedHistory} history records and {addedListeningPositions} listening positions. Imported {n} workspaces and merged the remaining study data. ",
          ),
          {
            addedNotes: merged.addedNotes ?? 0,
            addedHighlights: merged.addedHighlights ?? 0,
            mergedHistory: merged.mergedHistory ?? 0,
            addedListeningPositions: merged.addedListeningPositions ?? 0,
            n: imported.added,
          },
        ) +
          t(applied ? "Backup settings applied." : "Current settings kept.") +
          t(" Your current session is preserved."),
      );
      setRestore(null);
    } catch (failure) {
      const restored = merged;
      setRestore((current) => (current ? { ...current, recoveryPath, restored } : current));
      const lead = restored ? "Study data is restored. Some local settings or layouts could not be applied; retry to finish. " : "No backup data was imported. ";
      showError(t(lead) + shownError(failure, t));
    } finally {
      finish();
    }
  }

  function openRecoveryCopy(path: string) {
    opener.openPath(path).catch((failure) => notify.error(`${t("Could not open the saved file.")} ${errorText(failure)}`));
  }

  const missing = restore ? missingBibles(restore.archive, library.library.translations) : [];
  const data = restore?.archive.data;
  const readingData = objectOf(data?.reading);
  const personal = objectOf(data?.personal);
  const keyMaps = restore?.restored ?? restore?.preview ?? null;
  const layouts = restore && keyMaps ? backupLayouts(restore.archive, includeLast, keyMaps) : [];
  const overLimit = exceedsLayoutLimit(layouts, saved);
  const hasLast = restore !== null && restore.archive.workspaces.last !== null && restore.archive.workspaces.last !== undefined;
  const finishing = restore?.restored != null;
  const added = restore?.restored ?? restore?.preview;
  const rows: Array<[string, number, number | undefined]> = restore
    ? [
        ["Notes", count(data?.notes), added?.addedNotes],
        ["Notebooks", count(data?.notebooks), added?.addedNotebooks],
        ["Resources", count(data?.resources), added?.addedResources],
        ["Commentaries", count(data?.commentaries), added?.addedCommentaries],
        ["Recovery drafts", count(data?.drafts), added?.addedDrafts],
        ["Highlights", count(readingData.highlights), added?.addedHighlights],
        ["Reading history", count(readingData.history), added?.mergedHistory],
        ["Saved passages", count(readingData.positions), added?.addedReadingPositions],
        ["Listening positions", count(readingData.listening), added?.addedListeningPositions],
      ]
    : [];
  const headerIcon = "grid h-8 w-8 place-items-center rounded-lg text-muted-foreground hover:bg-accent hover:text-foreground";
  const buttons = (
  <div className="flex flex-wrap items-center gap-2" data-study-backup-buttons>
    <button type="button" className={buttonClass} disabled={working || !native} onClick={() => void backUp()}>
      {t("Back up study")}
    </button>
    <button type="button" className={buttonClass} disabled={working || !native || restore !== null} onClick={() => fileInput.current?.click()}>
      {t("Restore study")}
    </button>
    <input
      ref={fileInput}
      type="file"
      accept=".json,application/json"
      aria-label={t("Choose study backup")}
      className="hidden"
      onChange={(event) => {
        const file = event.currentTarget.files?.[0];
        event.currentTarget.value = "";
        void choose(file);
      }}
    />
    {placement.form === "header" && recoveryCopy && (
        <button type="button" className={headerIcon} aria-label={t("Open recovery copy")} title={recoveryCopy} onClick={() => openRecoveryCopy(recoveryCopy)}>
          <FileClock className="h-4 w-4" aria-hidden />
        </button>
      )}
    </div>
  );

  const title = finishing ? t("Finish restoring your study") : t("Restore preview");
  const previewing = restore !== null && !restore.preview && !restore.previewError && !finishing;

  return (
    <div className={placement.form === "bar" ? "flex flex-col gap-3 rounded-xl border border-border bg-card px-4 py-3" : "flex flex-col gap-3"} data-study-backup={placement.form ?? "settings"}>
      {placement.form === "bar" ? (
        <div className="flex flex-wrap items-center justify-between gap-2">
          <p className="text-sm text-muted-foreground">{t("Personal study, reading progress and settings")}</p>
          {buttons}
        </div>
      ) : placement.form === "header" ? (
        headerSlot && createPortal(buttons, headerSlot)
      ) : (
        buttons
      )}
      {error && (
        <p role="alert" className="rounded-lg border border-border bg-muted px-3 py-2 text-sm">
          {error}
        </p>
      )}
      {recoveryCopy && placement.form !== "header" && (
        <p className="flex flex-wrap items-center gap-2 text-sm" data-recovery-copy>
          <span className="break-all">{fill(t("Recovery copy: {path}"), { path: recoveryCopy })}</span>
          <button type="button" className={buttonClass} title={recoveryCopy} onClick={() => openRecoveryCopy(recoveryCopy)}>
            {t("Open recovery copy")}
          </button>
        </p>
      )}
      {restore && (
        <section role="dialog" aria-label={title} data-study-restore className="flex flex-col gap-3 rounded-xl border border-border p-4 text-sm">
          <h4 className="font-display text-base font-semibold">{title}</h4>
          <p className="text-muted-foreground">{restore.name}</p>
          {previewing && <p role="status">{t("Checking this backup…")}</p>}
          {working && (restore.preview || finishing) && <p role="status">{t("Saving recovery copy and restoring…")}</p>}
          <table className="w-full text-left" data-restore-preview>
            <caption className="sr-only">{t("Backup contents and records to add or merge")}</caption>
            <thead>
              <tr>
                <th className="font-medium">{t("Study data")}</th>
                <th className="font-medium">{t("In backup")}</th>
                <th className="font-medium">{t("Add / merge")}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map(([label, inFile, toAdd]) => (
                <tr key={label}>
                  <td>{t(label)}</td>
                  <td>{inFile}</td>
                  <td>{toAdd ?? "—"}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p>
            {fill(
              t(
                "Also includes {plans} reading plans, {bookmarks} bookmarks, {sermons} sermons, {days} daily progress records and {layouts} workspace layouts. Existing writing, highlights and saved positions are kept. History keeps the latest visit dates.",
              ),
              {
                plans: count(personal.plans),
                bookmarks: count(personal.bookmarks),
                sermons: count(personal.sermons),
                days: count(data?.dailyProgress),
                layouts: restore.archive.workspaces.saved.length + (hasLast && includeLast ? 1 : 0),
              },
            )}
          </p>
          {missing.length > 0 && (
            <div role="alert" className="flex flex-col gap-1">
              <p className="font-medium">{t("Install these Bible editions first")}</p>
              {missing.map((bible) => (
                <p key={`${bible.abbreviation}\u0000${bible.language}`}>{`${bible.abbreviation} · ${bible.language}`}</p>
              ))}
              <p>{t("Cancel, install the editions, then choose this backup again.")}</p>
            </div>
          )}
          {restore.previewError && (
            <div role="alert" className="flex flex-col gap-2">
              <p>{restore.previewError}</p>
              <button type="button" className={buttonClass} disabled={working} onClick={() => void checkAgain()}>
                {t("Check backup again")}
              </button>
            </div>
          )}
          {hasLast && (
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={includeLast} disabled={working} onChange={(event) => setIncludeLast(event.currentTarget.checked)} />
              {t("Include last session as a saved workspace")}
            </label>
          )}
          {restore.archive.preferences && (
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={applySettings} disabled={working} onChange={(event) => setApplySettings(event.currentTarget.checked)} />
              {t("Restore appearance, language and app settings")}
            </label>
          )}
          {restore.archive.version === 1 && (data?.reading === undefined || data?.reading === null) && (
            <p>{t("This older backup does not contain highlights, history or listening positions. Those records on this device will be kept.")}</p>
          )}
          {overLimit && (
            <p role="alert">{t("These layouts would exceed the 50-workspace limit. Uncheck the last session or remove saved layouts before restoring.")}</p>
          )}
          <div className="rounded-lg bg-muted px-3 py-2">
            <p className="font-medium">{t("Your current study is protected")}</p>
            <p>
              {t(
                "Before importing, a recovery backup is saved to Downloads. Restore stops if that copy cannot be saved. Bible text and audio/video files are not included. Download catalog recordings or import the original local files to resume listening.",
              )}
            </p>
            {restore.recoveryPath && <p className="break-all">{fill(t("Recovery copy: {path}"), { path: restore.recoveryPath })}</p>}
          </div>
          <div className="flex justify-end gap-2">
            <button
              type="button"
              className={buttonClass}
              disabled={working}
              onClick={() => {
                setRestore(null);
                setError(null);
              }}
            >
              {t("Cancel")}
            </button>
            <button
              type="button"
              className={primaryClass}
              disabled={working || (!restore.preview && !finishing) || missing.length > 0 || overLimit}
              onClick={() => void confirmRestore()}
            >
              {working ? t("Working…") : finishing ? t("Retry settings & layouts") : t("Restore study")}
            </button>
          </div>
        </section>
      )}
    </div>
  );
}

