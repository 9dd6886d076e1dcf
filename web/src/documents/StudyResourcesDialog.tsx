// The study resources panel in a large dialog of its own, opened from the sidebar.

import { Dialog } from "@base-ui/react/dialog";
import { useTranslation } from "../preferences/i18n";
import type { PdfQuotation } from "./PdfViewer";
import { ResourcesPanel, type ResourceLocation } from "./ResourcesPanel";
import { useOpenerFocus } from "../shared/openerFocus";

interface Props {
  open: boolean;
  onClose: () => void;
  onQuote?: (quotation: PdfQuotation) => void;
  location?: ResourceLocation | null;
}

export function StudyResourcesDialog({ open, onClose, onQuote, location }: Props) {
  const { t } = useTranslation();
  const finalFocus = useOpenerFocus(open);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup finalFocus={finalFocus} className="fixed inset-4 z-50 flex flex-col overflow-hidden rounded-2xl border border-border bg-popover text-popover-foreground shadow-2xl">
          <div className="flex items-start justify-between border-b border-border px-5 py-3">
            <div>
              <Dialog.Title className="font-display text-xl font-semibold tracking-tight">{t("Study resources")}</Dialog.Title>
              <Dialog.Description className="text-sm text-muted-foreground">{t("Your offline documents")}</Dialog.Description>
            </div>
            <Dialog.Close className="h-8 rounded-lg border border-border px-3 text-sm">{t("Done")}</Dialog.Close>
          </div>
          <ResourcesPanel onQuote={onQuote} location={location} />
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
