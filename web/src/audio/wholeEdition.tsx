// "Download full Bible" for an audio edition: the confirmation with what is left to save, and the
// one download counted in chapters that keeps what it saved when stopped. The Audio Bibles page
// and the publisher audio dialog both offer it.

import { useState } from "react";
import { AlertDialog } from "@base-ui/react/alert-dialog";
import { useDownloads } from "../downloads/DownloadsContext";
import { isCancellation } from "../downloads/downloadController";
import { errorText } from "../native/errors";
import type { AudioEdition } from "../native/contentCatalog";
import { useTranslation } from "../preferences/i18n";
import { useShellStores } from "../shared/ShellStores";
import { useStore } from "../stores/store";
import { editionPlan, editionPlanText } from "./audioLibrary";
import { mediaButton, mediaPrimaryButton } from "./mediaActions";
import { useOpenerFocus } from "../shared/openerFocus";

export function FullBibleDownload({ edition, name, disabled = false, onStart, onFailure }: { edition: Pick<AudioEdition, "id" | "books">; name: string; disabled?: boolean; onStart?: () => void; onFailure: (text: string) => void }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const downloads = useDownloads();
  const media = useStore(stores.media);
  const { active } = useStore(downloads);
  const [confirming, setConfirming] = useState(false);
  const plan = editionPlan(edition, media.items);

  const download = async () => {
    setConfirming(false);
    onStart?.();
    try {
      await downloads.audioEdition(edition.id, name);
    } catch (error) {
      if (!isCancellation(error)) onFailure(errorText(error));
    }
    await stores.media.reload();
  };

  const finalFocus = useOpenerFocus(confirming);
  return (
    <>
      {plan.remaining === 0 ? (
        <span className="flex h-9 items-center px-2 text-sm text-muted-foreground">{t("Full Bible saved")}</span>
      ) : (
        <button type="button" className={mediaButton} disabled={disabled || active !== null} onClick={() => setConfirming(true)}>
          {t("Download full Bible")}
        </button>
      )}
      <AlertDialog.Root open={confirming} onOpenChange={setConfirming}>
        <AlertDialog.Portal>
          <AlertDialog.Backdrop className="fixed inset-0 z-50 bg-black/30" />
          <AlertDialog.Popup finalFocus={finalFocus} className="fixed top-1/2 left-1/2 z-50 w-[min(28rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl">
            <AlertDialog.Title className="font-display text-lg font-semibold">{t("Download full audio Bible?")}</AlertDialog.Title>
            <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">{editionPlanText(name, plan, t)}</AlertDialog.Description>
            <div className="mt-6 flex justify-end gap-2">
              <AlertDialog.Close className={mediaButton}>{t("Cancel")}</AlertDialog.Close>
              <button type="button" className={mediaPrimaryButton} disabled={active !== null} onClick={() => void download()}>
                {plan.remaining < plan.total ? t("Download remaining chapters") : t("Download full Bible")}
              </button>
            </div>
          </AlertDialog.Popup>
        </AlertDialog.Portal>
      </AlertDialog.Root>
    </>
  );
}
