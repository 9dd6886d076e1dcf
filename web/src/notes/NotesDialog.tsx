// The Notes page's dialogs: a new or renamed collection, deleting one, moving notes, the drafts
// kept from earlier sessions and the notes backup.

import { ModalDialog } from "../shared/ModalDialog";
import { useState } from "react";
import { NotesBackupControls } from "./NotesBackupControls";
import { errorText } from "../native/errors";
import { fill, useTranslation } from "../preferences/i18n";
import { useStore } from "../stores/store";
import type { NotesStore } from "../stores/notesStore";
import { DraftsCard } from "./DraftsCard";
import type { NoteEditorsApi } from "./NoteEditors";
import type { CollectionFilter } from "./noteList";

/** Native notebook sentences in the interface's words. */
export const collectionWording = (text: string) => text.replace(/\bnotebooks\b/g, "collections").replace(/\bnotebook\b/g, "collection");

export type Dialog =
  | null
  | { kind: "new" }
  | { kind: "rename"; id: number; name: string }
  | { kind: "delete"; id: number; name: string }
  | { kind: "move"; ids: number[] }
  | { kind: "deleteNote"; id: number }
  | { kind: "drafts" }
  | { kind: "backup" };

export function NotesDialog(props: {
  dialog: Exclude<Dialog, null>;
  store: NotesStore;
  editors: NoteEditorsApi | null;
  blocked: boolean;
  onClose: () => void;
  onDone: (collection?: CollectionFilter) => void;
}) {
  const { t } = useTranslation();
  const state = useStore(props.store);
  const { dialog } = props;
  const [name, setName] = useState(dialog.kind === "rename" ? dialog.name : "");
  const [destination, setDestination] = useState<string>("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const [backupBusy, setBackupBusy] = useState(false);
  const locked = saving || backupBusy;

  const submit = async () => {
    if (props.blocked || saving) return;
    setSaving(true);
    setError("");
    try {
      if (dialog.kind === "new" || dialog.kind === "rename") {
        const notebook = await props.store.editNotebook(dialog.kind === "rename" ? dialog.id : null, name.trim());
        props.onDone(String(notebook.id));
      } else if (dialog.kind === "delete") {
        await props.editors?.flush().catch(() => {});
        await props.store.removeNotebook(dialog.id);
        props.onDone("unfiled");
      } else if (dialog.kind === "deleteNote") {
        // An editor holding the note gives it up first, so no autosave brings it back.
        await props.editors?.closeNote({ noteId: dialog.id });
        await props.store.remove(dialog.id);
        props.onDone();
      } else if (dialog.kind === "move") {
        await props.editors?.flush().catch(() => {});
        await props.store.moveToNotebook(dialog.ids, destination === "unfiled" ? null : Number(destination));
        props.onDone();
      }
    } catch (failure) {
      setError(collectionWording(errorText(failure)));
    } finally {
      setSaving(false);
    }
  };

  const titles: Record<string, string> = { new: "New collection", rename: "Rename collection", delete: "Delete collection", move: "Move to collection", deleteNote: "Delete this note?", drafts: "Continue writing", backup: "Export and backup" };
  const submitLabel = saving
    ? "Saving…"
    : { new: "Create collection", rename: "Save changes", delete: "Delete collection", move: "Move notes", deleteNote: "Delete note", drafts: "", backup: "" }[dialog.kind];
  const disabled = props.blocked || saving || ((dialog.kind === "new" || dialog.kind === "rename") && !name.trim()) || (dialog.kind === "move" && !destination);

  return (
    <ModalDialog
      onClose={props.onClose}
      locked={locked}
      label={t(titles[dialog.kind])}
      className="fixed top-1/2 left-1/2 z-50 max-h-[calc(100vh-2rem)] w-[min(28rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded-2xl border border-border bg-popover p-5 text-popover-foreground shadow-2xl"
    >
        <h2 className="font-display text-lg font-semibold">{t(titles[dialog.kind])}</h2>
        {dialog.kind === "backup" ? (
          <>
            <p className="text-sm text-muted-foreground">{t("Keep a copy of your notes.")}</p>
            <div className="mt-3">
              <NotesBackupControls flush={async () => props.editors?.flush()} onBusyChange={setBackupBusy} />
            </div>
          </>
        ) : dialog.kind === "drafts" ? (
          <>
            <p className="text-sm text-muted-foreground">{t("Pick up your saved writing.")}</p>
            <div className="mt-3">
              <DraftsCard
                drafts={state.drafts}
                activeKey={props.editors?.activeKey ?? null}
                onResume={async (draft) => {
                  await props.editors?.resumeDraft(draft);
                  props.onClose();
                }}
                onDismiss={(key) => props.store.dismissDraft(key)}
              />
            </div>
          </>
        ) : dialog.kind === "delete" ? (
          <p className="mt-2 text-sm">{fill(t("{name}. Your notes and recovery drafts will stay in Unfiled."), { name: dialog.name })}</p>
        ) : dialog.kind === "deleteNote" ? (
          <p className="mt-2 text-sm">{t("This note will be permanently removed from this device.")}</p>
        ) : dialog.kind === "move" ? (
          <label className="mt-2 grid gap-1 text-sm">
            <span>{fill(dialog.ids.length === 1 ? t("{n} note selected") : t("{n} notes selected"), { n: dialog.ids.length })}</span>
            <select className="h-9 rounded-md border border-border bg-background" value={destination} onChange={(event) => setDestination(event.target.value)}>
              <option value="" disabled>{t("Move to collection")}</option>
              <option value="unfiled">{t("Unfiled")}</option>
              {state.notebooks.map((n) => <option key={n.id} value={String(n.id)}>{n.name}</option>)}
            </select>
          </label>
        ) : (
          <label className="mt-2 grid gap-1 text-sm">
            <span>{t("Collection name")}</span>
            <input autoFocus maxLength={80} className="h-9 rounded-md border border-border bg-background px-2" value={name} onChange={(event) => setName(event.target.value)} onKeyDown={(event) => {
              if (event.key === "Enter" && name.trim()) void submit();
            }} />
          </label>
        )}
        {error && <p role="alert" className="mt-2 text-sm text-destructive">{error}</p>}
        <div className="mt-4 flex justify-end gap-2">
          <button type="button" className="h-9 rounded-lg px-3 text-sm hover:bg-accent" disabled={locked} onClick={props.onClose}>{dialog.kind === "drafts" || dialog.kind === "backup" ? t("Done") : t("Cancel")}</button>
          {dialog.kind !== "drafts" && dialog.kind !== "backup" && (
            <button type="button" className="h-9 rounded-lg bg-primary px-3 text-sm text-primary-foreground disabled:opacity-50" disabled={disabled} onClick={() => void submit()}>
              {t(submitLabel)}
            </button>
          )}
        </div>
    </ModalDialog>
  );
}
