// One edition in the catalog's list: its cover, names and state, and its open, download and
// details buttons.

import { CardDownloadProgress } from "../downloads/DownloadProgressView";
import { megabytes, type DownloadController } from "../downloads/downloadController";
import type { PublisherEdition } from "../audio/publisherAudio";
import { fill, useTranslation } from "../preferences/i18n";
import { useStore } from "../stores/store";
import { canDownload, rowState, type CatalogRow } from "../native/catalogRows";
import { button, openUrl } from "./catalogButtons";
import { BibleCover, coverColoursOf } from "./BibleCover";

interface CardProps {
  row: CatalogRow;
  native: boolean;
  busy: boolean;
  /** Whether the catalog page is the one shown: only then does the card show the progress in place of the toast. */
  shown: boolean;
  downloads: DownloadController;
  onOpen: () => void;
  onDownload: () => void;
  onDetails: () => void;
  audioEdition: PublisherEdition | null;
  onBrowseAudio: (edition: PublisherEdition) => void;
}

function downloadLabel(row: CatalogRow, native: boolean): string {
  if (native) return row.bundled ? "Add to library" : "Download";
  return row.downloadUrl?.endsWith(".zip") ? "Download ZIP" : "Read at publisher";
}

export function CatalogCard({ row, native, busy, shown, downloads, onOpen, onDownload, onDetails, audioEdition, onBrowseAudio }: CardProps) {
  const { t } = useTranslation();
  const [cover, tint] = coverColoursOf(row.id);
  const state = rowState(row, native);
  const { active } = useStore(downloads);
  const downloading = active?.targetId === row.id;
  const languageName = row.languageName || row.language;
  const stateText = {
    installed: t("Saved offline"),
    bundled: t("Included with app"),
    size: `${megabytes(row.downloadBytes ?? 0)} MB`,
    planned: t("Coming later"),
    publisher: t("Publisher edition"),
  }[state];
  return (
    <li
      className="flex gap-4 rounded-2xl border border-border bg-card p-4"
      data-catalog-id={row.id}
      data-installed={row.installedId != null ? "true" : "false"}
      style={{ "--catalog-cover": cover, "--catalog-tint": tint } as React.CSSProperties}
    >
      <BibleCover row={row} />
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex flex-wrap items-start justify-between gap-x-2 gap-y-1">
          <h3 className="font-semibold leading-snug" lang={row.language} dir={row.direction === "rtl" ? "rtl" : "ltr"}>
            {row.name}
          </h3>
          <button
            type="button"
            className="shrink-0 rounded-md px-1.5 py-0.5 text-xs text-muted-foreground hover:bg-accent"
            title={`${row.name} · ${t("Source & attribution")}`}
            onClick={onDetails}
            data-catalog-details=""
          >
            {t("Source & attribution")}
          </button>
        </div>
        {row.englishName && row.englishName !== row.name && <p className="text-sm text-muted-foreground">{row.englishName}</p>}
        {row.description && <p className="line-clamp-2 text-sm text-muted-foreground">{row.description}</p>}
        <div className="flex flex-wrap gap-1 text-xs">
          {row.bundled && native && <span className="rounded-full bg-muted px-2 py-0.5">{t("Included offline")}</span>}
          <span className="rounded-full bg-muted px-2 py-0.5">{languageName}</span>
          <span className="rounded-full bg-muted px-2 py-0.5">
            {row.bookCount ? fill(t("{n} books"), { n: row.bookCount }) : t("Coverage to confirm")}
          </span>
        </div>
        {downloading ? (
          <div className="mt-auto pt-2">
            <CardDownloadProgress controller={downloads} targetId={row.id} inline={shown} />
          </div>
        ) : (
        <div className="mt-auto flex flex-wrap items-center justify-between gap-2 pt-2">
          <span className="min-w-0 text-sm font-medium" data-state={state}>
            {stateText}
          </span>
          {audioEdition && (
            <button type="button" className={`${button} ml-auto shrink-0 border border-border`} onClick={() => onBrowseAudio(audioEdition)}>
              {t("Browse audio")}
            </button>
          )}
          {row.installedId != null ? (
            <button type="button" className={`${button} shrink-0 bg-primary text-primary-foreground`} disabled={busy} onClick={onOpen}>
              {t("Open Bible")}
            </button>
          ) : canDownload(row, native) ? (
            <button type="button" className={`${button} shrink-0 bg-primary text-primary-foreground`} disabled={busy} onClick={onDownload}>
              {t(downloadLabel(row, native))}
            </button>
          ) : (
            row.sourceUrl && (
              <button type="button" className={`${button} border border-border`} disabled={busy} onClick={() => void openUrl(row.sourceUrl!)}>
                {t("View publisher")}
              </button>
            )
          )}
        </div>
        )}
      </div>
    </li>
  );
}
