// The "Highlights" page: every highlighted verse across translations, newest first, with a
// search, colour and Bible filters. Opening a highlight hands its verse to the reader.

import { useMemo, useState } from "react";
import { Highlighter, RotateCw } from "lucide-react";
import { isNative } from "../native/bridge";
import type { HighlightEntry } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { cssColor, filterHighlights, palette, resolve } from "../reading-settings/palette";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { useStore } from "../stores/store";
import { EditHighlightPopover } from "./EditHighlightPopover";
import { pageFrame, SavedHeader, SavedState, SearchField } from "../shared/SavedPage";

/** The colour filter's choices: the palette, then any other readable colour in the list, once each. */
export function colorChoices(list: readonly HighlightEntry[]): Array<{ value: string; name: string }> {
  const choices = palette().map((entry) => ({ value: entry.value, name: entry.name }));
  for (const entry of list) {
    const found = resolve(entry.color);
    if (found && !choices.some((choice) => choice.value === found.value)) choices.push({ value: found.value, name: found.name });
  }
  return choices;
}

/** The Bible filter's choices: one per translation in the list, sorted by label. */
export function bibleChoices(list: readonly HighlightEntry[]): Array<{ id: number; label: string }> {
  const byId = new Map<number, string>();
  for (const entry of list) if (!byId.has(entry.translationId)) byId.set(entry.translationId, `${entry.abbreviation} · ${entry.language}`);
  return [...byId].map(([id, label]) => ({ id, label })).sort((a, b) => a.label.localeCompare(b.label));
}

export function HighlightsScreen() {
  const { t } = useTranslation();
  const stores = useShellStores();
  const shell = useShell();
  const state = useStore(stores.highlights);
  const [query, setQuery] = useState("");
  const [color, setColor] = useState<string>("all");
  const [bible, setBible] = useState<number | null>(null);
  const colors = useMemo(() => colorChoices(state.highlights), [state.highlights]);
  const bibles = useMemo(() => bibleChoices(state.highlights), [state.highlights]);
  const shown = useMemo(() => filterHighlights(state.highlights, query, color, bible), [state.highlights, query, color, bible]);
  const filtered = query.trim() !== "" || color !== "all" || bible !== null;
  const total = state.highlights.length;
  const clearFilters = () => {
    setQuery("");
    setColor("all");
    setBible(null);
  };
  const open = (entry: HighlightEntry) => shell.openPassage({ translationId: entry.translationId, bookCode: entry.bookCode, chapter: entry.chapter, verse: entry.verse });
  const select = "h-9 rounded-lg border border-border bg-background px-2 text-sm";

  return (
    <section className={pageFrame} data-highlights-page="">
      <SavedHeader icon={Highlighter} title={t("Highlights")} description={t("Verses to come back to, saved on this device.")} />
      {state.loading && total === 0 ? (
        <p className="text-sm text-muted-foreground">{t("Loading highlights…")}</p>
      ) : state.error ? (
        <div role="alert" className="flex items-center gap-3 rounded-xl border border-border bg-muted px-4 py-3 text-sm">
          <span className="flex-1">
            {t("Could not load highlights:")} {t(state.error)}
          </span>
          <button type="button" className="flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-primary-foreground" onClick={() => void stores.highlights.reload()}>
            <RotateCw className="h-3.5 w-3.5" aria-hidden />
            {t("Retry")}
          </button>
        </div>
      ) : total === 0 ? (
        <SavedState
          title="Keep a verse close"
          text={isNative() ? "Click a verse while reading and choose a highlight color. Your saved verses will appear here." : "Open the desktop app to highlight verses in your Bibles."}
          action="Open the Bible"
          onAction={() => shell.navigate("Bible")}
        />
      ) : (
        <>
          <div role="search" aria-label={t("Filter highlights")} className="flex flex-wrap items-center gap-2">
            <SearchField label={t("Search highlights")} placeholder={t("Search verse text or reference…")} clearLabel={t("Clear highlight search")} value={query} onChange={setQuery} />
            <select aria-label={t("Filter by color")} className={select} value={color} onChange={(event) => setColor(event.target.value)}>
              <option value="all">{t("All colors")}</option>
              {colors.map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {t(choice.name)}
                </option>
              ))}
            </select>
            <select aria-label={t("Filter by Bible")} className={select} value={bible ?? ""} onChange={(event) => setBible(event.target.value ? Number(event.target.value) : null)}>
              <option value="">{t("All Bibles")}</option>
              {bibles.map((choice) => (
                <option key={choice.id} value={choice.id}>
                  {choice.label}
                </option>
              ))}
            </select>
            {filtered && (
              <button type="button" className="h-9 rounded-lg px-3 text-sm hover:bg-accent" onClick={clearFilters}>
                {t("Clear filters")}
              </button>
            )}
          </div>
          <p className="flex justify-between text-xs text-muted-foreground" data-highlights-count="">
            <span>{filtered ? fill(t("{k} of {n} saved verses"), { k: shown.length, n: total }) : fill(t(total === 1 ? "{n} saved verse" : "{n} saved verses"), { n: total })}</span>
            <span>{t("Most recent first")}</span>
          </p>
          {shown.length === 0 ? (
            <SavedState title="No highlights match" text="Try another search, color, or Bible." action="Show all highlights" onAction={clearFilters} />
          ) : (
            <ul className="flex flex-col gap-2">
              {shown.map((entry) => {
                const reference = `${entry.bookName} ${entry.chapter}:${entry.verse}`;
                const name = resolve(entry.color)?.name;
                const swatch = cssColor(entry.color);
                return (
                  <li key={`${entry.translationId}:${entry.bookCode}:${entry.chapter}:${entry.verse}`} className="rounded-xl border border-border px-4 py-3" data-highlight-entry="">
                    <div className="flex items-center gap-2 text-sm">
                      {swatch && name && <span className="h-3 w-3 rounded-full border border-border" style={{ background: swatch }} role="img" aria-label={fill(t("{name} highlight"), { name: t(name) })} />}
                      <button type="button" className="font-medium hover:underline" dir={entry.direction === "rtl" ? "rtl" : "ltr"} lang={entry.language} onClick={() => open(entry)}>
                        {reference}
                      </button>
                      <span className="text-xs text-muted-foreground">{entry.abbreviation}</span>
                      <span className="flex-1" />
                      <EditHighlightPopover entry={entry} store={stores.highlights} />
                      <button type="button" className="h-8 rounded-lg px-2 text-xs hover:bg-accent" onClick={() => open(entry)}>
                        {t("Read chapter")}
                      </button>
                    </div>
                    <p className="mt-1 text-sm" dir={entry.direction === "rtl" ? "rtl" : "ltr"} lang={entry.language}>
                      <mark className="rounded-sm text-foreground" style={{ background: swatch ?? "transparent" }}>
                        {entry.text}
                      </mark>
                    </p>
                  </li>
                );
              })}
            </ul>
          )}
        </>
      )}
    </section>
  );
}
