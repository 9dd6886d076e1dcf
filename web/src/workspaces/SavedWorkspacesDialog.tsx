// The saved workspaces: save the current one under a name, open, rename or remove a saved one.
// One action runs at a time; a refused or failed action keeps the dialog open with its message.

import { useState } from "react";
import { Dialog } from "@base-ui/react/dialog";
import { useTranslation } from "../preferences/i18n";
import { useStore } from "../stores/store";
import type { WorkspaceSnapshot } from "./model";
import type { WorkspaceStore } from "./workspaceStore";
import { useOpenerFocus } from "../shared/openerFocus";

interface Props {
  open: boolean;
  onClose: () => void;
  store: WorkspaceStore;
  capture: () => Promise<WorkspaceSnapshot | null>;
  onRestore: (snapshot: WorkspaceSnapshot) => void;
}

export function SavedWorkspacesDialog({ open, onClose, store, capture, onRestore }: Props) {
  const { t } = useTranslation();
  const { saved } = useStore(store);
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [renaming, setRenaming] = useState<{ id: string; name: string } | null>(null);

  const save = async () => {
    setBusy(true);
    setError("");
    try {
      const snapshot = await capture();
      if (!snapshot) return;
      const outcome = store.save(name, snapshot);
      if (outcome.ok) setName("");
      else setError(outcome.message);
    } finally {
      setBusy(false);
    }
  };
  const rename = () => {
    if (!renaming) return;
    const outcome = store.rename(renaming.id, renaming.name);
    if (outcome.ok) setRenaming(null);
    else setError(outcome.message);
  };
  const field = "h-9 min-w-0 flex-1 rounded-lg border border-border bg-background px-3 text-sm";
  const small = "h-8 rounded-lg border border-border px-2.5 text-xs hover:bg-accent disabled:opacity-40";

  const finalFocus = useOpenerFocus(open);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup finalFocus={finalFocus} className="fixed top-1/2 left-1/2 z-50 w-[min(30rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl">
          <Dialog.Title className="font-display text-xl font-semibold tracking-tight">{t("Saved workspaces")}</Dialog.Title>
          <form
            className="mt-4 flex gap-2"
            onSubmit={(event) => {
              event.preventDefault();
              void save();
            }}
          >
            <input className={field} aria-label={t("Workspace name")} placeholder={t("Workspace name")} value={name} onChange={(event) => setName(event.target.value)} disabled={busy} />
            <button type="submit" className="h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground disabled:opacity-50" disabled={busy} data-save-workspace="">
              {t(busy ? "Saving…" : "Save current workspace")}
            </button>
          </form>
          {error && (
            <p role="alert" className="mt-2 text-sm text-destructive">
              {t(error)}
            </p>
          )}
          <ul className="mt-4 max-h-72 divide-y divide-border overflow-y-auto" aria-label={t("Saved workspaces")}>
            {saved.length === 0 && <li className="py-3 text-sm text-muted-foreground">{t("No saved workspaces yet.")}</li>}
            {saved.map((entry) => (
              <li key={entry.id} className="flex items-center gap-2 py-2" data-saved-workspace={entry.name}>
                {renaming?.id === entry.id ? (
                  <form
                    className="flex flex-1 gap-2"
                    onSubmit={(event) => {
                      event.preventDefault();
                      rename();
                    }}
                  >
                    <input className={field} aria-label={t("Workspace name")} value={renaming.name} onChange={(event) => setRenaming({ id: entry.id, name: event.target.value })} autoFocus />
                    <button type="submit" className={small}>
                      {t("Rename")}
                    </button>
                  </form>
                ) : (
                  <>
                    <span className="min-w-0 flex-1 truncate text-sm font-medium">{entry.name}</span>
                    <button type="button" className={small} disabled={busy} onClick={() => onRestore(entry.snapshot)} data-open-workspace="">
                      {t("Open")}
                    </button>
                    <button type="button" className={small} disabled={busy} onClick={() => setRenaming({ id: entry.id, name: entry.name })}>
                      {t("Rename")}
                    </button>
                    <button
                      type="button"
                      className={small}
                      disabled={busy}
                      onClick={() => {
                        const outcome = store.remove(entry.id);
                        if (!outcome.ok) setError(outcome.message);
                      }}
                    >
                      {t("Remove")}
                    </button>
                  </>
                )}
              </li>
            ))}
          </ul>
          <div className="mt-6 flex justify-end">
            <Dialog.Close className="h-9 rounded-lg border border-border px-4 text-sm font-medium">{t("Done")}</Dialog.Close>
          </div>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
