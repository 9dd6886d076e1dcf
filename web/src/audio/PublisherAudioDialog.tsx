// The publisher audio dialog: one outside publisher's audio edition, book by book. A hosted
// edition downloads a whole book or the whole edition into the media library; every edition
// imports the recordings the user fetched from the publisher (one chapter file or one ZIP per
// book), checked in full before the first one is saved, optionally linked to an installed Bible
// so that each recording reads beside its chapter.

import { useRef, useState } from "react";
import { Dialog } from "@base-ui/react/dialog";
import { useDownloads } from "../downloads/DownloadsContext";
import { DownloadProgressView } from "../downloads/DownloadProgressView";
import { isCancellation } from "../downloads/downloadController";
import type { CatalogRow } from "../native/catalogRows";
import { isNative, opener } from "../native/bridge";
import { errorText } from "../native/errors";
import { importMediaFile } from "../native/media";
import { contentCatalogStore } from "../native/contentCatalog";
import { fill, shownError, useTranslation } from "../preferences/i18n";
import { useShellStores } from "../shared/ShellStores";
import { useStore, useStoreSelection } from "../stores/store";
import type { MediaItem } from "../native/types";
import { itemBook } from "./audioLibrary";
import { mediaButton, mediaPrimaryButton } from "./mediaActions";
import { editionBookList, importAttribution, linkableTranslations, planEdition, providerName, savedBookRecordings, type PublisherEdition } from "./publisherAudio";
import { readRecordings, RECORDING_FILE_LIMIT, tooLarge } from "./recordingArchive";
import { FullBibleDownload } from "./wholeEdition";
import { useOpenerFocus } from "../shared/openerFocus";

const field = "h-9 rounded-lg border border-border bg-background px-2 text-sm";
const NOT_LINKED = "none";

function openUrl(url: string) {
  if (isNative()) void opener.openUrl(url);
  else window.open(url, "_blank", "noopener,noreferrer");
}

export function PublisherAudioDialog({ edition, onClose }: { edition: PublisherEdition | null; onClose: () => void }) {
  const [importing, setImporting] = useState(false);
  const finalFocus = useOpenerFocus(edition !== null);
  return (
    <Dialog.Root open={edition !== null} onOpenChange={(open) => !open && !importing && onClose()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Popup finalFocus={finalFocus}
          className="fixed top-1/2 left-1/2 z-40 flex max-h-[calc(100vh-2rem)] w-[min(34rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-3 overflow-y-auto rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl"
          data-publisher-audio={edition?.id ?? ""}
        >
          {edition && <DialogBody key={edition.id} edition={edition} importing={importing} setImporting={setImporting} />}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function DialogBody({ edition, importing, setImporting }: { edition: PublisherEdition; importing: boolean; setImporting: (value: boolean) => void }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const downloads = useDownloads();
  const { active } = useStore(downloads);
  const media = useStore(stores.media);
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const native = isNative();
  const books = editionBookList(edition);
  const bookTarget = (code: string) => `${edition.id}-${code}-book`;
  const [bookCode, setBookCode] = useState(() => books.find((entry) => active?.targetId === bookTarget(entry.code))?.code ?? books[0]?.code ?? "");
  const [linkChoice, setLinkChoice] = useState<string | null>(null);
  const [progress, setProgress] = useState<{ complete: number; total: number } | null>(null);
  const [status, setStatus] = useState("");
  const [error, setError] = useState("");
  const stopRequested = useRef(false);
  const fileInput = useRef<HTMLInputElement>(null);

  const book = books.find((entry) => entry.code === bookCode) ?? books[0];
  const linkable = book ? linkableTranslations(edition, book.code, translations, contentCatalogStore.current().bibles as CatalogRow[]) : [];
  const linked = linkChoice === NOT_LINKED ? null : (linkable.find((entry) => String(entry.id) === linkChoice) ?? linkable[0] ?? null);
  const bookDownloading = !!book && active?.targetId === bookTarget(book.code);
  const hosted = edition.hosted;
  const chapterOf = (item: MediaItem) => itemBook(item)?.chapter ?? Number.MAX_SAFE_INTEGER;
  const saved = book ? savedBookRecordings(media.items, edition, book).sort((a, b) => chapterOf(a) - chapterOf(b)) : [];

  const chooseBook = (code: string) => {
    setBookCode(code);
    setLinkChoice(null);
    setStatus("");
    setError("");
  };

  const downloadBook = async () => {
    if (!book || !hosted) return;
    setStatus("");
    setError("");
    try {
      const items = (await downloads.wordProjectAudio(edition.id, book.code, `${book.name} · ${edition.name}`, linked?.id ?? null)) as unknown[];
      setStatus(fill(t("{n} chapters saved for offline playback."), { n: items.length }));
    } catch (failure) {
      if (!isCancellation(failure)) setError(errorText(failure));
    }
    await stores.media.reload();
  };

  const importFile = async (file: File) => {
    if (!book) return;
    setStatus("");
    setError("");
    if (file.size > RECORDING_FILE_LIMIT) return setError(t(tooLarge));
    const linkedBook = linked?.books.find((entry) => entry.code === book.code);
    if (linked && !linkedBook) return setError(t("This book is not in the installed Bible. Choose another book or import without linking."));
    setImporting(true);
    stopRequested.current = false;
    let done = 0;
    try {
      const recordings = await readRecordings(file, { bookNumber: book.number, allowedChapters: linkedBook?.chapters.filter((chapter) => chapter > 0) });
      setProgress({ complete: 0, total: recordings.length });
      for (const recording of recordings) {
        if (stopRequested.current) break;
        const passage = linked && linkedBook ? { abbreviation: linked.abbreviation, language: linked.language, bookCode: book.code, bookName: linkedBook.name, chapter: recording.chapter, verses: [] } : null;
        await importMediaFile(new File([recording.bytes as BlobPart], recording.name), passage, importAttribution(edition, book.name, recording.chapter));
        done += 1;
        setProgress({ complete: done, total: recordings.length });
      }
      const stopped = done < recordings.length;
      const key = done === 1 ? (stopped ? "{n} recording saved for offline playback. Import stopped." : "{n} recording saved for offline playback.") : stopped ? "{n} recordings saved for offline playback. Import stopped." : "{n} recordings saved for offline playback.";
      setStatus(fill(t(key), { n: done }));
    } catch (failure) {
      setError(shownError(failure, t) + (done > 0 ? fill(t(" {n} recordings were saved before the error."), { n: done }) : ""));
    } finally {
      setImporting(false);
      setProgress(null);
      await stores.media.reload();
    }
  };

  return (
    <>
      <div>
        <Dialog.Title className="font-display text-lg font-semibold">{edition.name}</Dialog.Title>
        <Dialog.Description className="text-sm text-muted-foreground">{fill(t("{provider} · {n} audio books"), { provider: providerName(edition), n: edition.bookCount || books.length })}</Dialog.Description>
      </div>
      <label className="flex flex-col gap-1 text-sm">
        {t("Book")}
        <select className={field} value={book?.code ?? ""} disabled={importing || bookDownloading} onChange={(event) => chooseBook(event.target.value)}>
          {books.map((entry) => (
            <option key={entry.code} value={entry.code}>
              {entry.name}
            </option>
          ))}
        </select>
      </label>

      {(!native || !hosted) && book?.sourceUrl && (
        <div className="flex flex-col gap-2 text-sm">
          <p className="text-muted-foreground">{t("Open the book on the publisher’s website to listen or download recordings.")}</p>
          <button type="button" className={`${mediaButton} self-start`} onClick={() => openUrl(book.sourceUrl)}>
            {t("Open audio at publisher")}
          </button>
        </div>
      )}

      {native && book && (
        <>
          <label className="flex flex-col gap-1 text-sm">
            {t("Link recordings to a Bible")}
            <select className={field} value={linked ? String(linked.id) : NOT_LINKED} disabled={importing} onChange={(event) => setLinkChoice(event.target.value)}>
              <option value={NOT_LINKED}>{t("Import without linking")}</option>
              {linkable.map((translation) => (
                <option key={translation.id} value={String(translation.id)}>
                  {translation.name}
                </option>
              ))}
            </select>
          </label>
          {edition.textEditionIds.length > 0 && linkable.length === 0 && <p className="text-sm text-muted-foreground">{t("To listen beside the text, install a matching Bible that includes this book.")}</p>}

          {hosted && (
            <div className="flex flex-wrap gap-2">
              <button type="button" className={mediaPrimaryButton} disabled={importing || active !== null || media.loading} onClick={() => void downloadBook()}>
                {t("Download audio book")}
              </button>
              <FullBibleDownload edition={planEdition(hosted)} name={edition.name} disabled={importing} onStart={() => setError("")} onFailure={setError} />
            </div>
          )}
          {hosted && <DownloadProgressView controller={downloads} targetId={bookTarget(book.code)} />}
          {hosted && <DownloadProgressView controller={downloads} targetId={`${edition.id}-complete`} />}

          <div className="flex flex-col gap-1 text-sm">
            <button type="button" className={`${mediaButton} self-start`} disabled={importing} onClick={() => fileInput.current?.click()}>
              {t("Import downloaded recordings / ZIP")}
            </button>
            <input
              ref={fileInput}
              type="file"
              hidden
              accept=".zip,.mp3,.m4a,.ogg,.wav"
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = "";
                if (file) void importFile(file);
              }}
            />
            <p className="text-xs text-muted-foreground">{t("Choose one book at a time. Chapter filenames: 1.mp3, 2.mp3… · Up to 100 MB per file or ZIP.")}</p>
          </div>
          {progress && (
            <div className="flex flex-col gap-2 rounded-xl border border-border p-3 text-sm" data-import-progress="">
              <span>{fill(t("Saving recordings · {done} / {total}"), { done: progress.complete, total: progress.total })}</span>
              <progress className="w-full" max={progress.total} value={progress.complete} />
              <button type="button" className={`${mediaButton} self-start`} onClick={() => (stopRequested.current = true)}>
                {t("Stop after this recording")}
              </button>
            </div>
          )}
        </>
      )}

      {status && (
        <p role="status" className="text-sm">
          {status}
        </p>
      )}
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}

      {native && saved.length > 0 && (
        <ul className="flex flex-col divide-y divide-border rounded-xl border border-border" aria-label={t("Saved recordings")}>
          {saved.map((item) => (
            <li key={item.id}>
              <button type="button" className="flex w-full justify-between gap-2 px-3 py-2 text-left text-sm hover:bg-accent disabled:opacity-50" disabled={!item.available} onClick={() => void stores.playback.playItem(item.id)} data-publisher-saved={item.id}>
                <span className="truncate">{item.name}</span>
                <span className="shrink-0 text-xs text-muted-foreground">{item.available ? `${(item.bytes / 1_000_000).toFixed(1)} MB` : t("File unavailable")}</span>
              </button>
            </li>
          ))}
        </ul>
      )}

      <div className="flex flex-wrap justify-end gap-2">
        {edition.sourceUrl && (
          <button type="button" className={mediaButton} onClick={() => openUrl(edition.sourceUrl)}>
            {t("Publisher source")}
          </button>
        )}
        {edition.licenseUrl && (
          <button type="button" className={mediaButton} onClick={() => openUrl(edition.licenseUrl)}>
            {t("Publisher terms & attribution")}
          </button>
        )}
        <Dialog.Close className={mediaButton} disabled={importing}>
          {t("Close")}
        </Dialog.Close>
      </div>
    </>
  );
}
