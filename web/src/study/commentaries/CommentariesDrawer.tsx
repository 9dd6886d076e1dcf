// The commentaries panel beside the reader: opened from a verse's "Commentaries" action, it
// stays open (without covering the text) while the reader is used.

import { Dialog } from "@base-ui/react/dialog";
import { fill, useTranslation } from "../../preferences/i18n";
import type { DownloadController } from "../../downloads/downloadController";
import type { SelectedVerse } from "../../reader/verseActions";
import { CommentariesPanel } from "./CommentariesPanel";

interface Props {
  verse: SelectedVerse | null;
  downloads: DownloadController;
  onClose: () => void;
}

export function CommentariesDrawer({ verse, downloads, onClose }: Props) {
  const { t } = useTranslation();
  return (
    <Dialog.Root open={verse !== null} modal={false} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Popup className="fixed inset-y-0 right-0 z-40 flex w-[min(28rem,100vw)] flex-col gap-3 overflow-y-auto border-l border-border bg-popover p-5 text-popover-foreground shadow-2xl">
          {verse && (
            <>
              <div className="flex items-start justify-between gap-3">
                <div>
                  <Dialog.Title className="font-display text-xl font-semibold tracking-tight">{t("Commentaries")}</Dialog.Title>
                  <Dialog.Description className="mt-1 text-sm text-muted-foreground">
                    {fill(t("{reference} · Study verse"), { reference: `${verse.bookName} ${verse.chapter}:${verse.verse}` })}
                  </Dialog.Description>
                </div>
                <Dialog.Close className="h-8 rounded-lg border border-border px-3 text-sm font-medium hover:bg-accent">{t("Close study")}</Dialog.Close>
              </div>
              <CommentariesPanel
                bookCode={verse.bookCode}
                chapter={verse.chapter}
                verse={verse.verse}
                bible={{ abbreviation: verse.abbreviation, language: verse.language }}
                downloads={downloads}
              />
            </>
          )}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
