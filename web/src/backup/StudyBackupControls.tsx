// Study backup and restore: "Back up study" saves the whole study library with the interface's
// settings into Downloads; "Restore study" checks a chosen file, shows what a restore would add
// (a native preview that changes nothing), saves a recovery copy of the current study and only
// then merges the file.

import { useContext, useRef, useState } from "react";
import { getStudyBackup, previewStudyRestore, restoreStudy, saveExport } from "../native/commands";
import { isNative } from "../native/bridge";
import { errorText } from "../native/errors";
import { fill, shownError, useTranslation } from "../preferences/i18n";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { useReadingPreferences } from "../preferences/ReadingPreferencesProvider";
import { useTheme } from "../preferences/ThemeProvider";
import { useLastActivity } from "../preferences/lastActivity";
import { validateAppPreferences } from "../preferences/appPreferences";
import { normalizeReadingPreferences } from "../preferences/readingPreferences";
import { notify } from "../shell/notifications";
import { ShellStoresContext } from "../shell/ShellStores";
import { useStore } from "../stores/store";
import { LibraryStore } from "../stores/libraryStore";
import { backupKeys, checkBackupWorkspaces, importBackupWorkspaces, LIMIT_WARNING, portableWorkspaces, restoreMaps, wouldExceedLimit } from "../workspaces/backupWorkspaces";
import { workspaceStore } from "../workspaces/workspaceStore";
import { buildStudyBackupText, checkStudyBackupFile, MAX_STUDY_BACKUP_BYTES, missingBibles, type StudyBackupArchive } from "./studyBackupFile";

export interface StudyRestoreSummary {
  notes: Record<string, number>;
  resources: Record<string, number>;
  commentaries: Record<string, number>;
  drafts: Record<string, string>;
  translations: Record<string, number | null>;
  addedNotes: number;
  addedNotebooks: number;
  addedResources: number;
  addedCommentaries: number;
  addedDrafts: number;
  addedHighlights: number;
  mergedHistory: number;
  addedReadingPositions: number;
  addedListeningPositions: number;
  listeningIds: Record<string, string>;
}

interface RestoreState {
  name: string;
  contents: string;
  archive: StudyBackupArchive;
  preview: StudyRestoreSummary | null;
  previewError: string | null;
  recoveryPath: string | null;
  /** The native merge's answer once it succeeded: a retry then only applies settings and layouts. */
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
export const utcDate = (now = new Date()) => now.toISOString().slice(0, 10);

const fallbackLibrary = new LibraryStore();

export function StudyBackupControls() {
  const { t } = useTranslation();
  const app = useAppPreferences();
  const reading = useReadingPreferences();
  const theme = useTheme();
  const activity = useLastActivity();
  const stores = useContext(ShellStoresContext);
  const library = useStore(stores?.library ?? fallbackLibrary);
  const busy = useRef(false);
  const [working, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [restore, setRestore] = useState<RestoreState | null>(null);
  const [applySettings, setApplySettings] = useState(false);
  const [includeLast, setIncludeLast] = useState(true);
  const workspaces = workspaceStore();
  useStore(workspaces);
  const fileInput = useRef<HTMLInputElement>(null);
  const native = isNative();

  const start = () => {
    if (busy.current) return false;
    busy.current = true;
    setWorking(true);
    setError(null);
    return true;
  };
  const finish = () => {
    busy.current = false;
    setWorking(false);
  };

  async function backupText(): Promise<string> {
    const data = await getStudyBackup<Record<string, unknown>>();
    workspaces.flush();
    const text = buildStudyBackupText({
      data,
      backupId: crypto.randomUUID(),
      preferences: { app: validateAppPreferences(app), reading: normalizeReadingPreferences(reading), theme: theme.theme },
      lastActivity: activity.activity,
      workspaces: portableWorkspaces(workspaces.getSnapshot().saved, workspaces.latest(), backupKeys(data)),
    });
    // A backup this screen would refuse to restore is never written.
    readBackup(text);
    return text;
  }

  async function backUp() {
    if (!start()) return;
    try {
      const path = await saveExport(`eluvora-study-${utcDate()}.json`, await backupText());
      notify.saved(path, "Study backup saved");
    } catch (failure) {
      setError(shownError(failure, t));
    } finally {
      finish();
    }
  }

  async function runPreview(state: RestoreState): Promise<RestoreState> {
    try {
      const preview = await previewStudyRestore<StudyRestoreSummary>(state.contents);
      return { ...state, preview, previewError: null };
    } catch (failure) {
      return { ...state, preview: null, previewError: errorText(failure) };
    }
  }

  async function choose(file: File | undefined) {
    if (!file || !start()) return;
    try {
      if (file.size > MAX_STUDY_BACKUP_BYTES) throw new Error("Choose a study backup under 150 MB.");
      const contents = await file.text();
      const archive = readBackup(contents);
      setApplySettings(false);
      setIncludeLast(true);
      const opened: RestoreState = { name: file.name, contents, archive, preview: null, previewError: null, recoveryPath: null, restored: null };
      setRestore(opened);
      setRestore(await runPreview(opened));
    } catch (failure) {
      setError(shownError(failure, t));
    } finally {
      finish();
    }
  }

  async function checkAgain() {
    if (!restore || !start()) return;
    try {
      setRestore(await runPreview(restore));
    } finally {
      finish();
    }
  }

  async function confirmRestore() {
    if (!restore || (!restore.preview && !restore.restored) || !start()) return;
    let recoveryPath = restore.recoveryPath;
    let summary = restore.restored;
    try {
      if (!summary) {
        recoveryPath = await saveExport(`eluvora-before-restore-${utcDate()}.json`, await backupText());
        notify.saved(recoveryPath, "Recovery copy saved");
        setRestore({ ...restore, recoveryPath });
        summary = await restoreStudy<StudyRestoreSummary>(restore.contents);
      }
    } catch (failure) {
      setRestore((state) => (state ? { ...state, recoveryPath } : state));
      setError(t("No backup data was imported.") + " " + shownError(failure, t));
      finish();
      return;
    }
    try {
      if (stores && !restore.restored) {
        void stores.library.reload().catch(() => {});
        void stores.history.reload().catch(() => {});
        void stores.highlights.reload();
        void stores.notes.reload();
        void stores.personal.reload();
        void stores.daily.reload();
        void stores.media.reload();
      }
      const settings = restore.archive.preferences;
      if (applySettings && settings) {
        app.update(validateAppPreferences(settings.app));
        reading.update(normalizeReadingPreferences(settings.reading));
        theme.setTheme(settings.theme);
      }
      if (!activity.activity && restore.archive.lastActivity) activity.remember(restore.archive.lastActivity);
      const imported = importBackupWorkspaces(workspaces, restore.archive.workspaces, includeLast, restoreMaps(summary), restore.archive.backupId);
      if (!imported.ok) throw new Error(imported.message);
      notify.success(
        fill(t("Added {notes} notes, {highlights} highlights, {history} history records and {listening} listening positions."), {
          notes: summary.addedNotes ?? 0,
          highlights: summary.addedHighlights ?? 0,
          history: summary.mergedHistory ?? 0,
          listening: summary.addedListeningPositions ?? 0,
        }) +
          " " +
          fill(t("Imported {n} workspaces and merged the remaining study data."), { n: imported.added }) +
          " " +
          t(applySettings && settings ? "Backup settings applied." : "Current settings kept."),
      );
      setRestore(null);
    } catch (failure) {
      // The merge itself succeeded: what is left can be retried without merging again.
      const restored = summary;
      setRestore((state) => (state ? { ...state, recoveryPath, restored } : state));
      setError(t("Study data is restored. Some local settings or layouts could not be applied; retry to finish.") + " " + shownError(failure, t));
    } finally {
      finish();
    }
  }

  const missing = restore ? missingBibles(restore.archive, library.library.translations) : [];
  const overLimit = !!restore && wouldExceedLimit(workspaces, restore.archive.workspaces, includeLast, restore.archive.backupId);
  const data = restore?.archive.data;
  const count = (value: unknown) => (Array.isArray(value) ? value.length : 0);
  const readingData = (data?.reading ?? {}) as Record<string, unknown>;
  const rows: Array<[string, number, number | undefined]> = restore
    ? [
        [t("Notes"), count(data?.notes), restore.preview?.addedNotes],
        [t("Notebooks"), count(data?.notebooks), restore.preview?.addedNotebooks],
        [t("Study resources"), count(data?.resources), restore.preview?.addedResources],
        [t("Commentaries"), count(data?.commentaries), restore.preview?.addedCommentaries],
        [t("Drafts"), count(data?.drafts), restore.preview?.addedDrafts],
        [t("Highlights"), count(readingData.highlights), restore.preview?.addedHighlights],
        [t("History"), count(readingData.history), restore.preview?.mergedHistory],
        [t("Saved passages"), count(readingData.positions), restore.preview?.addedReadingPositions],
        [t("Listening positions"), count(readingData.listening), restore.preview?.addedListeningPositions],
      ]
    : [];

  return (
    <div className="flex flex-col gap-3" data-study-backup>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={buttonClass} disabled={working || !native} onClick={() => void backUp()}>
          {t("Back up study")}
        </button>
        <button type="button" className={buttonClass} disabled={working || !native} onClick={() => fileInput.current?.click()}>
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
      </div>
      {error && (
        <p role="alert" className="rounded-lg border border-border bg-muted px-3 py-2 text-sm">
          {error}
        </p>
      )}
      {restore && (
        <section role="dialog" aria-label={t("Restore your study?")} className="flex flex-col gap-3 rounded-xl border border-border p-4 text-sm">
          <h4 className="font-display text-base font-semibold">{t(restore.restored ? "Finish restoring your study" : "Restore your study?")}</h4>
          <p className="text-muted-foreground">{restore.name}</p>
          {!restore.preview && !restore.previewError && <p role="status">{t("Checking this backup…")}</p>}
          {restore.previewError && (
            <div role="alert" className="flex flex-col gap-2">
              <p>{restore.previewError}</p>
              <button type="button" className={buttonClass} disabled={working} onClick={() => void checkAgain()}>
                {t("Check backup again")}
              </button>
            </div>
          )}
          {restore.preview && (
            <table className="w-full text-left" data-restore-preview>
              <thead>
                <tr>
                  <th className="font-medium">{t("Kind")}</th>
                  <th className="font-medium">{t("In the file")}</th>
                  <th className="font-medium">{t("Will be added")}</th>
                </tr>
              </thead>
              <tbody>
                {rows.map(([label, inFile, added]) => (
                  <tr key={label}>
                    <td>{label}</td>
                    <td>{inFile}</td>
                    <td>{added ?? 0}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {missing.length > 0 && (
            <p role="alert">
              {t("Install these Bibles before restoring:")} {missing.map((bible) => `${bible.abbreviation} (${bible.language})`).join(", ")}
            </p>
          )}
          {restore.archive.workspaces.last !== null && (
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={includeLast} onChange={(event) => setIncludeLast(event.currentTarget.checked)} />
              {t("Include last session as a saved workspace")}
            </label>
          )}
          {overLimit && <p role="alert">{t(LIMIT_WARNING)}</p>}
          {restore.archive.preferences && (
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={applySettings} onChange={(event) => setApplySettings(event.currentTarget.checked)} />
              {t("Restore appearance, language and app settings")}
            </label>
          )}
          <p className="rounded-lg bg-muted px-3 py-2">
            {t("Before importing, a recovery backup is saved to Downloads. Restore stops if that copy cannot be saved.")}
          </p>
          {restore.recoveryPath && <p>{fill(t("Recovery copy: {path}"), { path: restore.recoveryPath })}</p>}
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
              disabled={working || (!restore.preview && !restore.restored) || missing.length > 0 || overLimit}
              onClick={() => void confirmRestore()}
            >
              {working && (restore.preview || restore.restored) ? t("Working…") : t(restore.restored ? "Retry settings & layouts" : "Restore study")}
            </button>
          </div>
        </section>
      )}
    </div>
  );
}

export const buttonClass = "h-9 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-50";
export const primaryClass = "h-9 rounded-lg bg-primary px-3 text-sm text-primary-foreground disabled:opacity-50";
