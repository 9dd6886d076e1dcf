// "Browse Bibles" (page Catalog): every Bible edition the program can install, searchable and
// filtered by language, availability and source, with what is installed from each. Inside the
// host the list is the native merged catalog; before it arrives, and outside the host, it is
// the interface's own merge of its built-in catalogs. Imports open the "Add a Bible" dialog.
// Downloads run through the shell's one download controller; an installed Bible is removed
// from its details dialog, its study data set aside by the native side until it returns.

import { Combobox } from "@base-ui/react/combobox";
import { Dialog } from "@base-ui/react/dialog";
import { useCallback, useEffect, useMemo, useState } from "react";
import { CardDownloadProgress, DownloadProgressView } from "../downloads/DownloadProgressView";
import { useDownloads } from "../downloads/DownloadsContext";
import { isCancellation, megabytes, type DownloadController } from "../downloads/downloadController";
import { invoke, isNative, opener } from "../native/bridge";
import { cleanCatalogEntry } from "../native/attribution";
import { errorText } from "../native/errors";
import type { Translation } from "../native/types";
import { contentCatalogStore } from "../native/contentCatalog";
import { PublisherAudioDialog } from "../audio/PublisherAudioDialog";
import { offeredEdition, usePublisherEditions, type PublisherEdition } from "../audio/publisherAudio";
import { fill, useTranslation } from "../preferences/i18n";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { useStore, useStoreSelection } from "../stores/store";
import {
  PAGE_SIZE,
  OTHER_PROVIDER,
  defaultFilter,
  filterRows,
  languageOptions,
  localCatalog,
  markInstalled,
  rowState,
  sourceOptions,
  type Availability,
  type CatalogFilter,
  type CatalogRow,
  type LanguageOption,
} from "../native/catalogRows";
import { cover as coverOf } from "./covers";
import { ImportBibleDialog } from "./ImportBibleDialog";
import { wordprojectPages } from "./publisherPages";

const coverColours: Array<[string, string]> = [
  ["#36594e", "#c4d8cf"],
  ["#496079", "#cbd8e5"],
  ["#795845", "#e5d4c0"],
  ["#655779", "#dbd2e5"],
  ["#41646b", "#c8dedf"],
  ["#854851", "#e7cdd2"],
];
const fixedCoverOrder = ["kjv", "ebible-eng-asv", "bsb", "ebible-engDBY", "ebible-engylt", "amh-nt"];

function coverColoursOf(id: string): [string, string] {
  const fixed = fixedCoverOrder.indexOf(id);
  if (fixed >= 0) return coverColours[fixed];
  let sum = 0;
  for (let i = 0; i < id.length; i += 1) sum += id.charCodeAt(i);
  return coverColours[sum % 6];
}

async function nativeCatalog(): Promise<CatalogRow[]> {
  await contentCatalogStore.refresh();
  const rows = await invoke<CatalogRow[]>("get_bible_catalog");
  return rows.map((row) => cleanCatalogEntry(row));
}

function firstChapter(translation: Translation) {
  const book = translation.books[0];
  if (!book) return null;
  const chapter = book.chapters.find((number) => number > 0) ?? book.chapters[0] ?? 1;
  return { translationId: translation.id, bookCode: book.code, chapter };
}

/** Publisher pages open with the host's link opener, or in a new tab without opener or referrer. */
function openUrl(url: string): Promise<unknown> {
  if (isNative()) return opener.openUrl(url);
  window.open(url, "_blank", "noopener,noreferrer");
  return Promise.resolve();
}

const select = "h-9 rounded-lg border border-input bg-background px-2 text-sm";
const button = "h-8 rounded-lg px-3 text-sm font-medium disabled:opacity-50";

export function CatalogScreen() {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const libraryLoading = useStoreSelection(stores.library, (state) => state.loading);
  const native = isNative();
  const [loaded, setLoaded] = useState<CatalogRow[]>(() => localCatalog(contentCatalogStore.current().bibles as CatalogRow[], native));
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState("");
  const [filter, setFilter] = useState<CatalogFilter>(defaultFilter);
  const [shown, setShown] = useState(PAGE_SIZE);
  const [importing, setImporting] = useState(false);
  const [details, setDetails] = useState<CatalogRow | null>(null);
  const [browsingAudio, setBrowsingAudio] = useState<PublisherEdition | null>(null);
  const audioEditions = usePublisherEditions();
  const downloads = useDownloads();
  const { active } = useStore(downloads);

  const installedKey = translations.map((translation) => translation.id).join(",");
  const load = useCallback(async () => {
    setLoading(true);
    setError("");
    try {
      setLoaded(native ? await nativeCatalog() : localCatalog(contentCatalogStore.current().bibles as CatalogRow[], false));
    } catch (failure) {
      setError(errorText(failure));
      shell.showMessage(errorText(failure));
    } finally {
      setLoading(false);
    }
  }, [native]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    void load();
  }, [load, installedKey]);

  const rows = useMemo(() => markInstalled(loaded, translations), [loaded, translations]);
  const visible = useMemo(() => filterRows(rows, filter), [rows, filter]);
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
    const position = translation && firstChapter(translation);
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
      const position = translation && firstChapter(translation);
      if (position) shell.openPassage?.(position);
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
    const position = translation && firstChapter(translation);
    if (!position) throw new Error(t("The imported Bible could not be opened."));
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

/** The approved publisher cover when it loads, else the drawn illustration in the row's colours. */
function BibleCover({ row }: { row: CatalogRow }) {
  const art = coverOf(row.id);
  const [failed, setFailed] = useState(false);
  const [cover, tint] = coverColoursOf(row.id);
  if (art && !failed)
    return <img className="h-28 w-20 shrink-0 rounded-lg object-cover" src={art.imageSrc} alt="" onError={() => setFailed(true)} />;
  const languageName = row.languageName || row.language;
  return (
    <div
      className="flex h-28 w-20 shrink-0 flex-col items-center justify-center rounded-lg p-2 text-center text-[0.65rem] font-semibold uppercase leading-tight"
      style={{ background: cover, color: tint }}
      aria-hidden
      data-cover="illustration"
    >
      <span>Holy Bible</span>
      <span className="mt-1 text-sm">{row.abbreviation}</span>
      <span className="mt-1 font-normal normal-case">{row.language === "en" ? "English edition" : languageName.split(" · ")[0]}</span>
    </div>
  );
}

/** "Catalog language": a searchable list of the catalog's languages with their row counts. */
function LanguageFilter({ options, total, value, onChange }: { options: LanguageOption[]; total: number; value: string | null; onChange: (language: string | null) => void }) {
  const { t } = useTranslation();
  const all: LanguageOption = { value: "", label: t("All languages"), count: total };
  const items = [all, ...options];
  const selected = items.find((option) => option.value === (value ?? "")) ?? all;
  return (
    <Combobox.Root
      items={items}
      value={selected}
      onValueChange={(option: LanguageOption | null) => onChange(option?.value ? option.value : null)}
      itemToStringLabel={(option: LanguageOption) => option.label}
      isItemEqualToValue={(item: LanguageOption, current: LanguageOption) => item.value === current.value}
    >
      <Combobox.InputGroup className="relative">
        <Combobox.Input className="h-9 w-56 rounded-lg border border-input bg-background px-2 pr-8 text-sm" aria-label={t("Catalog language")} placeholder={t("Find a language…")} />
        <Combobox.Trigger className="absolute inset-y-0 right-0 w-8 text-muted-foreground" aria-label={t("Catalog language")}>
          ▾
        </Combobox.Trigger>
      </Combobox.InputGroup>
      <Combobox.Portal>
        <Combobox.Positioner className="z-50 outline-none" sideOffset={4}>
          <Combobox.Popup className="max-h-80 w-[var(--anchor-width)] min-w-56 overflow-y-auto rounded-lg border border-border bg-popover p-1 text-sm shadow-lg">
            <Combobox.Empty>
              <p className="px-2 py-3 text-muted-foreground">{t("No matching languages.")}</p>
            </Combobox.Empty>
            <Combobox.List>
              {(option: LanguageOption) => (
                <Combobox.Item key={option.value} value={option} className="flex cursor-default justify-between gap-3 rounded-md px-2 py-1.5 data-highlighted:bg-accent">
                  <span>{option.label}</span>
                  <span className="text-muted-foreground">{option.count}</span>
                </Combobox.Item>
              )}
            </Combobox.List>
          </Combobox.Popup>
        </Combobox.Positioner>
      </Combobox.Portal>
    </Combobox.Root>
  );
}

interface CardProps {
  row: CatalogRow;
  native: boolean;
  busy: boolean;
  downloads: DownloadController;
  onOpen: () => void;
  onDownload: () => void;
  onDetails: () => void;
  audioEdition: PublisherEdition | null;
  onBrowseAudio: (edition: PublisherEdition) => void;
}

function downloadLabel(row: CatalogRow, native: boolean): string {
  if (native) return row.bundled ? "Add to library" : "Download";
  return row.downloadUrl?.endsWith(".zip") ? "Download ZIP" : "Read at publisher";
}

function CatalogCard({ row, native, busy, downloads, onOpen, onDownload, onDetails, audioEdition, onBrowseAudio }: CardProps) {
  const { t } = useTranslation();
  const [cover, tint] = coverColoursOf(row.id);
  const state = rowState(row, native);
  const { active } = useStore(downloads);
  const downloading = active?.targetId === row.id;
  const languageName = row.languageName || row.language;
  const stateText = {
    installed: t("Saved offline"),
    bundled: t("Included with app"),
    size: `${megabytes(row.downloadBytes ?? 0)} MB`,
    planned: t("Coming later"),
    publisher: t("Publisher edition"),
  }[state];
  return (
    <li
      className="flex gap-4 rounded-2xl border border-border bg-card p-4"
      data-catalog-id={row.id}
      data-installed={row.installedId != null ? "true" : "false"}
      style={{ "--catalog-cover": cover, "--catalog-tint": tint } as React.CSSProperties}
    >
      <BibleCover row={row} />
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex items-start justify-between gap-2">
          <h3 className="font-semibold leading-snug" lang={row.language} dir={row.direction === "rtl" ? "rtl" : "ltr"}>
            {row.name}
          </h3>
          <button
            type="button"
            className="shrink-0 rounded-md px-1.5 py-0.5 text-xs text-muted-foreground hover:bg-accent"
            title={`${row.name} · ${t("Source & attribution")}`}
            onClick={onDetails}
          >
            {t("Source & attribution")}
          </button>
        </div>
        {row.englishName && row.englishName !== row.name && <p className="text-sm text-muted-foreground">{row.englishName}</p>}
        {row.description && <p className="line-clamp-2 text-sm text-muted-foreground">{row.description}</p>}
        <div className="flex flex-wrap gap-1 text-xs">
          {row.bundled && native && <span className="rounded-full bg-muted px-2 py-0.5">{t("Included offline")}</span>}
          <span className="rounded-full bg-muted px-2 py-0.5">{languageName}</span>
          <span className="rounded-full bg-muted px-2 py-0.5">
            {row.bookCount ? fill(t("{n} books"), { n: row.bookCount }) : t("Coverage to confirm")}
          </span>
        </div>
        {downloading ? (
          <div className="mt-auto pt-2">
            <CardDownloadProgress controller={downloads} targetId={row.id} />
          </div>
        ) : (
        <div className="mt-auto flex items-center justify-between gap-2 pt-2">
          <span className="whitespace-nowrap text-sm font-medium" data-state={state}>
            {stateText}
          </span>
          {audioEdition && (
            <button type="button" className={`${button} ml-auto shrink-0 whitespace-nowrap border border-border`} onClick={() => onBrowseAudio(audioEdition)}>
              {t("Browse audio")}
            </button>
          )}
          {row.installedId != null ? (
            <button type="button" className={`${button} shrink-0 whitespace-nowrap bg-primary text-primary-foreground`} disabled={busy} onClick={onOpen}>
              {t("Open Bible")}
            </button>
          ) : row.downloadUrl ? (
            <button type="button" className={`${button} shrink-0 whitespace-nowrap bg-primary text-primary-foreground`} disabled={busy} onClick={onDownload}>
              {t(downloadLabel(row, native))}
            </button>
          ) : (
            row.sourceUrl && (
              <button type="button" className={`${button} border border-border`} disabled={busy} onClick={() => void openUrl(row.sourceUrl!)}>
                {t("View publisher")}
              </button>
            )
          )}
        </div>
        )}
      </div>
    </li>
  );
}

interface DetailsProps {
  row: CatalogRow | null;
  attribution: string;
  blocked: boolean;
  onClose: () => void;
  onOpen: () => void;
  onRemove: (translationId: number) => Promise<void>;
}

/** "Bible information": source, licence and attribution; for an installed row, open and remove. */
function DetailsDialog({ row, attribution, blocked, onClose, onOpen, onRemove }: DetailsProps) {
  const { t } = useTranslation();
  const [confirming, setConfirming] = useState(false);
  const [removing, setRemoving] = useState(false);
  const [failure, setFailure] = useState("");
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
  return (
    <Dialog.Root open={row !== null} onOpenChange={(open) => !open && close()}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Popup className="fixed left-1/2 top-1/2 z-50 flex max-h-[85vh] w-[min(44rem,92vw)] -translate-x-1/2 -translate-y-1/2 flex-col gap-3 overflow-y-auto rounded-2xl border border-border bg-background p-5 shadow-xl">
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
                    <button type="button" className={`${button} border border-border`} disabled={removing} onClick={() => setConfirming(false)}>
                      {t("Keep Bible")}
                    </button>
                    <button type="button" className={`${button} bg-destructive text-white`} disabled={removing || blocked} onClick={() => void remove()}>
                      {removing ? t("Removing…") : t("Remove Bible")}
                    </button>
                  </div>
                </div>
              ) : (
                <div className="flex justify-end gap-2">
                  {installed && (
                    <>
                      <button type="button" className={`${button} border border-border`} disabled={blocked} onClick={() => setConfirming(true)}>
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
