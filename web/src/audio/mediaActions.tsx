// What the Audio and Videos pages share about the saved media library: importing a file with
// its notice or failure, the import button with its hidden file field, and the confirmation that
// removes a saved file (closing the player first when that file is playing); and the Audio page's
// import of one chapter recording for a chapter of an installed Bible.

import { useRef, useState } from "react";
import { AlertDialog } from "@base-ui/react/alert-dialog";
import { Dialog } from "@base-ui/react/dialog";
import { errorText } from "../native/errors";
import { importMediaFile } from "../native/media";
import type { MediaItem } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { useShellStores } from "../shared/ShellStores";
import { removeSavedMedia } from "../shared/removeMedia";
import { useStoreSelection } from "../stores/store";
import { useOpenerFocus } from "../shared/openerFocus";

export const mediaButton = "h-9 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-40";
export const mediaPrimaryButton = "h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground disabled:opacity-40";

/** Importing one file into the media library, with the sentence that tells how it went. */
export function useMediaImport() {
  const { t } = useTranslation();
  const stores = useShellStores();
  const [notice, setNotice] = useState("");
  const [failure, setFailure] = useState("");
  const importFile = async (file: File) => {
    setNotice("");
    setFailure("");
    try {
      await importMediaFile(file);
      setNotice(fill(t("{name} was added for offline playback."), { name: file.name }));
    } catch (error) {
      setFailure(errorText(error));
    }
    await stores.media.reload();
  };
  return { notice, failure, setFailure, setNotice, importFile };
}

export function ImportMediaButton({ label, accept, onFile }: { label: string; accept: string; onFile: (file: File) => void }) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <button type="button" className={mediaButton} onClick={() => input.current?.click()}>
        {label}
      </button>
      <input
        ref={input}
        type="file"
        hidden
        accept={accept}
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = "";
          if (file) onFile(file);
        }}
      />
    </>
  );
}

/** The confirmation before a saved file is deleted; a refusal stays in the dialog. */
export function RemoveMediaDialog({ item, onClose }: { item: MediaItem | null; onClose: () => void }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const [error, setError] = useState("");
  const remove = async (target: MediaItem) => {
    setError("");
    try {
      await removeSavedMedia(stores, target.id);
      onClose();
      await stores.media.reload();
    } catch (failure) {
      setError(errorText(failure));
    }
  };
  const finalFocus = useOpenerFocus(item !== null);
  return (
    <AlertDialog.Root
      open={item !== null}
      onOpenChange={(open) => {
        if (open) return;
        setError("");
        onClose();
      }}
    >
      <AlertDialog.Portal>
        <AlertDialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <AlertDialog.Popup finalFocus={finalFocus} className="fixed top-1/2 left-1/2 z-50 w-[min(28rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl">
          <AlertDialog.Title className="font-display text-lg font-semibold">{item ? fill(t("Remove {name}"), { name: item.name }) : ""}</AlertDialog.Title>
          <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">{t("The saved file is deleted from this device.")}</AlertDialog.Description>
          {error && (
            <p role="alert" className="mt-3 text-sm text-destructive">
              {error}
            </p>
          )}
          <div className="mt-6 flex justify-end gap-2">
            <AlertDialog.Close className={mediaButton}>{t("Cancel")}</AlertDialog.Close>
            <button type="button" className={mediaPrimaryButton} onClick={() => item && void remove(item)}>
              {t("Remove")}
            </button>
          </div>
        </AlertDialog.Popup>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}

const RECORDING_ATTRIBUTION_LIMIT = 4000;

/** "Import chapter recording": one file saved as the recording of a chapter of an installed
 * Bible, with the passage it reads and an optional attribution. */
/** The book and chapter selects of a passage choice. */
export function BookChapterSelects(props: {
  className: string;
  books: readonly { code: string; name: string }[];
  bookCode: string;
  onBook: (code: string) => void;
  chapters: readonly number[];
  chapter: number;
  onChapter: (chapter: number) => void;
}) {
  const { t } = useTranslation();
  return (
    <>
      <select aria-label={t("Book")} className={props.className} value={props.bookCode} onChange={(event) => props.onBook(event.target.value)}>
        {props.books.map((entry) => (
          <option key={entry.code} value={entry.code}>
            {entry.name}
          </option>
        ))}
      </select>
      <select aria-label={t("Chapter")} className={props.className} value={props.chapter} onChange={(event) => props.onChapter(Number(event.target.value))}>
        {props.chapters.map((number) => (
          <option key={number} value={number}>
            {number}
          </option>
        ))}
      </select>
    </>
  );
}

export function ImportChapterDialog({ open, onClose, onImported }: { open: boolean; onClose: () => void; onImported: (name: string) => void }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const [translationId, setTranslationId] = useState<number | null>(null);
  const [bookCode, setBookCode] = useState("");
  const [chapter, setChapter] = useState(0);
  const [file, setFile] = useState<File | null>(null);
  const [attribution, setAttribution] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  const translation = translations.find((entry) => entry.id === translationId) ?? translations[0];
  const books = translation?.books.filter((entry) => entry.chapters.some((number) => number > 0)) ?? [];
  const book = books.find((entry) => entry.code === bookCode) ?? books[0];
  const chapters = book?.chapters.filter((number) => number > 0) ?? [];
  const shownChapter = chapters.includes(chapter) ? chapter : (chapters[0] ?? 0);

  const close = () => {
    setFile(null);
    setAttribution("");
    setError("");
    onClose();
  };
  const submit = async () => {
    if (!translation || !book || !file) return;
    setBusy(true);
    setError("");
    try {
      const passage = { abbreviation: translation.abbreviation, language: translation.language, bookCode: book.code, bookName: book.name, chapter: shownChapter, verses: [] };
      await importMediaFile(file, passage, attribution.trim() || null);
      onImported(file.name);
      close();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
      await stores.media.reload();
    }
  };
  const field = "h-9 rounded-lg border border-border bg-background px-2 text-sm";
  const importFocus = useOpenerFocus(open);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && !busy && close()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup finalFocus={importFocus} className="fixed top-1/2 left-1/2 z-50 flex w-[min(30rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-3 rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl" data-import-chapter="">
          <Dialog.Title className="font-display text-lg font-semibold">{t("Import chapter recording")}</Dialog.Title>
          <Dialog.Description className="text-sm text-muted-foreground">{t("MP3, M4A, OGG, WAV · 100 MB")}</Dialog.Description>
          <div className="flex flex-wrap gap-2">
            <select aria-label={t("Bible translation")} className={field} value={translation?.id ?? ""} onChange={(event) => setTranslationId(Number(event.target.value))}>
              {translations.map((entry) => (
                <option key={entry.id} value={entry.id}>
                  {entry.name}
                </option>
              ))}
            </select>
            <BookChapterSelects className={field} books={books} bookCode={book?.code ?? ""} onBook={setBookCode} chapters={chapters} chapter={shownChapter} onChapter={setChapter} />
          </div>
          <label className="flex flex-col gap-1 text-sm">
            {t("Recording file")}
            <input type="file" accept=".mp3,.m4a,.ogg,.wav" onChange={(event) => setFile(event.target.files?.[0] ?? null)} />
          </label>
          <label className="flex flex-col gap-1 text-sm">
            {t("Recording attribution")}
            <textarea className="min-h-16 rounded-lg border border-border bg-background p-2 text-sm" maxLength={RECORDING_ATTRIBUTION_LIMIT} value={attribution} onChange={(event) => setAttribution(event.target.value.slice(0, RECORDING_ATTRIBUTION_LIMIT))} />
          </label>
          {error && (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          )}
          <div className="flex justify-end gap-2">
            <Dialog.Close className={mediaButton} disabled={busy}>
              {t("Cancel")}
            </Dialog.Close>
            <button type="button" className={mediaPrimaryButton} disabled={!file || !book || busy} onClick={() => void submit()}>
              {t("Import audio")}
            </button>
          </div>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
