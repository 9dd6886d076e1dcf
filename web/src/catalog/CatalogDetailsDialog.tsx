// An edition's details dialog in the catalog: its publisher, licence and source, and its open,
// download and remove actions.

import { Dialog } from "@base-ui/react/dialog";
import { useEffect, useRef, useState } from "react";
import { errorText } from "../native/errors";
import { fill, useTranslation } from "../preferences/i18n";
import type { CatalogRow } from "../native/catalogRows";
import { cover as coverOf } from "./covers";
import { button, openUrl } from "./catalogButtons";
import { BibleCover } from "./BibleCover";
import { useOpenerFocus } from "../shared/openerFocus";

interface DetailsProps {
  row: CatalogRow | null;
  attribution: string;
  blocked: boolean;
  onClose: () => void;
  onOpen: () => void;
  onRemove: (translationId: number) => Promise<void>;
}

/** "Bible information": source, licence and attribution; for an installed row, open and remove. */
export function DetailsDialog({ row, attribution, blocked, onClose, onOpen, onRemove }: DetailsProps) {
  const { t } = useTranslation();
  const [confirming, setConfirming] = useState(false);
  const [removing, setRemoving] = useState(false);
  const [failure, setFailure] = useState("");
  // The button pressed goes away as the question comes or goes: the focus moves to the safe answer,
  // and back to "Remove Bible" when the Bible is kept.
  const keepButton = useRef<HTMLButtonElement>(null);
  const removeButton = useRef<HTMLButtonElement>(null);
  const asked = useRef(false);
  useEffect(() => {
    if (confirming) keepButton.current?.focus();
    else if (asked.current) removeButton.current?.focus();
    asked.current = confirming;
  }, [confirming]);
  const close = () => {
    if (removing) return;
    setConfirming(false);
    setFailure("");
    onClose();
  };
  const remove = async () => {
    if (!row || row.installedId == null) return;
    setRemoving(true);
    setFailure("");
    try {
      await onRemove(row.installedId);
      setRemoving(false);
      setConfirming(false);
      onClose();
    } catch (error) {
      setRemoving(false);
      setFailure(errorText(error));
    }
  };
  const installed = row?.installedId != null;
  const art = row ? coverOf(row.id) : null;
  const finalFocus = useOpenerFocus(row !== null);
  return (
    <Dialog.Root open={row !== null} onOpenChange={(open) => !open && close()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Popup finalFocus={finalFocus} className="fixed left-1/2 top-1/2 z-50 flex max-h-[85vh] w-[min(44rem,92vw)] -translate-x-1/2 -translate-y-1/2 flex-col gap-3 overflow-y-auto rounded-2xl border border-border bg-background p-5 shadow-xl">
          {row && (
            <>
              <Dialog.Title className="text-lg font-semibold">{t("Bible information")}</Dialog.Title>
              <div className="flex flex-col gap-4 sm:flex-row">
                <aside className="flex shrink-0 flex-col gap-1 sm:w-40" aria-label={row.name}>
                  <BibleCover row={row} />
                  <p className="text-xs font-medium uppercase tracking-wide text-muted-foreground">{t(row.planned ? "Planned edition" : "Your Bible library")}</p>
                  <p className="font-medium" lang={row.language} dir={row.direction === "rtl" ? "rtl" : "ltr"}>
                    {row.name}
                  </p>
                  {row.description && <p className="text-sm text-muted-foreground">{row.description}</p>}
                  <p className="text-sm text-muted-foreground">
                    {`${row.languageName || row.language} · ${fill(t("{n} books"), { n: row.bookCount ?? 0 })}`}
                  </p>
                </aside>
                <div className="flex min-w-0 flex-1 flex-col gap-3">
                  <h3 className="text-sm font-semibold">{t("Source & license")}</h3>
                  {row.license && <p className="text-sm">{row.license}</p>}
                  {row.sourceUrl && (
                    <button type="button" className="self-start text-sm text-primary underline" onClick={() => void openUrl(row.sourceUrl!)}>
                      {t("Publisher source")}
                    </button>
                  )}
                  {attribution && (
                    <details className="text-sm">
                      <summary className="cursor-pointer">{t("Full attribution")}</summary>
                      <p className="mt-1 whitespace-pre-wrap text-muted-foreground">{attribution}</p>
                    </details>
                  )}
                  {art && (
                    <details className="text-sm">
                      <summary className="cursor-pointer">{t("Cover artwork")}</summary>
                      <p className="mt-1 text-muted-foreground">{art.credit}</p>
                      <button type="button" className="text-sm text-primary underline" onClick={() => void openUrl(art.sourceUrl!)}>
                        {t("Artwork source")}
                      </button>
                    </details>
                  )}
                  {installed && <p className="text-sm text-muted-foreground">{t("Saved on this device")}</p>}
                  {row.licenseUrl && (
                    <button type="button" className="self-start text-sm text-primary underline" onClick={() => void openUrl(row.licenseUrl!)}>
                      {t("License & permission")}
                    </button>
                  )}
                </div>
              </div>
              {failure && (
                <p role="alert" className="rounded-lg border border-destructive/40 bg-destructive/10 p-2 text-sm text-destructive">
                  {failure}
                </p>
              )}
              {confirming ? (
                <div className="flex flex-col gap-2 rounded-xl border border-border p-3">
                  <p className="font-medium">{t("Remove this Bible?")}</p>
                  <p className="text-sm text-muted-foreground">
                    {t("The Bible text will be removed from this device. Your notes stay available. Passage links and matching highlights return when you reinstall this edition.")}
                  </p>
                  <div className="flex justify-end gap-2">
                    <button ref={keepButton} type="button" className={`${button} border border-border`} disabled={removing} onClick={() => setConfirming(false)}>
                      {t("Keep Bible")}
                    </button>
                    <button type="button" className={`${button} bg-destructive text-destructive-foreground`} disabled={removing || blocked} onClick={() => void remove()}>
                      {removing ? t("Removing…") : t("Remove Bible")}
                    </button>
                  </div>
                </div>
              ) : (
                <div className="flex justify-end gap-2">
                  {installed && (
                    <>
                      <button ref={removeButton} type="button" className={`${button} border border-border`} disabled={blocked} onClick={() => setConfirming(true)}>
                        {t("Remove Bible")}
                      </button>
                      <button
                        type="button"
                        className={`${button} bg-primary text-primary-foreground`}
                        onClick={() => {
                          onOpen();
                          close();
                        }}
                      >
                        {t("Open Bible")}
                      </button>
                    </>
                  )}
                  <Dialog.Close className={`${button} border border-border`}>{t("Close")}</Dialog.Close>
                </div>
              )}
            </>
          )}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
