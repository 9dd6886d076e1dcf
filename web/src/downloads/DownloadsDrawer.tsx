// The Downloads drawer: the running download with its progress and cancel, or "No downloads
// in progress" with the last error; on the phone build the retry offer for a download that
// never reported its end; and a way to the catalog.

import { Dialog } from "@base-ui/react/dialog";
import { useStore } from "../stores/store";
import { useTranslation } from "../preferences/i18n";
import type { DownloadController } from "./downloadController";
import { DownloadProgressView } from "./DownloadProgressView";
import { useOpenerFocus } from "../shared/openerFocus";

interface Props {
  controller: DownloadController;
  open: boolean;
  onClose: () => void;
  onBrowseBibles: () => void;
  /** After a retried download: reload the library and the media list. */
  onRetried?: () => void;
}

export function DownloadsDrawer({ controller, open, onClose, onBrowseBibles, onRetried }: Props) {
  const { t } = useTranslation();
  const { active, retryTask } = useStore(controller);
  const finalFocus = useOpenerFocus(open);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup finalFocus={finalFocus} className="fixed inset-y-0 right-0 z-50 flex w-[min(26rem,100vw)] flex-col gap-4 border-l border-border bg-popover p-5 text-popover-foreground shadow-2xl">
          <div>
            <Dialog.Title className="font-display text-xl font-semibold tracking-tight">{t("Downloads")}</Dialog.Title>
            <Dialog.Description className="mt-1 text-sm text-muted-foreground">{t("Save once, read and listen offline")}</Dialog.Description>
          </div>
          {active ? (
            <DownloadProgressView controller={controller} showErrors />
          ) : (
            <div className="flex flex-col gap-3">
              <p className="text-sm text-muted-foreground">{t("No downloads in progress")}</p>
              <DownloadProgressView controller={controller} targetId="" showErrors />
            </div>
          )}
          {!active && retryTask && (
            <div className="flex flex-col gap-2 rounded-xl border border-border p-3 text-sm">
              <p className="font-medium">{retryTask.label}</p>
              <p className="text-muted-foreground">
                {t("This download did not report completion. Retry starts from the beginning; installed content is kept.")}
              </p>
              <div className="flex gap-2">
                <button
                  type="button"
                  className="h-8 rounded-lg bg-primary px-3 font-medium text-primary-foreground"
                  onClick={() => void controller.retry().then(() => onRetried?.(), () => {})}
                >
                  {t("Retry download")}
                </button>
                <button type="button" className="h-8 rounded-lg border border-border px-3" onClick={() => controller.dismissRecovery()}>
                  {t("Dismiss")}
                </button>
              </div>
            </div>
          )}
          <div className="mt-auto flex gap-2">
            <button
              type="button"
              className="h-9 flex-1 rounded-lg border border-border text-sm font-medium hover:bg-accent"
              onClick={() => {
                onClose();
                onBrowseBibles();
              }}
            >
              {t("Browse Bibles")}
            </button>
            <Dialog.Close className="h-9 flex-1 rounded-lg bg-primary text-sm font-medium text-primary-foreground">{t("Done")}</Dialog.Close>
          </div>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
