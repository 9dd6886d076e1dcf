// The passage study pane as a dialog over the reader, opened from a verse's study actions.

import { Dialog } from "@base-ui/react/dialog";
import type { Translation } from "../../native/types";
import { useTranslation } from "../../preferences/i18n";
import { useDownloads } from "../../downloads/DownloadsContext";
import type { StudyVerseActions } from "./StudyVerses";
import { PassageStudyPanel, type PassageStudyTool, type StudyPosition } from "./PassageStudyPanel";

export interface StudyRequest {
  position: StudyPosition;
  bookName: string;
  tool: PassageStudyTool;
}

export function PassageStudyDialog({
  request,
  translations,
  onClose,
  onOpenReference,
  verseActions,
}: {
  request: StudyRequest | null;
  translations: readonly Translation[];
  onClose: () => void;
  onOpenReference?: (reference: string, translationId: number) => Promise<void>;
  verseActions?: StudyVerseActions;
}) {
  const { t } = useTranslation();
  const downloads = useDownloads();
  return (
    <Dialog.Root open={request !== null} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup className="fixed right-0 top-0 z-50 flex h-full w-[min(34rem,100vw)] flex-col gap-3 overflow-y-auto border-l border-border bg-popover p-5 text-popover-foreground shadow-2xl">
          <div className="flex items-center justify-between">
            <Dialog.Title className="font-display text-lg font-semibold">
              {request ? `${request.bookName} ${request.position.chapter}${request.position.verse ? `:${request.position.verse}` : ""}` : ""}
            </Dialog.Title>
            <Dialog.Close className="rounded-md px-2 py-1 text-sm hover:bg-accent">{t("Close study")}</Dialog.Close>
          </div>
          {request && <PassageStudyPanel position={request.position} translations={translations} downloads={downloads} tool={request.tool} onOpenReference={onOpenReference} verseActions={verseActions} />}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
