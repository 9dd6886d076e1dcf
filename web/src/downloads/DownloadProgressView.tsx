// The default progress view of the running download: its label, the status line, a "Cancel"
// button and a bar while bytes arrive. A view names a target id, or follows whatever runs;
// when its target is not the active one it shows nothing, or the controller's last error.

import { useStore } from "../stores/store";
import { useTranslation } from "../preferences/i18n";
import { amountText, isDeterminate, percentOf, statusText, type DownloadController } from "./downloadController";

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
