// "More audio editions": the publisher audio edition list, searched by language or version, eight
// to a page, each opening the publisher audio dialog. Shown only while the list has entries.

import { useState } from "react";
import { fill, useTranslation } from "../preferences/i18n";
import { SearchField } from "../shared/SavedPage";
import { matches } from "./audioLibrary";
import { mediaButton } from "./mediaActions";
import { PublisherAudioDialog } from "./PublisherAudioDialog";
import { providerName, usePublisherEditions, type PublisherEdition } from "./publisherAudio";

const PAGE = 8;

function languageName(code: string, language: string): string {
  try {
    return new Intl.DisplayNames([language], { type: "language" }).of(code) ?? code;
  } catch {
    return code;
  }
}

export function MoreAudioEditions() {
  const { t, language } = useTranslation();
  const editions = usePublisherEditions();
  const [query, setQuery] = useState("");
  const [page, setPage] = useState(0);
  const [open, setOpen] = useState<PublisherEdition | null>(null);
  if (editions.length === 0) return null;

  const found = editions.filter((edition) => matches(query, edition.name, edition.language, languageName(edition.language, language), languageName(edition.language, "en")));
  const pages = Math.max(1, Math.ceil(found.length / PAGE));
  const current = Math.min(page, pages - 1);
  const shown = found.slice(current * PAGE, current * PAGE + PAGE);

  return (
    <section aria-labelledby="more-audio-editions" className="flex flex-col gap-3" data-more-audio="">
      <h3 id="more-audio-editions" className="font-display text-lg font-semibold">
        {t("More audio editions")}
      </h3>
      <SearchField
        label={t("More audio editions")}
        placeholder={t("Language or version…")}
        clearLabel={t("Clear search")}
        value={query}
        onChange={(text) => {
          setQuery(text);
          setPage(0);
        }}
      />
      {shown.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("No matching WordProject audio editions.")}</p>
      ) : (
        <ul className="flex flex-col divide-y divide-border rounded-xl border border-border">
          {shown.map((edition) => (
            <li key={edition.id} className="flex items-center gap-3 px-4 py-2" data-audio-edition={edition.id}>
              <span className="min-w-0 flex-1">
                <span className="block truncate text-sm font-medium">{edition.name}</span>
                <span className="block text-xs text-muted-foreground">{fill(t("{n} books · {provider}"), { n: edition.bookCount || edition.books.length, provider: providerName(edition) })}</span>
              </span>
              <button type="button" className={mediaButton} onClick={() => setOpen(edition)}>
                {t("Browse audio")}
              </button>
            </li>
          ))}
        </ul>
      )}
      {found.length > PAGE && (
        <div className="flex items-center justify-between gap-2 text-sm">
          <button type="button" className={mediaButton} disabled={current === 0} onClick={() => setPage(current - 1)}>
            {t("Previous editions")}
          </button>
          <span className="text-muted-foreground">{fill(t("{first}–{last} of {count}"), { first: current * PAGE + 1, last: current * PAGE + shown.length, count: found.length })}</span>
          <button type="button" className={mediaButton} disabled={current >= pages - 1} onClick={() => setPage(current + 1)}>
            {t("Next editions")}
          </button>
        </div>
      )}
      <PublisherAudioDialog edition={open} onClose={() => setOpen(null)} />
    </section>
  );
}
