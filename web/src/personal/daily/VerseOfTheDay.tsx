// The verse of the day: the block the daily page shows, and Home's "Verse of the Day" card with
// the devotional's state and the guided prayer.

import { useState } from "react";
import { fill, useTranslation } from "../../preferences/i18n";
import { useShell } from "../../shared/ShellContext";
import { useShellStores } from "../../shared/ShellStores";
import { primaryButton, secondaryButton } from "../../shared/StatusLine";
import { useStore, useStoreSelection } from "../../stores/store";
import { useOpenSavedPassage } from "../BookmarksScreen";
import { passageLabel, resolvePassage } from "../savedPassage";
import { prayerAction, reflectionFor } from "./daily";
import { requestTodaysDevotional } from "./dailyRequest";
import { useDailyVerse, type DailyVerse } from "./dailyVerse";
import { GuidedPrayerDialog } from "./GuidedPrayerDialog";

/** Opens the verse's passage, or sends the user to the catalog for its Bible. */
function useOpenVerse(): (verse: DailyVerse) => void {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const openSaved = useOpenSavedPassage();
  return (verse) => {
    if (resolvePassage(verse.passage, stores.library.getSnapshot().library.translations)) {
      openSaved(verse.passage);
      return;
    }
    shell.navigate("Catalog");
    shell.showMessage(fill(t("Download {abbreviation} to read the full passage. Today’s verse remains available in Daily reading."), { abbreviation: verse.passage.abbreviation }));
  };
}

export function DailyVerseBlock({ verse }: { verse: DailyVerse }) {
  const openVerse = useOpenVerse();
  return (
    <>
      <blockquote className="whitespace-pre-line font-serif text-xl leading-relaxed" lang={verse.passage.language} dir={verse.direction} data-daily-verse="">
        {verse.text}
      </blockquote>
      <button type="button" className="self-start text-sm text-muted-foreground hover:underline" data-daily-reference="" onClick={() => openVerse(verse)}>
        {`${passageLabel(verse.passage)} · ${verse.passage.abbreviation}`}
      </button>
    </>
  );
}

/** Home's card; the preferred Bible is that of the reading card. */
export function VerseOfTheDayCard({ preferredId }: { preferredId: number | null }) {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const daily = useStore(stores.daily);
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const [praying, setPraying] = useState(false);
  const reflection = reflectionFor(shell.today);
  const verse = useDailyVerse(reflection, translations, preferredId);
  const record = daily.records.find((r) => r.date === shell.today);
  const done = record?.devotionalCompleted ?? false;
  return (
    <section className="flex flex-col gap-3 rounded-2xl border border-border bg-card p-5" aria-labelledby="home-verse-title" data-home-verse="">
      <h3 id="home-verse-title" className="text-sm font-semibold uppercase tracking-wide text-muted-foreground">{t("Verse of the Day")}</h3>
      <DailyVerseBlock verse={verse} />
      <div className="flex flex-wrap gap-2">
        <button
          type="button"
          className={secondaryButton}
          onClick={() => {
            requestTodaysDevotional();
            shell.navigate("Daily");
          }}
        >
          {done && <span aria-hidden="true">✓</span>}
          {t("Today’s devotional")}
          {done && <span className="sr-only">{t("Devotional completed")}</span>}
        </button>
        <button type="button" className={primaryButton} disabled={daily.loading || !!daily.error} onClick={() => setPraying(true)}>
          {t(prayerAction(record?.prayerStep ?? 0, "Guided prayer"))}
        </button>
      </div>
      {praying && <GuidedPrayerDialog date={shell.today} onClose={() => setPraying(false)} />}
    </section>
  );
}
