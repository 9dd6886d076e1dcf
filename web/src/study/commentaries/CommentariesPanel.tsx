// The commentaries panel of the study tools: for one verse of an open chapter, the quotations of
// the saved commentary sources that apply to it, a choice of which source to show for this Bible,
// the built-in catalog's commentaries to download, importing a commentary JSON file, and the
// saved sources with their removal. Quotations are shown as text, never as markup.

import { useCallback, useEffect, useMemo, useState } from "react";
import { CardDownloadProgress } from "../../downloads/DownloadProgressView";
import { isCancellation, megabytes, type DownloadController } from "../../downloads/downloadController";
import { useStore } from "../../stores/store";
import { isNative, opener } from "../../native/bridge";
import { errorText } from "../../native/errors";
import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { fill, useTranslation } from "../../preferences/i18n";
import {
  chooseCommentaries,
  commentaryCatalog,
  entryIdentity,
  getCommentarySources,
  getPassageCommentaries,
  importPassageCommentaries,
  MAX_COMMENTARY_FILE_BYTES,
  mergeReplies,
  removePassageCommentaries,
  tooLargeMessage,
  verseNumbers,
  type CommentarySource,
  type PassageCommentaries,
} from "./commentaries";
import { CommentaryImportDialog, commentarySourceName } from "./CommentaryImportDialog";
import { emphasisOf } from "../emphasis";
import { EmphasisRuns } from "../EmphasisText";

export interface CommentariesPanelProps {
  bookCode: string;
  chapter: number;
  /** The verse label studied ("16", "16-18"). */
  verse: string;
  /** The shown Bible: its key for the stored choice and its language. */
  bible: { abbreviation: string; language: string };
  downloads: DownloadController;
  active?: boolean;
}

interface Loaded {
  reply: PassageCommentaries;
  /** Every saved source, whatever the book. */
  saved: CommentarySource[];
  numbered: boolean;
}

const button = "h-8 rounded-lg border border-border px-3 text-sm font-medium hover:bg-accent disabled:opacity-50";

export function CommentariesPanel(props: CommentariesPanelProps) {
  const { t, language } = useTranslation();
  const preferences = useAppPreferences();
  const { active: runningDownload } = useStore(props.downloads);
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const [revision, setRevision] = useState(0);
  const [languageFilter, setLanguageFilter] = useState<"all" | "am" | "en">("all");
  const native = isNative();
  const bibleKey = `${props.bible.language}/${props.bible.abbreviation}`.toLowerCase();
  const choice = preferences.commentaryByBible[bibleKey];
  const reload = useCallback(() => setRevision((value) => value + 1), []);

  useEffect(() => {
    if (!native || props.active === false) return;
    // A reply that arrives after the verse changed is dropped.
    let current = true;
    const numbers = verseNumbers(props.verse);
    setLoading(true);
    const work = async (): Promise<Loaded> => {
      const saved = await getCommentarySources(null);
      if (numbers.length === 0) {
        const sources = await getCommentarySources(props.bookCode);
        return { reply: { sources, entries: [] }, saved, numbered: false };
      }
      const replies = await Promise.all(numbers.map((number) => getPassageCommentaries(props.bookCode, props.chapter, number)));
      return { reply: mergeReplies(replies), saved, numbered: true };
    };
    work().then(
      (result) => current && (setLoaded(result), setLoading(false)),
      (failure) => current && (setError(errorText(failure)), setLoading(false)),
    );
    return () => {
      current = false;
    };
  }, [native, props.active, props.bookCode, props.chapter, props.verse, revision]);

  const shown = useMemo(() => (loaded ? chooseCommentaries(loaded.reply, choice, props.bible.language) : null), [loaded, choice, props.bible.language]);
  const bookSources = loaded?.reply.sources.filter((source) => source.coversBook) ?? [];
  const savedChecksums = new Set(loaded?.saved.map((source) => source.sha256) ?? []);
  const names = new Map(loaded?.saved.map((source) => [source.id, source.name]) ?? []);

  if (!native) return <p className="text-sm text-muted-foreground">{t("Open the installed app to use your offline Bible and study library.")}</p>;

  const choose = (value: string) => {
    const next = { ...preferences.commentaryByBible };
    if (value === "") delete next[bibleKey];
    else next[bibleKey] = value;
    preferences.update({ commentaryByBible: next });
  };

  const importFile = async (file: File) => {
    if (file.size > MAX_COMMENTARY_FILE_BYTES) {
      setError(t(tooLargeMessage));
      return;
    }
    setSaving(true);
    try {
      await importPassageCommentaries(commentarySourceName(file.name, await file.text()), file);
      reload();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  };

  const remove = async (source: CommentarySource) => {
    try {
      await removePassageCommentaries(source.id);
      reload();
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const download = async (id: string, name: string) => {
    try {
      await props.downloads.commentary(id, name);
      reload();
    } catch (failure) {
      if (!isCancellation(failure)) setError(errorText(failure));
    }
  };

  let message = "";
  if (loaded && shown) {
    if (loaded.reply.sources.length > 0 && bookSources.length === 0) message = "No saved commentary covers this book.";
    else if (!loaded.numbered) message = "This verse label has no verified mapping to the commentary numbering.";
    else if (shown.groups.length === 0)
      message = shown.chosen ? "This commentary has no entry for this verse." : "Your commentaries have no entry for this verse.";
  }
  const catalog = [...commentaryCatalog]
    .filter((entry) => languageFilter === "all" || (entry.language ?? "en") === languageFilter)
    .sort((a, b) => Number((b.language ?? "en") === "am") - Number((a.language ?? "en") === "am"));

  return (
    <section aria-label={t("Commentaries")} className="flex flex-col gap-4 text-sm">
      {error && (
        <div role="alert" className="flex items-start justify-between gap-3 rounded-xl border border-destructive/40 bg-destructive/10 p-3">
          <span>{error}</span>
          <button type="button" className="shrink-0 rounded-md px-2 py-1 text-xs font-medium hover:bg-accent" onClick={() => setError("")}>
            {t("Dismiss")}
          </button>
        </div>
      )}

      <label className="flex flex-col gap-1">
        <span className="font-medium">{t("Commentary")}</span>
        <select
          className="h-9 rounded-lg border border-border bg-background px-2"
          value={choice ?? ""}
          onChange={(event) => choose(event.target.value)}
          aria-label={t("Commentary")}
        >
          {/* A kept choice whose source no longer covers this book names none of the options:
              the select says so instead of showing an empty line. */}
          {choice && choice !== "all" && !bookSources.some((source) => source.sha256 === choice) && (
            <option value={choice} disabled hidden>
              {t("Select commentary")}
            </option>
          )}
          <option value="">{t("Automatic (Bible language)")}</option>
          <option value="all">{t("All commentaries")}</option>
          {bookSources.map((source) => (
            <option key={source.id} value={source.sha256}>
              {source.name}
            </option>
          ))}
        </select>
      </label>

      {loading && !loaded && <p className="text-muted-foreground">{t("Loading study data…")}</p>}
      {message && <p className="text-muted-foreground">{t(message)}</p>}
      {shown?.fallback && <p className="text-muted-foreground">{t("Showing another saved commentary for this passage.")}</p>}

      {shown?.groups.map((group) => (
        <article key={group.source.id} className="flex flex-col gap-3 rounded-xl border border-border p-3" aria-label={group.source.name}>
          <h3 className="font-display text-base font-semibold">{group.source.name}</h3>
          {group.entries.map((entry) => (
            <div key={entryIdentity(entry)} className="flex flex-col gap-1" data-commentary-entry={entryIdentity(entry)}>
              <p className="font-medium">
                {entry.author}
                {entry.endVerse !== undefined && (
                  <span className="ml-2 text-xs text-muted-foreground">
                    {props.chapter}:{entry.startVerse}–{entry.endVerse}
                  </span>
                )}
              </p>
              <p className="text-xs text-muted-foreground">{entry.source.trim() ? entry.source : t("Work title not supplied in this source.")}</p>
              {entry.quote.trim() ? (
                <p className="whitespace-pre-wrap leading-relaxed">
                  <EmphasisRuns text={entry.quote} spans={emphasisOf(entry.emphasis, "quote", entry.quote)} />
                </p>
              ) : (
                <p className="italic text-muted-foreground">{t("The source retains an empty quotation here.")}</p>
              )}
            </div>
          ))}
        </article>
      ))}

      <details className="rounded-xl border border-border p-3" open={loaded ? loaded.saved.length === 0 : undefined}>
        <summary className="cursor-pointer font-medium">{t("Download commentaries")}</summary>
        <div className="mt-3 flex flex-col gap-3">
          <p className="text-muted-foreground">{t("Check verse numbering when editions differ.")}</p>
          <label className="flex items-center gap-2">
            <span>{t("Language")}</span>
            <select
              className="h-8 rounded-lg border border-border bg-background px-2"
              value={languageFilter}
              onChange={(event) => setLanguageFilter(event.target.value as "all" | "am" | "en")}
            >
              <option value="all">{t("All")}</option>
              <option value="am">አማርኛ</option>
              <option value="en">{t("English")}</option>
            </select>
          </label>
          {catalog.map((entry) => {
            const saved = savedChecksums.has(entry.sourceSha256);
            return (
              <div key={entry.id} className="flex flex-col gap-1 rounded-lg border border-border p-3" aria-label={entry.name}>
                <p className="font-medium">{entry.name}</p>
                <p className="text-muted-foreground">{entry.description}</p>
                <p className="text-xs text-muted-foreground">
                  {fill(t("{language} · {count} passages"), {
                    language: (entry.language ?? "en") === "am" ? "አማርኛ" : t("English"),
                    count: entry.passageCount.toLocaleString(language === "am" ? "am-ET" : "en-US"),
                  })}
                </p>
                {saved ? (
                  <p className="text-xs font-medium">{t("Saved to your offline library.")}</p>
                ) : (
                  <button
                    type="button"
                    className={button + " self-start"}
                    disabled={loading || saving || runningDownload !== null}
                    onClick={() => void download(entry.id, entry.name)}
                  >
                    {fill(t("Download · {size} MB"), { size: megabytes(entry.downloadBytes) })}
                  </button>
                )}
                <CardDownloadProgress controller={props.downloads} targetId={entry.id} />
                <details>
                  <summary className="cursor-pointer text-xs">{t("Source & attribution")}</summary>
                  <p className="mt-1 text-xs text-muted-foreground">{entry.attribution}</p>
                  <div className="mt-1 flex gap-3 text-xs">
                    {entry.sourceUrl && (
                      <button type="button" className="underline" onClick={() => void opener.openUrl(entry.sourceUrl).catch((failure) => setError(errorText(failure)))}>
                        {t("Source collection")}
                      </button>
                    )}
                    {entry.licenseUrl && entry.licenseUrl !== entry.sourceUrl && (
                      <button type="button" className="underline" onClick={() => void opener.openUrl(entry.licenseUrl).catch((failure) => setError(errorText(failure)))}>
                        {t("License")}
                      </button>
                    )}
                  </div>
                </details>
              </div>
            );
          })}
        </div>
      </details>

      <div className="flex flex-col gap-2">
        <CommentaryImportDialog disabled={saving} onFile={(file) => void importFile(file)} />
        {saving && <p className="text-muted-foreground">{t("Saving commentary…")}</p>}
      </div>

      {loaded && loaded.saved.length > 0 && (
        <div className="flex flex-col gap-2">
          <h3 className="font-medium">{t("Saved commentaries")}</h3>
          <ul className="flex flex-col gap-1">
            {loaded.saved.map((source) => (
              <li key={source.id} className="flex items-center justify-between gap-2">
                <span>{names.get(source.id)}</span>
                <button type="button" className={button} aria-label={fill(t("Remove {name}"), { name: source.name })} onClick={() => void remove(source)}>
                  {t("Remove")}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}
