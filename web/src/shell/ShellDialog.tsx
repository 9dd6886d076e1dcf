// A dialog of the shell, for the screens it opens over the page (app updates).

import type { ReactNode } from "react";
import { Dialog } from "@base-ui/react/dialog";
import { useTranslation } from "../preferences/i18n";
import { useOpenerFocus } from "../shared/openerFocus";

/** A dialog of the shell; without children its screen is not part of this version yet. */
export function ShellDialog({
  open,
  onClose,
  title,
  description,
  small = false,
  children,
}: {
  open: boolean;
  onClose: () => void;
  title: string;
  description?: string;
  small?: boolean;
  children?: ReactNode;
}) {
  const { t } = useTranslation();
  const finalFocus = useOpenerFocus(open);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup finalFocus={finalFocus}
          className={`fixed top-1/2 left-1/2 z-50 ${small ? "w-[min(24rem,calc(100vw-2rem))]" : "w-[min(32rem,calc(100vw-2rem))]"} -translate-x-1/2 -translate-y-1/2 rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl`}
        >
          <Dialog.Title className="font-display text-xl font-semibold tracking-tight">{t(title)}</Dialog.Title>
          {description && <Dialog.Description className="mt-1 text-sm text-muted-foreground">{t(description)}</Dialog.Description>}
          {children ? (
            <div className="mt-4">{children}</div>
          ) : (
            <p className="mt-4 text-sm text-muted-foreground">{t("This page is not available in this version of Eluvora yet.")}</p>
          )}
          <div className="mt-6 flex justify-end">
            <Dialog.Close className="h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground">{t("Done")}</Dialog.Close>
          </div>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
