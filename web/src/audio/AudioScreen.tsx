// The "Audio Bibles" page: the saved audio of the media library by collection, book and track,
// and browsing an audio edition by book and chapter to listen or to save a chapter for offline
// listening. Playback goes to the one media player through the playback store.

import { useState, useSyncExternalStore } from "react";
import ChevronLeft from "lucide-react/icons/chevron-left";
import Headphones from "lucide-react/icons/headphones";
import Play from "lucide-react/icons/play";
import Trash2 from "lucide-react/icons/trash";
import { standardBooks } from "../native/books";
import { useDownloads } from "../downloads/DownloadsContext";
import { DownloadProgressView } from "../downloads/DownloadProgressView";
import { isCancellation } from "../downloads/downloadController";
import { isNative, opener } from "../native/bridge";
import { errorText } from "../native/errors";
import type { MediaItem } from "../native/types";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { contentCatalogStore, type AudioEdition } from "../native/contentCatalog";
import { fill, useTranslation } from "../preferences/i18n";
import { pageFrame, SavedHeader, SearchField } from "../shared/SavedPage";
import { useShellStores } from "../shared/ShellStores";
import { useStore, useStoreSelection } from "../stores/store";
import { BookChapterSelects, ImportChapterDialog, ImportMediaButton, mediaButton, mediaPrimaryButton, RemoveMediaDialog, useMediaImport } from "./mediaActions";
import { FullBibleDownload } from "./wholeEdition";
import { MoreAudioEditions } from "./MoreAudioEditions";
import { usePublisherEditions } from "./publisherAudio";
import { downloadsWhole, matches, OTHER_RECORDINGS, savedCollections, type SavedTrack } from "./audioLibrary";

const button = mediaButton;
const primary = mediaPrimaryButton;
const select = "h-9 rounded-lg border border-border bg-background px-2 text-sm";

/** The books and chapters an edition offers: its own list when hosted, else the 66 books. */
export function editionBooks(edition: AudioEdition): { code: string; name: string; chapters: number[] }[] {
  if (edition.books?.length) return edition.books.map((book) => ({ code: book.code, name: book.name, chapters: book.chapters.map((entry) => entry.chapter) }));
  return standardBooks.map((book) => ({ code: book.code, name: book.name, chapters: Array.from({ length: book.chapters }, (_, index) => index + 1) }));
}

/** The audio edition list, following the content catalog as it changes. */
function useAudioEditions(): AudioEdition[] {
  return useSyncExternalStore(
    (listener) => contentCatalogStore.subscribe(listener),
    () => contentCatalogStore.audioEditions(),
  );
}

const megabytesText = (bytes: number) => `${(bytes / 1_000_000).toFixed(1)} MB`;

function openUrl(url: string) {
  if (isNative()) void opener.openUrl(url);
  else window.open(url, "_blank", "noopener,noreferrer");
}

export function AudioScreen() {
  const { t } = useTranslation();
  const [view, setView] = useState<"saved" | "browse">("saved");
  const { notice, failure, importFile, setNotice } = useMediaImport();
  const stores = useShellStores();
  const hasBibles = useStoreSelection(stores.library, (state) => state.library.translations.length > 0);
  const [importingChapter, setImportingChapter] = useState(false);
  const downloads = useDownloads();
  const { active } = useStore(downloads);
  // Browsing lists the editions this build can play; with none there is nothing to browse.
  const browsable = useAudioEditions().length > 0;
  const shown = browsable ? view : "saved";

  return (
    <section className={pageFrame} aria-labelledby="audio-title" data-audio-page="">
      <SavedHeader
        icon={Headphones}
        title={t("Audio Bibles")}
        description={t("Listen by book and chapter, or save recordings for offline playback.")}
        actions={
          isNative() && (
            <>
              {hasBibles && (
                <button type="button" className={button} onClick={() => setImportingChapter(true)}>
                  {t("Import chapter recording")}
                </button>
              )}
              <ImportMediaButton label={t("Import audio")} accept=".mp3,.m4a,.ogg,.wav" onFile={(file) => void importFile(file)} />
            </>
          )
        }
      />
      {active?.targetId.endsWith("-complete") && <DownloadProgressView controller={downloads} targetId={active.targetId} />}
      {notice && <p role="status" className="text-sm">{notice}</p>}
      {failure && <p role="alert" className="text-sm text-destructive">{failure}</p>}
      <div role="tablist" className="flex gap-1 rounded-lg bg-muted p-1 text-sm">
        {(browsable ? (["saved", "browse"] as const) : (["saved"] as const)).map((name) => (
          <button key={name} type="button" role="tab" aria-selected={shown === name} className="flex-1 rounded-md px-3 py-1.5 aria-selected:bg-background aria-selected:shadow-sm" onClick={() => setView(name)}>
            {name === "saved" ? t("Saved audio") : t("Browse audio")}
          </button>
        ))}
      </div>
      <ImportChapterDialog open={importingChapter} onClose={() => setImportingChapter(false)} onImported={(name) => setNotice(fill(t("{name} was added for offline playback."), { name }))} />
      {shown === "saved" ? <SavedAudio onBrowse={browsable ? () => setView("browse") : undefined} /> : <BrowseAudio />}
    </section>
  );
}

function SavedAudio({ onBrowse }: { onBrowse?: () => void }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const media = useStore(stores.media);
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const editions = useAudioEditions();
  const [collectionKey, setCollectionKey] = useState<string | null>(null);
  const [bookCode, setBookCode] = useState<string | null>(null);
  const [query, setQuery] = useState("");
  const [removing, setRemoving] = useState<MediaItem | null>(null);

  const publisher = usePublisherEditions();
  const collections = savedCollections(media.items, editions, translations, publisher);
  const collection = collections.find((candidate) => candidate.key === collectionKey) ?? null;
  const book = collection?.books.find((candidate) => candidate.code === bookCode) ?? null;
  const plural = (n: number, one: string, many: string) => fill(t(n === 1 ? one : many), { n });
  const go = (key: string | null, code: string | null) => {
    setCollectionKey(key);
    setBookCode(code);
    setQuery("");
  };

  if (media.items.every((item) => item.kind !== "audio")) {
    return (
      <div className="mt-6 flex flex-col items-center gap-3 text-center text-sm text-muted-foreground">
        <p>{media.loading ? t("Loading saved audio…") : t("Download a Bible or import recordings to listen offline.")}</p>
        {!media.loading && onBrowse && (
          <button type="button" className={primary} onClick={onBrowse}>
            {t("Browse audio")}
          </button>
        )}
      </div>
    );
  }

  const level = book
    ? { label: t("Search saved recordings"), placeholder: t("Search recordings…") }
    : collection
      ? { label: t("Search saved books"), placeholder: t("Search books…") }
      : { label: t("Search saved editions"), placeholder: t("Search editions…") };
  const search = <SearchField label={level.label} placeholder={level.placeholder} clearLabel={t("Clear search")} value={query} onChange={setQuery} />;
  const trackList = (tracks: SavedTrack[]) => (
    <ul className="flex flex-col divide-y divide-border rounded-xl border border-border">
      {tracks.map(({ item, chapter }) => (
        <li key={item.id} className="flex items-center gap-2 px-3 py-2" data-saved-track={item.id}>
          <button type="button" className="group flex min-w-0 flex-1 items-center gap-3 text-left disabled:opacity-50" disabled={!item.available} onClick={() => void stores.playback.playItem(item.id)}>
            <span className="grid h-9 w-9 shrink-0 place-items-center rounded-full bg-primary text-primary-foreground group-hover:brightness-110 group-disabled:bg-muted group-disabled:text-muted-foreground" data-play-icon="">
              <Play className="h-4 w-4" fill="currentColor" aria-hidden />
            </span>
            <span className="w-8 shrink-0 text-right tabular-nums text-muted-foreground">{chapter ?? ""}</span>
            <span className="min-w-0 flex-1">
              <span className="block truncate text-sm font-medium">{item.name}</span>
              <span className="block text-xs text-muted-foreground">{item.available ? megabytesText(item.bytes) : t("File unavailable")}</span>
            </span>
          </button>
          <button type="button" className="grid h-8 w-8 place-items-center rounded-lg hover:bg-accent" aria-label={fill(t("Remove {name}"), { name: item.name })} title={fill(t("Remove {name}"), { name: item.name })} onClick={() => setRemoving(item)}>
            <Trash2 className="h-4 w-4" aria-hidden />
          </button>
        </li>
      ))}
    </ul>
  );

  let body;
  if (book && collection) {
    const tracks = book.tracks.filter((track) => matches(query, track.item.name, String(track.chapter ?? "")));
    body = tracks.length ? trackList(tracks) : <p className="text-sm text-muted-foreground">{t("No matching recordings.")}</p>;
  } else if (collection) {
    const books = collection.books.filter((entry) => matches(query, entry.name, entry.code));
    const loose = collection.loose.filter((track) => matches(query, track.item.name));
    body =
      books.length + loose.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("No matching books or recordings.")}</p>
      ) : (
        <>
          {books.length > 0 && (
            <ul className="grid grid-cols-2 gap-2 sm:grid-cols-3">
              {books.map((entry) => (
                <li key={entry.code}>
                  <button type="button" className="flex w-full flex-col rounded-xl border border-border px-3 py-2 text-left hover:bg-accent" onClick={() => go(collection.key, entry.code)}>
                    <span className="text-sm font-medium">{entry.name}</span>
                    <span className="text-xs text-muted-foreground">{plural(entry.tracks.length, "{n} recording", "{n} recordings")}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
          {loose.length > 0 && trackList(loose)}
        </>
      );
  } else {
    const shown = collections.filter((entry) => matches(query, t(entry.name), entry.detail));
    body = shown.length ? (
      <ul className="flex flex-col divide-y divide-border rounded-xl border border-border">
        {shown.map((entry) => (
          <li key={entry.key}>
            <button type="button" className="flex w-full items-center gap-3 px-4 py-3 text-left hover:bg-accent" onClick={() => go(entry.key, null)} data-saved-collection={entry.key}>
              <span className="min-w-0 flex-1">
                <span className="block font-medium">{entry.name === OTHER_RECORDINGS ? t(OTHER_RECORDINGS) : entry.name}</span>
                {entry.detail && <span className="block text-xs text-muted-foreground">{entry.detail}</span>}
              </span>
              <span className="text-xs text-muted-foreground">{plural(entry.count, "{n} recording", "{n} recordings")}</span>
            </button>
          </li>
        ))}
      </ul>
    ) : (
      <p className="text-sm text-muted-foreground">{t("No matching editions.")}</p>
    );
  }

  return (
    <div className="flex flex-col gap-3">
      {collection && (
        <div className="flex items-center gap-2">
          <button type="button" className="flex h-8 items-center gap-1 rounded-lg px-2 text-sm hover:bg-accent" onClick={() => go(book ? collection.key : null, null)}>
            <ChevronLeft className="h-4 w-4" aria-hidden />
            {book ? (collection.name === OTHER_RECORDINGS ? t(OTHER_RECORDINGS) : collection.name) : t("Saved audio")}
          </button>
          <h3 className="font-display text-lg font-semibold">{book ? book.name : collection.name === OTHER_RECORDINGS ? t(OTHER_RECORDINGS) : collection.name}</h3>
        </div>
      )}
      {search}
      <p className="text-xs text-muted-foreground" data-saved-count="">
        {book
          ? plural(book.tracks.length, "{n} recording", "{n} recordings")
          : collection
            ? `${plural(collection.books.length, "{n} book", "{n} books")} · ${plural(collection.count, "{n} recording", "{n} recordings")}`
            : plural(collections.length, "{n} collection", "{n} collections")}
      </p>
      {body}
      <RemoveMediaDialog item={removing} onClose={() => setRemoving(null)} />
    </div>
  );
}

function BrowseAudio() {
  const { t, language } = useTranslation();
  const preferences = useAppPreferences();
  const stores = useShellStores();
  const downloads = useDownloads();
  const media = useStore(stores.media);
  const { active } = useStore(downloads);
  const editions = useAudioEditions();
  const chosen = editions.find((edition) => edition.id === preferences.audioEdition) ?? editions[0];
  const [bookCode, setBookCode] = useState("JHN");
  const [chapter, setChapter] = useState(1);
  const [failure, setFailure] = useState("");
  if (!chosen) return null;

  const translationKey = (edition: AudioEdition) => `${edition.language}:${edition.abbreviation.toLowerCase()}`;
  const translations = editions.filter((edition, index) => editions.findIndex((other) => translationKey(other) === translationKey(edition)) === index);
  const narrations = editions.filter((edition) => translationKey(edition) === translationKey(chosen));
  const books = editionBooks(chosen);
  const book = books.find((entry) => entry.code === bookCode) ?? books.find((entry) => entry.code === "JHN") ?? books[0];
  const chapters = book?.chapters ?? [];
  const shownChapter = chapters.includes(chapter) ? chapter : (chapters[0] ?? 1);
  const target = `${chosen.id}-${book?.code}-${shownChapter}`;
  const saved = media.items.some((item) => item.id === target && item.available);
  const languageName = (() => {
    try {
      return new Intl.DisplayNames([language], { type: "language" }).of(chosen.language) ?? chosen.language;
    } catch {
      return chosen.language;
    }
  })();

  const choose = (id: string) => preferences.update({ audioEdition: id });
  const play = (number: number) => book && void stores.playback.playChapter({ bookCode: book.code, chapter: number, editionId: chosen.id, startAtBeginning: false });
  const step = (by: -1 | 1) => {
    const next = chapters[chapters.indexOf(shownChapter) + by];
    if (next === undefined) return;
    setChapter(next);
    play(next);
  };
  const download = async () => {
    if (!book) return;
    setFailure("");
    try {
      await downloads.audio(book.code, shownChapter, `${book.name} ${shownChapter} · ${chosen.abbreviation}`, chosen.id);
    } catch (error) {
      if (!isCancellation(error)) setFailure(errorText(error));
    }
    await stores.media.reload();
  };

  // The whole edition: every chapter not saved yet, in one download counted in chapters that
  // keeps what it saved when stopped.
  const wholeName = chosen.narrator === "Publisher recording" ? chosen.translation : `${chosen.translation} · ${chosen.narrator}`;

  return (
    <div className="flex flex-col gap-4" data-browse-audio="">
      <div>
        <h3 className="font-display text-lg font-semibold">{chosen.translation}</h3>
        <p className="text-sm text-muted-foreground">{chosen.narrator === "Publisher recording" ? languageName : `${languageName} · ${chosen.narrator}`}</p>
      </div>
      <div className="flex flex-wrap gap-2">
        <select aria-label={t("Audio Bible translation")} className={select} value={translationKey(chosen)} onChange={(event) => choose(translations.find((edition) => translationKey(edition) === event.target.value)!.id)}>
          {translations.map((edition) => (
            <option key={translationKey(edition)} value={translationKey(edition)}>
              {edition.translation}
            </option>
          ))}
        </select>
        {narrations.length > 1 && (
          <select aria-label={t("Audio Bible narrator")} className={select} value={chosen.id} onChange={(event) => choose(event.target.value)}>
            {narrations.map((edition) => (
              <option key={edition.id} value={edition.id}>
                {edition.narrator}
              </option>
            ))}
          </select>
        )}
        <BookChapterSelects className={select} books={books} bookCode={book?.code ?? ""} onBook={setBookCode} chapters={chapters} chapter={shownChapter} onChapter={setChapter} />
      </div>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={button} disabled={chapters.indexOf(shownChapter) <= 0} onClick={() => step(-1)}>
          {t("Previous chapter")}
        </button>
        <button type="button" className={primary} onClick={() => play(shownChapter)}>
          {t("Listen")}
        </button>
        <button type="button" className={button} disabled={chapters.indexOf(shownChapter) >= chapters.length - 1} onClick={() => step(1)}>
          {t("Next chapter")}
        </button>
        {isNative() &&
          (saved ? (
            <span className="flex h-9 items-center px-2 text-sm text-muted-foreground">{t("Chapter saved")}</span>
          ) : (
            <button type="button" className={button} disabled={active !== null} onClick={() => void download()}>
              {t("Download chapter")}
            </button>
          ))}
        {chosen.licenseUrl && (
          <button type="button" className={button} onClick={() => openUrl(chosen.licenseUrl)}>
            {t("Recording source")}
          </button>
        )}
        {isNative() && downloadsWhole(chosen) && <FullBibleDownload edition={chosen} name={wholeName} onStart={() => setFailure("")} onFailure={setFailure} />}
      </div>
      <DownloadProgressView controller={downloads} targetId={target} />
      {failure && <p role="alert" className="text-sm text-destructive">{failure}</p>}
      <MoreAudioEditions />
    </div>
  );
}
