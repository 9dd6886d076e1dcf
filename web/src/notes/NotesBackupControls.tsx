// The notes backup: "Export Markdown" saves every note as one readable Markdown file and
// "Back up notes" saves them as a notes backup file, both into Downloads;
// "Restore backup" checks a chosen file, asks for confirmation and adds the notes the library
// lacks (the native restore repeats every check).

import { useContext, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { getNotes, getNotesBackup, restoreNotes, saveExport } from "../native/commands";
import { notesMarkdown } from "./markdown";
import { isNative } from "../native/bridge";
import { fill, shownError, useTranslation } from "../preferences/i18n";
import { notify, useLoadingNotification } from "../shared/notifications";
import { ShellStoresContext } from "../shared/ShellStores";
import { buttonClass, primaryClass, utcDate } from "../shared/backupControls";

export const MAX_NOTES_BACKUP_BYTES = 25_000_000;

/** The count of notes in a notes backup text, or the refusal shown before any native call. */
export function checkNotesBackupText(text: string): number {
  const value: unknown = JSON.parse(text);
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw new Error("Choose an Eluvora notes backup.");
  const { format, version, notes } = value as Record<string, unknown>;
  if (format !== "eluvora-notes" || version !== 1 || !Array.isArray(notes) || notes.length > 2000) {
    throw new Error("Choose an Eluvora notes backup.");
  }
  return notes.length;
}

const idle = { subscribe: () => () => {}, loading: () => false };

/** `flush` saves the hosting page's pending edits before anything is read or merged; the host
 * hears through `onBusyChange` while a backup or restore runs (it must then stay open). */
export function NotesBackupControls(props: { flush?: () => Promise<void>; onBusyChange?: (busy: boolean) => void }) {
  const { t } = useTranslation();
  const stores = useContext(ShellStoresContext);
  const notesLoading = useSyncExternalStore(
    stores?.notes.subscribe ?? idle.subscribe,
    stores ? () => stores.notes.getSnapshot().loading : idle.loading,
  );
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [pending, setPending] = useState<{ name: string; contents: string; count: number } | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const native = isNative();
  useLoadingNotification(busy, "Saving or restoring your notes…");
  const onBusyChange = props.onBusyChange;
  useEffect(() => onBusyChange?.(busy || pending !== null), [busy, pending, onBusyChange]);

  async function save(kind: "md" | "json") {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await props.flush?.();
      const contents = kind === "md" ? notesMarkdown(await getNotes()) : JSON.stringify(await getNotesBackup(), null, 2);
      const path = await saveExport(`eluvora-notes-${utcDate()}.${kind}`, contents);
      notify.saved(path, "Notes saved");
    } catch (failure) {
      setError(shownError(failure, t));
    } finally {
      setBusy(false);
    }
  }

  async function choose(file: File | undefined) {
    if (!file) return;
    setError(null);
    try {
      if (file.size > MAX_NOTES_BACKUP_BYTES) throw new Error("Choose a notes backup under 25 MB.");
      const contents = await file.text();
      setPending({ name: file.name, contents, count: checkNotesBackupText(contents) });
    } catch (failure) {
      setError(shownError(failure, t));
    }
  }

  async function confirm() {
    if (!pending) return;
    setBusy(true);
    try {
      await props.flush?.();
      const { added, skipped } = await restoreNotes(pending.contents);
      void stores?.notes.reload();
      notify.success(fill(t("Restored {added} notes. {skipped} notes were already in your library."), { added, skipped }));
    } catch (failure) {
      setError(shownError(failure, t));
    } finally {
      setPending(null);
      setBusy(false);
    }
  }

  return (
    <div className="flex flex-col gap-3" data-notes-backup>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={buttonClass} disabled={busy || notesLoading || !native} onClick={() => void save("md")}>
          {t("Export Markdown")}
        </button>
        <button type="button" className={buttonClass} disabled={busy || notesLoading || !native} onClick={() => void save("json")}>
          {t("Back up notes")}
        </button>
        <button type="button" className={buttonClass} disabled={busy || !native} onClick={() => fileInput.current?.click()}>
          {t("Restore backup")}
        </button>
        <input
          ref={fileInput}
          type="file"
          accept=".json,application/json"
          aria-label={t("Choose notes backup")}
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
      {pending && (
        <section role="dialog" aria-label={t("Restore your notes?")} className="flex flex-col gap-3 rounded-xl border border-border p-4 text-sm">
          <h4 className="font-display text-base font-semibold">{t("Restore your notes?")}</h4>
          <p>
            {fill(t("Add {count} notes from {name}. Existing notes and identical copies will be kept. Verse-linked notes require their Bible translation to be installed."), {
              count: pending.count,
              name: pending.name,
            })}
          </p>
          <div className="flex justify-end gap-2">
            <button type="button" className={buttonClass} disabled={busy} onClick={() => setPending(null)}>
              {t("Cancel")}
            </button>
            <button type="button" className={primaryClass} disabled={busy} onClick={() => void confirm()}>
              {busy ? t("Restoring…") : t("Restore notes")}
            </button>
          </div>
        </section>
      )}
    </div>
  );
}
