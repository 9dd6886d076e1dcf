// "Browse Bibles" (page Catalog): every Bible edition the program can install, searchable and
// filtered by language, availability and source, with what is installed from each. Inside the
// host the list is the native merged catalog; before it arrives, and outside the host, it is
// the interface's own merge of its built-in catalogs. Imports open the "Add a Bible" dialog.
// Downloads run through the shell's one download controller; an installed Bible is removed
// from its details dialog, its study data set aside by the native side until it returns.
// Each edition's card, its details dialog, its cover and the language filter have their own files.

import { useCallback, useLayoutEffect, useMemo, useState } from "react";
import { flushSync } from "react-dom";
import { useLatest } from "../shared/useLatest";
import { DownloadProgressView } from "../downloads/DownloadProgressView";
import { useDownloads } from "../downloads/DownloadsContext";
import { isCancellation } from "../downloads/downloadController";
import { invoke, isNative } from "../native/bridge";
import { cleanCatalogEntry } from "../native/attribution";
import { errorText } from "../native/errors";
import { contentCatalogStore } from "../native/contentCatalog";
import { PublisherAudioDialog } from "../audio/PublisherAudioDialog";
import { offeredEdition, usePublisherEditions, type PublisherEdition } from "../audio/publisherAudio";
import { fill, useTranslation } from "../preferences/i18n";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { useStore, useStoreSelection } from "../stores/store";
import { PAGE_SIZE, OTHER_PROVIDER, defaultFilter, filterRows, languageOptions, localCatalog, markInstalled, sourceOptions, type Availability, type CatalogFilter, type CatalogRow } from "../native/catalogRows";
import { IMPORTED_BIBLE_NOT_LOADED, ImportBibleDialog } from "./ImportBibleDialog";
import { firstChapterOf as firstChapter } from "./firstChapter";
import { wordprojectPages } from "./publisherPages";
import { button, openUrl } from "./catalogButtons";
import { CatalogCard } from "./CatalogCard";
import { DetailsDialog } from "./CatalogDetailsDialog";
import { LanguageFilter } from "./LanguageFilter";

async function nativeCatalog(): Promise<CatalogRow[]> {
  await contentCatalogStore.refresh();
  const rows = await invoke<CatalogRow[]>("get_bible_catalog");
  return rows.map((row) => cleanCatalogEntry(row));
}

const select = "h-9 rounded-lg border border-input bg-background px-2 text-sm";

export function CatalogScreen({ active: pageShown = true }: { active?: boolean }) {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const libraryLoading = useStoreSelection(stores.library, (state) => state.loading);
  const native = isNative();
  const [loaded, setLoaded] = useState<CatalogRow[]>(() => localCatalog(contentCatalogStore.current().bibles as CatalogRow[], native));
  // Inside the host the page checks the installed editions as soon as it is entered: it starts in
  // that state, so that its first render is already the one the check shows, not one that the
  // check's start renders again before it is painted.
  const [loading, setLoading] = useState(native);
  const [error, setError] = useState("");
  const [filter, setFilter] = useState<CatalogFilter>(defaultFilter);
  const [shown, setShown] = useState(PAGE_SIZE);
  const [importing, setImporting] = useState(false);
  const [details, setDetails] = useState<CatalogRow | null>(null);
  const [browsingAudio, setBrowsingAudio] = useState<PublisherEdition | null>(null);
  const audioEditions = usePublisherEditions();
  const downloads = useDownloads();
  const { active } = useStore(downloads);
  const isShown = useLatest(pageShown);

  const installedKey = translations.map((translation) => translation.id).join(",");
  const load = useCallback(async () => {
    setLoading(true);
    setError("");
    if (!native) {
      setLoaded(localCatalog(contentCatalogStore.current().bibles as CatalogRow[], false));
      setLoading(false);
      return;
    }
    let answer: CatalogRow[] | null = null;
    let failure: unknown = null;
    try {
      answer = await nativeCatalog();
    } catch (caught) {
      failure = caught;
    }
    // The answer is rendered in the task it arrives in, not in one React schedules after it, so
    // that on entry the checked list is in the page as soon as the answer is, ahead of the frame
    // that the page's first render is waiting for.
    flushSync(() => {
      if (answer) setLoaded(answer);
      else setError(errorText(failure));
      setLoading(false);
    });
    if (!answer) shell.showMessage(errorText(failure));
  }, [native]); // eslint-disable-line react-hooks/exhaustive-deps
  // Asked for before the page is first painted, so that the native answer is on its way while the
  // page is laid out and drawn.
  useLayoutEffect(() => {
    void load();
  }, [load, installedKey]);

  const rows = useMemo(() => markInstalled(loaded, translations), [loaded, translations]);
  const visible = useMemo(() => filterRows(rows, filter, native), [rows, filter, native]);
  const languages = useMemo(() => languageOptions(rows), [rows]);
  const sources = useMemo(() => sourceOptions(rows), [rows]);
  const change = (next: Partial<CatalogFilter>) => {
    setFilter((current) => ({ ...current, ...next }));
    setShown(PAGE_SIZE);
  };
  const busy = loading || libraryLoading || active !== null;

  const openRow = (row: CatalogRow) => {
    const translation =
      translations.find((candidate) => candidate.id === row.installedId) ??
      translations.find(
        (candidate) =>
          candidate.abbreviation.toLowerCase() === row.abbreviation.toLowerCase() && candidate.language.toLowerCase() === row.language.toLowerCase(),
      );
    const position = firstChapter(translation);
    if (position) shell.openPassage?.(position);
  };

  const download = async (row: CatalogRow) => {
    if (!native) {
      const url = row.format === "wordproject" && !row.downloadUrl?.endsWith(".zip") ? row.sourceUrl : row.downloadUrl;
      if (url) void openUrl(url);
      return;
    }
    setError("");
    downloads.clearError();
    try {
      const id = await downloads.bible(row.id, row.name);
      const reloaded = await stores.library.reload();
      await load();
      const translation = reloaded.translations.find((candidate) => candidate.id === id);
      const position = firstChapter(translation);
      // Someone who went to another page meanwhile stays there; the toast says it is saved.
      if (position && isShown.current) shell.openPassage?.(position);
    } catch (failure) {
      await load();
      if (!isCancellation(failure)) setError(errorText(failure));
    }
  };

  const remove = async (translationId: number) => {
    await shell.removeBible(translationId);
    await load();
  };

  const onImported = async (id: number) => {
    const reloaded = await stores.library.reload();
    const translation = reloaded.translations.find((candidate) => candidate.id === id);
    const position = firstChapter(translation);
    if (!position) throw new Error(t(IMPORTED_BIBLE_NOT_LOADED));
    shell.openPassage?.(position);
  };

  const languageCount = new Set(visible.map((row) => row.language)).size;
  const status =
    fill(t(visible.length === 1 ? "{n} translation" : "{n} translations"), { n: visible.length }) +
    (filter.language === null ? fill(t(languageCount === 1 ? " · {k} language" : " · {k} languages"), { k: languageCount }) : "");

  return (
    <section className="flex min-h-0 flex-1 flex-col overflow-y-auto" aria-labelledby="catalog-title">
      <div className="mx-auto flex w-full max-w-5xl flex-col gap-5 p-6">
        <header className="flex flex-wrap items-end justify-between gap-4">
          <div>
            <p className="text-xs font-medium uppercase tracking-wide text-muted-foreground">{t("Your offline Bible library")}</p>
            <h2 id="catalog-title" className="font-display text-2xl font-semibold tracking-tight">
              {t("Browse Bibles")}
            </h2>
            <p className="text-sm text-muted-foreground">{t("Download the available Bible editions for offline reading.")}</p>
          </div>
          <button type="button" className={`${button} border border-border`} disabled={!native} onClick={() => setImporting(true)}>
            {t("Import USX files")}
          </button>
        </header>

        <div className="flex flex-wrap gap-2">
          <input
            type="search"
            className="h-9 min-w-60 flex-1 rounded-lg border border-input bg-background px-3 text-sm"
            aria-label={t("Search Bible catalog")}
            placeholder={t("Translation, language, country, or abbreviation…")}
            value={filter.search}
            onChange={(event) => change({ search: event.target.value })}
          />
          <LanguageFilter
            options={languages}
            total={rows.length}
            value={filter.language}
            onChange={(language) => change({ language })}
          />
          <select
            className={select}
            aria-label={t("Catalog availability")}
            value={filter.availability}
            onChange={(event) => change({ availability: event.target.value as Availability })}
          >
            <option value="all">{t("All selected editions")}</option>
            <option value="download">{t("Available to download")}</option>
            <option value="audio">{t("With audio")}</option>
            <option value="library">{t("In your library")}</option>
          </select>
          <select className={select} aria-label={t("Catalog source")} value={filter.source ?? ""} onChange={(event) => change({ source: event.target.value || null })}>
            <option value="">{t("All sources")}</option>
            {sources.map((source) => (
              <option key={source} value={source}>
                {source === OTHER_PROVIDER ? t("Other publishers") : source}
              </option>
            ))}
          </select>
        </div>

        <details className="rounded-xl border border-border px-3 py-2 text-sm">
          <summary className="cursor-pointer font-medium">{t("More from WordProject")}</summary>
          <ul className="mt-2 flex flex-wrap gap-2">
            {wordprojectPages().map((page) => (
              <li key={page.url}>
                <button type="button" className={`${button} border border-border`} onClick={() => void openUrl(page.url)}>
                  {t(page.label)}
                </button>
              </li>
            ))}
          </ul>
        </details>

        {!native && (
          <p className="text-sm text-muted-foreground">{t("Download a Bible ZIP here, or use the Eluvora app to save a translation directly to your offline library.")}</p>
        )}
        {error && (
          <div role="alert" className="flex items-center justify-between gap-3 rounded-xl border border-destructive/40 bg-destructive/10 p-3 text-sm text-destructive">
            <span>{error}</span>
            <button type="button" className={`${button} border border-destructive/40`} onClick={() => void load()}>
              {t("Retry catalog")}
            </button>
          </div>
        )}
        {active && !visible.slice(0, shown).some((row) => row.id === active.targetId) && <DownloadProgressView controller={downloads} />}
        <p className="text-sm text-muted-foreground" aria-live="polite">
          {loading ? t("Checking your installed editions…") : status}
        </p>

        {visible.length === 0 ? (
          <p className="rounded-xl border border-border p-6 text-center text-sm text-muted-foreground">
            {t("No matching translations. Try a name, abbreviation, or another language.")}
          </p>
        ) : (
          <ul className="grid grid-cols-[repeat(auto-fill,minmax(19rem,1fr))] gap-3" aria-label={t("Browse Bibles")}>
            {visible.slice(0, shown).map((row) => (
              <CatalogCard
                key={row.id}
                row={row}
                native={native}
                busy={busy}
                shown={pageShown}
                downloads={downloads}
                onOpen={() => openRow(row)}
                onDownload={() => void download(row)}
                onDetails={() => setDetails(row)}
                audioEdition={offeredEdition(audioEditions, row.audioEditionIds)}
                onBrowseAudio={setBrowsingAudio}
              />
            ))}
          </ul>
        )}
        {visible.length > shown && (
          <button type="button" className={`${button} self-center border border-border`} onClick={() => setShown((count) => count + PAGE_SIZE)}>
            {fill(t("Show more translations · {n} remaining"), { n: visible.length - shown })}
          </button>
        )}
      </div>
      <PublisherAudioDialog edition={browsingAudio} onClose={() => setBrowsingAudio(null)} />
      <ImportBibleDialog open={importing} onClose={() => setImporting(false)} onImported={onImported} />
      <DetailsDialog
        row={details}
        attribution={translations.find((candidate) => candidate.id === details?.installedId)?.attribution ?? details?.attribution ?? ""}
        blocked={active !== null}
        onClose={() => setDetails(null)}
        onOpen={() => details && openRow(details)}
        onRemove={remove}
      />
    </section>
  );
}
