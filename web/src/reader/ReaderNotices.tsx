// The reader's notices: the library opening, no Bible to read yet (with the header's "Browse
// Bibles" and "Import a Bible"), and the alert with its retry that a failed read shows.

import type { ReactNode } from "react";
import { createPortal } from "react-dom";
import BookOpen from "lucide-react/icons/book-open";
import Loader2 from "lucide-react/icons/loader-circle";
import RotateCw from "lucide-react/icons/rotate-cw";
import { isNative } from "../native/bridge";
import type { Translation } from "../native/types";
import { HeaderSelectors } from "../pickers/HeaderSelectors";
import type { ChapterVerses } from "../pickers/useTypedPassage";
import { useTranslation } from "../preferences/i18n";

export function LibraryOpening() {
  const { t } = useTranslation();
  return (
    <div className="grid flex-1 place-items-center p-8 text-sm text-muted-foreground">
      <span className="flex items-center gap-2">
        <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
        {t("Opening your library…")}
      </span>
    </div>
  );
}

/** No Bible to read: the header (of the main page, when shown) keeps its "Browse Bibles" alone. */
export function NoBibleYet({ translations, headerSlot, onOpenCatalog, chapterVerses, libraryError, onRetry, onImportBible }: {
  translations: readonly Translation[];
  headerSlot: HTMLElement | null | undefined;
  onOpenCatalog?: () => void;
  chapterVerses: ChapterVerses;
  libraryError: string;
  onRetry: () => void;
  onImportBible?: () => void;
}) {
  const { t } = useTranslation();
  return (
    <section className="grid flex-1 place-items-center p-8">
      {/* With nothing to read, the header's pickers give way to "Browse Bibles" alone. */}
      {headerSlot && onOpenCatalog &&
        createPortal(<HeaderSelectors translations={translations} position={null} loading={false} onPassage={() => {}} onCatalog={onOpenCatalog} chapterVerses={chapterVerses} />, headerSlot)}
      <div className="flex max-w-md flex-col items-center gap-3 text-center">
        <span className="grid h-14 w-14 place-items-center rounded-2xl bg-muted text-muted-foreground">
          <BookOpen className="h-6 w-6" aria-hidden />
        </span>
        <h2 className="font-display text-xl font-semibold tracking-tight">{t("Your Bible, close at hand")}</h2>
        <p className="text-sm text-muted-foreground">
          {isNative()
            ? t("Add a translation to start reading. Your scripture and reading position stay on this device, ready whenever you need them.")
            : t("Open the desktop app to add a translation and read your Bible offline.")}
        </p>
        {libraryError && (
          <Alert onRetry={onRetry} retry={t("Retry")}>
            {libraryError}
          </Alert>
        )}
        {isNative() && onImportBible && (
          <button type="button" className="h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground" onClick={onImportBible}>
            {t("Import a Bible")}
          </button>
        )}
      </div>
    </section>
  );
}

export function Alert({ children, onRetry, retry }: { children: ReactNode; onRetry: () => void; retry: string }) {
  return (
    <div role="alert" className="mt-4 flex items-center gap-3 rounded-xl border border-border bg-muted px-4 py-3 text-sm">
      <span className="flex-1">{children}</span>
      <button type="button" className="flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-primary-foreground" onClick={onRetry}>
        <RotateCw className="h-3.5 w-3.5" aria-hidden />
        {retry}
      </button>
    </div>
  );
}
