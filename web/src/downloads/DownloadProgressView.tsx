// The progress views of the running download. The default view (the drawer's): the label,
// the status line, a "Cancel" button and a bar while bytes arrive; the compact view and the
// catalog cards' view below it. A view names a target id, or follows whatever runs; when its
// target is not the active one it shows nothing, or (default view) the controller's last error.

import { useEffect } from "react";
import BookOpen from "lucide-react/icons/book-open";
import GraduationCap from "lucide-react/icons/graduation-cap";
import Headphones from "lucide-react/icons/headphones";
import { useStore } from "../stores/store";
import { fill, useTranslation } from "../preferences/i18n";
import { amountText, isDeterminate, megabytes, percentOf, statusText, type DownloadController } from "./downloadController";

interface Props {
  controller: DownloadController;
  targetId?: string;
  showErrors?: boolean;
}

export function DownloadProgressView({ controller, targetId, showErrors = false }: Props) {
  const { t, language } = useTranslation();
  const { active, error } = useStore(controller);
  const task = active && (targetId === undefined || active.targetId === targetId) ? active : null;
  if (!task) {
    if (!showErrors || !error) return null;
    return (
      <div role="alert" className="flex items-start justify-between gap-3 rounded-xl border border-destructive/40 bg-destructive/10 p-3 text-sm">
        <span>{error}</span>
        <button type="button" className="shrink-0 rounded-md px-2 py-1 text-xs font-medium hover:bg-accent" onClick={() => controller.clearError()}>
          {t("Dismiss download error")}
        </button>
      </div>
    );
  }
  const downloading = task.progress.phase === "downloading" && !task.cancelling;
  const status = downloading ? amountText(task, language) : t(statusText(task));
  const percent = percentOf(task.progress);
  const determinate = isDeterminate(task) && percent !== null;
  const cancellable = !task.cancelling && task.progress.phase !== "installing";
  return (
    <section aria-label={t("Download progress")} className="flex flex-col gap-2 rounded-xl border border-border bg-card p-3">
      <div className="flex items-center justify-between gap-3">
        <div className="min-w-0">
          <p className="truncate text-sm font-medium">{task.label}</p>
          <p className="text-xs text-muted-foreground" data-testid="download-status">
            {downloading ? `${t(statusText(task))} ${status}` : status}
          </p>
        </div>
        <button
          type="button"
          className="h-8 shrink-0 rounded-lg border border-border px-3 text-sm font-medium hover:bg-accent disabled:opacity-50"
          disabled={!cancellable}
          onClick={() => void controller.cancel(task.id).catch(() => {})}
        >
          {t("Cancel")}
        </button>
      </div>
      {task.progress.phase === "downloading" && (
        <div
          role="progressbar"
          aria-label={task.label}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={determinate ? percent : undefined}
          className="h-1.5 overflow-hidden rounded-full bg-muted"
        >
          <div
            className={determinate ? "h-full bg-primary transition-[width]" : "h-full w-1/3 animate-pulse bg-primary"}
            style={determinate ? { width: `${percent}%` } : undefined}
          />
        </div>
      )}
    </section>
  );
}

/** Registers the view as showing its target inline, so the toast steps aside meanwhile. */
function useInline(controller: DownloadController, targetId: string | undefined) {
  useEffect(() => (targetId === undefined ? undefined : controller.inlineProgress(targetId)), [controller, targetId]);
}

const kindIcons = { bible: BookOpen, study: GraduationCap, audio: Headphones } as const;

/** The compact view: label, status, a kind icon, "Cancel download", the bar, the amount and the percent. */
export function CompactDownloadProgress({ controller, targetId }: { controller: DownloadController; targetId?: string }) {
  const { t } = useTranslation();
  const { active } = useStore(controller);
  useInline(controller, targetId);
  const task = active && (targetId === undefined || active.targetId === targetId) ? active : null;
  if (!task) return null;
  const Icon = kindIcons[task.kind];
  const percent = percentOf(task.progress);
  const determinate = isDeterminate(task) && percent !== null;
  const { received, total } = task.progress;
  const amount =
    task.unit === "chapters"
      ? `${received}${total !== null ? ` / ${total}` : ""}`
      : total !== null && total > 0
        ? `${megabytes(received)} / ${megabytes(total)} MB`
        : `${megabytes(received)} MB`;
  return (
    <div className="flex items-center gap-3 rounded-xl border border-border bg-card p-2 text-xs">
      <Icon className="h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
      <div className="min-w-0 flex-1">
        <p className="truncate font-medium">{task.label}</p>
        <p className="text-muted-foreground">{t(statusText(task))}</p>
        <div role="progressbar" aria-label={task.label} aria-valuenow={determinate ? percent : undefined} className="mt-1 h-1 overflow-hidden rounded-full bg-muted">
          <div className={determinate ? "h-full bg-primary" : "h-full w-1/3 animate-pulse bg-primary"} style={determinate ? { width: `${percent}%` } : undefined} />
        </div>
        <p className="mt-1 flex justify-between text-muted-foreground">
          <span>{amount}</span>
          {determinate && <span>{percent}%</span>}
        </p>
      </div>
      <button
        type="button"
        className="shrink-0 rounded-md px-2 py-1 font-medium hover:bg-accent disabled:opacity-50"
        disabled={task.cancelling || task.progress.phase === "installing"}
        onClick={() => void controller.cancel(task.id).catch(() => {})}
      >
        {t("Cancel download")}
      </button>
    </div>
  );
}

/** The card view of catalog cards: a phase word, the bar and one status line. `inline` is off
 *  while the card's page is hidden, so that the toast shows the progress meanwhile. */
export function CardDownloadProgress({
  controller,
  targetId,
  showLabel = false,
  inline = true,
}: {
  controller: DownloadController;
  targetId: string;
  showLabel?: boolean;
  inline?: boolean;
}) {
  const { t } = useTranslation();
  const { active } = useStore(controller);
  useInline(controller, inline ? targetId : undefined);
  if (!active || active.targetId !== targetId) return null;
  const task = active;
  const { phase, received, total } = task.progress;
  const word = task.cancelling ? "Cancelling…" : phase === "validating" ? "Checking content" : phase === "installing" ? "Saving…" : "In progress";
  const percent = percentOf(task.progress);
  const determinate = isDeterminate(task) && percent !== null;
  let line: string;
  if (task.cancelling || phase !== "downloading") line = t(statusText(task));
  else if (received === 0) line = t("Starting download…");
  else if (percent !== null && total !== null) line = `${fill(t("{percent}% downloaded"), { percent })} · ${megabytes(received)} / ${megabytes(total)} MB`;
  else line = fill(t("{received} MB downloaded"), { received: megabytes(received) });
  return (
    <div className="flex flex-col gap-1 text-xs">
      <p className="font-medium">
        {t("Download")} · {t(word)}
      </p>
      {showLabel && <p className="truncate text-muted-foreground">{task.label}</p>}
      <div role="progressbar" aria-label={task.label} aria-valuenow={determinate ? percent : undefined} className="h-1.5 overflow-hidden rounded-full bg-muted">
        <div className={determinate ? "h-full bg-primary" : "h-full w-1/3 animate-pulse bg-primary"} style={determinate ? { width: `${percent}%` } : undefined} />
      </div>
      <p className="text-muted-foreground">{line}</p>
    </div>
  );
}
