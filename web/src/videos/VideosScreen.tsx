// The "Bible videos" page: the videos saved on this device (imported MP4 or WebM files), played
// by the one media player, which shows its video on this page only; and importing and removing
// them.

import { useRef, useState } from "react";
import { AlertDialog } from "@base-ui/react/alert-dialog";
import { Film, RotateCw, Trash2 } from "lucide-react";
import { deleteMediaFile } from "../native/commands";
import { isNative } from "../native/bridge";
import { errorText } from "../native/errors";
import { importMediaFile } from "../native/media";
import type { MediaItem } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { pageFrame, SavedHeader } from "../saved/SavedPage";
import { useShellStores } from "../shell/ShellStores";
import { useStore } from "../stores/store";

const button = "h-9 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-40";
const primary = "h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground disabled:opacity-40";

export function VideosScreen() {
  const { t } = useTranslation();
  const stores = useShellStores();
  const media = useStore(stores.media);
  const importer = useRef<HTMLInputElement>(null);
  const [notice, setNotice] = useState("");
  const [failure, setFailure] = useState("");
  const [removing, setRemoving] = useState<MediaItem | null>(null);
  const videos = media.items.filter((item) => item.kind === "video");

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

  const remove = async (item: MediaItem) => {
    const playing = stores.playback.getSnapshot().nowPlaying?.id === item.id;
    try {
      if (playing) await stores.playback.flushPlayer();
      await deleteMediaFile(item.id);
      if (playing) stores.playback.close();
      setRemoving(null);
    } catch (error) {
      setRemoving(null);
      setFailure(errorText(error));
    }
    await stores.media.reload();
  };

  return (
    <section className={pageFrame} aria-labelledby="videos-title" data-videos-page="">
      <p className="text-xs font-medium tracking-wide text-muted-foreground uppercase">{t("Watch and explore")}</p>
      <SavedHeader
        icon={Film}
        title={t("Bible videos")}
        description={t("Watch book overviews and passage lessons online, or import videos to watch offline.")}
        actions={
          isNative() && (
            <>
              <button type="button" className={button} onClick={() => importer.current?.click()}>
                {t("Import video")}
              </button>
              <input
                ref={importer}
                type="file"
                hidden
                accept=".mp4,.webm"
                onChange={(event) => {
                  const file = event.target.files?.[0];
                  event.target.value = "";
                  if (file) void importFile(file);
                }}
              />
            </>
          )
        }
      />
      {notice && <p role="status" className="text-sm">{notice}</p>}
      {failure && <p role="alert" className="text-sm text-destructive">{failure}</p>}
      {!isNative() ? (
        <p className="text-sm text-muted-foreground">
          {t("Open the desktop app for audio playback, downloads, and a persistent local media library. Official video streams are available here.")}
        </p>
      ) : (
        <section aria-labelledby="offline-videos" className="flex flex-col gap-2">
          <div className="flex items-center gap-2">
            <h3 id="offline-videos" className="flex-1 font-display text-lg font-semibold">
              {t("Your offline videos")}
            </h3>
            <button type="button" className="flex h-8 items-center gap-1 rounded-lg px-2 text-sm hover:bg-accent" disabled={media.loading} onClick={() => void stores.media.reload()}>
              <RotateCw className="h-3.5 w-3.5" aria-hidden />
              {t("Refresh library")}
            </button>
          </div>
          {videos.length === 0 ? (
            <p className="text-sm text-muted-foreground">{t("Import an MP4 or WebM file under 100 MB to watch it offline.")}</p>
          ) : (
            <ul className="flex flex-col divide-y divide-border rounded-xl border border-border">
              {videos.map((item) => (
                <li key={item.id} className="flex items-center gap-2 px-3 py-2" data-offline-video={item.id}>
                  <button type="button" className="min-w-0 flex-1 text-left disabled:opacity-50" disabled={!item.available} onClick={() => void stores.playback.playItem(item.id)}>
                    <span className="block truncate text-sm font-medium">{item.name}</span>
                    <span className="block text-xs text-muted-foreground">
                      {item.available ? fill(t("{size} MB · Saved on this device"), { size: (item.bytes / 1_000_000).toFixed(1) }) : t("File unavailable. Import or download it again.")}
                    </span>
                  </button>
                  <button type="button" className="grid h-8 w-8 place-items-center rounded-lg hover:bg-accent" aria-label={fill(t("Remove {name}"), { name: item.name })} title={fill(t("Remove {name}"), { name: item.name })} onClick={() => setRemoving(item)}>
                    <Trash2 className="h-4 w-4" aria-hidden />
                  </button>
                </li>
              ))}
            </ul>
          )}
        </section>
      )}
      <AlertDialog.Root open={removing !== null} onOpenChange={(open) => !open && setRemoving(null)}>
        <AlertDialog.Portal>
          <AlertDialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
          <AlertDialog.Popup className="fixed top-1/2 left-1/2 z-50 w-[min(28rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl">
            <AlertDialog.Title className="font-display text-lg font-semibold">{removing ? fill(t("Remove {name}"), { name: removing.name }) : ""}</AlertDialog.Title>
            <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">{t("The saved file is deleted from this device.")}</AlertDialog.Description>
            <div className="mt-6 flex justify-end gap-2">
              <AlertDialog.Close className={button}>{t("Cancel")}</AlertDialog.Close>
              <button type="button" className={primary} onClick={() => removing && void remove(removing)}>
                {t("Remove")}
              </button>
            </div>
          </AlertDialog.Popup>
        </AlertDialog.Portal>
      </AlertDialog.Root>
    </section>
  );
}
