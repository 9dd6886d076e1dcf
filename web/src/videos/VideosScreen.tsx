// The "Bible videos" page: the videos saved on this device (imported MP4 or WebM files), played
// by the one media player, which shows its video on this page only; and importing and removing
// them.

import { useState } from "react";
import Film from "lucide-react/icons/film";
import RotateCw from "lucide-react/icons/rotate-cw";
import Trash2 from "lucide-react/icons/trash";
import { ImportMediaButton, RemoveMediaDialog, useMediaImport } from "../audio/mediaActions";
import { isNative } from "../native/bridge";
import type { MediaItem } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { pageFrame, SavedHeader } from "../shared/SavedPage";
import { useShellStores } from "../shared/ShellStores";
import { useStore } from "../stores/store";

export function VideosScreen() {
  const { t } = useTranslation();
  const stores = useShellStores();
  const media = useStore(stores.media);
  const { notice, failure, importFile } = useMediaImport();
  const [removing, setRemoving] = useState<MediaItem | null>(null);
  const videos = media.items.filter((item) => item.kind === "video");

  return (
    <section className={pageFrame} aria-labelledby="videos-title" data-videos-page="">
      <p className="text-xs font-medium tracking-wide text-muted-foreground uppercase">{t("Watch and explore")}</p>
      <SavedHeader
        icon={Film}
        title={t("Bible videos")}
        description={t("Import videos to watch them offline.")}
        actions={
          isNative() && (
            <ImportMediaButton label={t("Import video")} accept=".mp4,.webm" onFile={(file) => void importFile(file)} />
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
      <RemoveMediaDialog item={removing} onClose={() => setRemoving(null)} />
    </section>
  );
}
