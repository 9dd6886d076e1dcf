// The "Storage" drawer: how much room the library database and the saved recordings take, and
// the removal of installed Bibles, saved recordings and study resources, each after a
// confirmation. A Bible goes through the shell's removal, a recording through the shared media
// removal (its playback saved and stopped first).

import { useCallback, useEffect, useRef, useState } from "react";
import { AlertDialog } from "@base-ui/react/alert-dialog";
import { Dialog } from "@base-ui/react/dialog";
import { deleteStudyResource, getStorageUsage, getStudyResources } from "../native/commands";
import { errorText } from "../native/errors";
import { fill, useTranslation } from "../preferences/i18n";
import { buttonClass, primaryClass } from "../shared/backupControls";
import { removeSavedMedia } from "../shared/removeMedia";
import { useShellStores } from "../shared/ShellStores";
import { useStore } from "../stores/store";
import { useOpenerFocus } from "../shared/openerFocus";

type Usage = Awaited<ReturnType<typeof getStorageUsage>>;
interface ResourceEntry {
  id: number;
  name: string;
}
interface PendingRemoval {
  kind: "bible" | "media" | "resource";
  id: number | string;
  name: string;
}

/** Bytes as megabytes (1024²) with one decimal. */
export const megabytes = (bytes: number) => `${(bytes / (1024 * 1024)).toFixed(1)} MB`;

interface Props {
  open: boolean;
  onClose: () => void;
  /** The shell refuses removals while a download or a highlight save runs. */
  blocked: boolean;
  removeBible: (translationId: number) => Promise<void>;
}

export function StorageDrawer({ open, onClose, blocked, removeBible }: Props) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const { library } = useStore(stores.library);
  const { items: media } = useStore(stores.media);
  const [usage, setUsage] = useState<Usage | null>(null);
  const [resources, setResources] = useState<ResourceEntry[]>([]);
  const [loadError, setLoadError] = useState("");
  const [error, setError] = useState("");
  const [pending, setPending] = useState<PendingRemoval | null>(null);
  const busy = useRef(false);
  const [working, setWorking] = useState(false);

  const load = useCallback(async () => {
    setLoadError("");
    try {
      const [nextUsage, nextResources] = await Promise.all([getStorageUsage(), getStudyResources<ResourceEntry[]>()]);
      setUsage(nextUsage);
      setResources(nextResources);
    } catch (failure) {
      setLoadError(errorText(failure));
    }
  }, []);

  useEffect(() => {
    if (!open) return;
    setError("");
    void load();
  }, [open, load]);

  async function remove(target: PendingRemoval) {
    if (busy.current) return;
    busy.current = true;
    setWorking(true);
    setError("");
    try {
      if (target.kind === "bible") await removeBible(target.id as number);
      else if (target.kind === "media") await removeSavedMedia(stores, target.id as string);
      else await deleteStudyResource(target.id as number);
      setPending(null);
      await Promise.all([stores.library.reload().catch(() => {}), stores.media.reload()]);
      await load();
    } catch (failure) {
      setPending(null);
      setError(errorText(failure));
    } finally {
      busy.current = false;
      setWorking(false);
    }
  }

  const removeButton = (entry: PendingRemoval) => (
    <button
      type="button"
      className={`${buttonClass} shrink-0`}
      aria-label={fill(t("Remove: {name}"), { name: entry.name })}
      disabled={working || blocked}
      onClick={() => setPending(entry)}
    >
      {t("Remove")}
    </button>
  );
  const row = "flex items-center justify-between gap-3 rounded-lg border border-border px-3 py-2";

  const finalFocus = useOpenerFocus(open);
  const removalFocus = useOpenerFocus(pending !== null);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && !busy.current && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup finalFocus={finalFocus}
          data-storage-drawer
          className="fixed inset-y-0 right-0 z-50 flex w-[min(26rem,100vw)] flex-col gap-4 overflow-y-auto border-l border-border bg-popover p-5 text-sm text-popover-foreground shadow-2xl"
        >
          <Dialog.Title className="font-display text-xl font-semibold tracking-tight">{t("Storage")}</Dialog.Title>
          {loadError ? (
            <div role="alert" className="flex flex-col items-start gap-2">
              <p>{loadError}</p>
              <button type="button" className={buttonClass} onClick={() => void load()}>
                {t("Retry")}
              </button>
            </div>
          ) : (
            usage && (
              <div className="flex flex-col gap-1" data-storage-usage>
                <p>{fill(t("Bible and study database: {size}"), { size: megabytes(usage.databaseBytes) })}</p>
                <p>{fill(t("Audio and video: {size}"), { size: megabytes(usage.mediaBytes) })}</p>
                {usage.device && <p>{fill(t("Free on device: {size}"), { size: megabytes(usage.device.availableBytes) })}</p>}
                <p className="text-muted-foreground">{t("Database space may be reused after removal. Personal notes and backups are kept.")}</p>
              </div>
            )
          )}
          {error && (
            <p role="alert" className="rounded-lg border border-border bg-muted px-3 py-2">
              {error}
            </p>
          )}
          <section className="flex flex-col gap-2">
            <h3 className="font-medium">{t("Installed Bibles")}</h3>
            {library.translations.map((bible) => (
              <div key={bible.id} className={row}>
                <div className="min-w-0">
                  <p className="truncate">{bible.name}</p>
                  <p className="text-muted-foreground">{bible.abbreviation}</p>
                </div>
                {removeButton({ kind: "bible", id: bible.id, name: bible.name })}
              </div>
            ))}
          </section>
          <section className="flex flex-col gap-2">
            <h3 className="font-medium">{t("Audio and video")}</h3>
            {media.length === 0 && <p className="text-muted-foreground">{t("No saved recordings")}</p>}
            {media.map((item) => (
              <div key={item.id} className={row}>
                <div className="min-w-0">
                  <p className="truncate">{item.name}</p>
                  <p className="text-muted-foreground">{megabytes(item.bytes)}</p>
                </div>
                {removeButton({ kind: "media", id: item.id, name: item.name })}
              </div>
            ))}
          </section>
          <section className="flex flex-col gap-2">
            <h3 className="font-medium">{t("Study resources")}</h3>
            {resources.map((resource) => (
              <div key={resource.id} className={row}>
                <p className="min-w-0 truncate">{resource.name}</p>
                {removeButton({ kind: "resource", id: resource.id, name: resource.name })}
              </div>
            ))}
          </section>
          <div className="mt-auto flex justify-end">
            <Dialog.Close className={primaryClass} disabled={working}>
              {t("Done")}
            </Dialog.Close>
          </div>
          <AlertDialog.Root open={pending !== null} onOpenChange={(next) => !next && !busy.current && setPending(null)}>
            <AlertDialog.Portal>
              <AlertDialog.Backdrop className="fixed inset-0 z-[60] bg-black/30" />
              <AlertDialog.Popup finalFocus={removalFocus} className="fixed top-1/2 left-1/2 z-[60] w-[min(28rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl">
                <AlertDialog.Title className="font-display text-lg font-semibold">{t("Remove downloaded content?")}</AlertDialog.Title>
                <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">
                  {pending ? fill(t("{name}. Your notes stay available. Reinstall the matching Bible to reconnect passage links and highlights."), { name: pending.name }) : ""}
                </AlertDialog.Description>
                <div className="mt-6 flex justify-end gap-2">
                  <AlertDialog.Close className={buttonClass} disabled={working}>
                    {t("Cancel")}
                  </AlertDialog.Close>
                  <button type="button" className={primaryClass} disabled={working} onClick={() => pending && void remove(pending)}>
                    {working ? t("Removing…") : t("Remove")}
                  </button>
                </div>
              </AlertDialog.Popup>
            </AlertDialog.Portal>
          </AlertDialog.Root>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
