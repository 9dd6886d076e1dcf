// What the Audio and Videos pages share about the saved media library: importing a file with
// its notice or failure, the import button with its hidden file field, and the confirmation that
// removes a saved file (closing the player first when that file is playing).

import { useRef, useState } from "react";
import { AlertDialog } from "@base-ui/react/alert-dialog";
import { deleteMediaFile } from "../native/commands";
import { errorText } from "../native/errors";
import { importMediaFile } from "../native/media";
import type { MediaItem } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { useShellStores } from "../shell/ShellStores";

export const mediaButton = "h-9 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-40";
export const mediaPrimaryButton = "h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground disabled:opacity-40";

/** Importing one file into the media library, with the sentence that tells how it went. */
export function useMediaImport() {
  const { t } = useTranslation();
  const stores = useShellStores();
  const [notice, setNotice] = useState("");
  const [failure, setFailure] = useState("");
  const importFile = async (file: File) => {
    setNotice("");
    setFailure("");
    try {
      await importMediaFile(file);
      setNotice(fill(t("{name} was added for offline playback."), { name: file.name }));
    } catch (error) {
      setFailure(errorText(error));
    }
    await stores.media.reload();
  };
  return { notice, failure, setFailure, importFile };
}

export function ImportMediaButton({ label, accept, onFile }: { label: string; accept: string; onFile: (file: File) => void }) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <button type="button" className={mediaButton} onClick={() => input.current?.click()}>
        {label}
      </button>
      <input
        ref={input}
        type="file"
        hidden
        accept={accept}
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = "";
          if (file) onFile(file);
        }}
      />
    </>
  );
}

/** The confirmation before a saved file is deleted; a refusal stays in the dialog. */
export function RemoveMediaDialog({ item, onClose }: { item: MediaItem | null; onClose: () => void }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const [error, setError] = useState("");
  const remove = async (target: MediaItem) => {
    setError("");
    const playing = stores.playback.getSnapshot().nowPlaying?.id === target.id;
    try {
      if (playing) await stores.playback.flushPlayer();
      await deleteMediaFile(target.id);
      if (playing) stores.playback.close();
      onClose();
      await stores.media.reload();
    } catch (failure) {
      setError(errorText(failure));
    }
  };
  return (
    <AlertDialog.Root
      open={item !== null}
      onOpenChange={(open) => {
        if (open) return;
        setError("");
        onClose();
      }}
    >
      <AlertDialog.Portal>
        <AlertDialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <AlertDialog.Popup className="fixed top-1/2 left-1/2 z-50 w-[min(28rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl">
          <AlertDialog.Title className="font-display text-lg font-semibold">{item ? fill(t("Remove {name}"), { name: item.name }) : ""}</AlertDialog.Title>
          <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">{t("The saved file is deleted from this device.")}</AlertDialog.Description>
          {error && (
            <p role="alert" className="mt-3 text-sm text-destructive">
              {error}
            </p>
          )}
          <div className="mt-6 flex justify-end gap-2">
            <AlertDialog.Close className={mediaButton}>{t("Cancel")}</AlertDialog.Close>
            <button type="button" className={mediaPrimaryButton} onClick={() => item && void remove(item)}>
              {t("Remove")}
            </button>
          </div>
        </AlertDialog.Popup>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
