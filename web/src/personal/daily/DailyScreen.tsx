// The "Daily reading" page: the reflection of the chosen date with its verse, the devotional
// toggle and the guided prayer; the devotion links; the Scripture prayer of the day. A section
// with nothing to show in this build (no article library, no devotion links) has no tab.

import { useState } from "react";
import { isNative } from "../../native/bridge";
import { errorText } from "../../native/errors";
import { useAppPreferences } from "../../preferences/AppPreferencesProvider";
import { bibleKey } from "../../preferences/appPreferences";
import { fill, useTranslation } from "../../preferences/i18n";
import { isBuilt } from "../../shared/pages";
import { useShell } from "../../shared/ShellContext";
import { useShellStores } from "../../shared/ShellStores";
import { primaryButton, secondaryButton } from "../../shared/StatusLine";
import { useStore, useStoreSelection } from "../../stores/store";
import { dayNumber } from "../savedPassage";
import { prayerAction, reflectionFor, scripturePrayerFor } from "./daily";
import { useDevotionalRequests } from "./dailyRequest";
import { useDailyVerse } from "./dailyVerse";
import { GuidedPrayerDialog } from "./GuidedPrayerDialog";
import { DailyVerseBlock } from "./VerseOfTheDay";
import { devotionLinks, openOutside, prayerLinks, type OutsideLink } from "./outsideLinks";

type Tab = "Reflection" | "Devotions" | "Prayers";

/** The sections that have something to show: "Devotions" holds only the article library's card
 * and the devotion links. */
export function dailyTabs(corvane: boolean, links: readonly OutsideLink[]): Tab[] {
  return corvane || links.length > 0 ? ["Reflection", "Devotions", "Prayers"] : ["Reflection", "Prayers"];
}
const card = "flex flex-col gap-3 rounded-2xl border border-border bg-card p-5";

export function DailyScreen() {
  const { t } = useTranslation();
  const shell = useShell();
  const [picked, setPicked] = useState<string | null>(null);
  const [chosen, setTab] = useState<Tab>("Reflection");
  const tabs = dailyTabs(isBuilt("Corvane"), devotionLinks);
  const tab = tabs.includes(chosen) ? chosen : "Reflection";
  // Home's "Today's devotional" brings back today's reflection.
  const requests = useDevotionalRequests();
  const [followed, setFollowed] = useState(requests);
  if (requests !== followed) {
    setFollowed(requests);
    setTab("Reflection");
    setPicked(null);
  }
  // A picked date stays; otherwise the page follows today as the day rolls over.
  const date = picked !== null && picked <= shell.today ? picked : shell.today;
  return (
    <section className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-6" aria-labelledby="daily-title">
      <header className="flex flex-wrap items-end gap-3">
        <h2 id="daily-title" className="flex-1 font-display text-2xl font-semibold tracking-tight">{t("Daily reading")}</h2>
        <label className="flex flex-col gap-1 text-sm">
          <span className="text-muted-foreground">{t("Reading date")}</span>
          <input
            type="date"
            className="h-9 rounded-lg border border-input bg-background px-2"
            value={date}
            max={shell.today}
            onChange={(event) => {
              const value = event.target.value;
              if (dayNumber(value) !== null && value <= shell.today) setPicked(value === shell.today ? null : value);
            }}
          />
        </label>
      </header>
      <div role="tablist" aria-label={t("Daily reading sections")} className="flex gap-1 rounded-xl bg-muted p-1">
        {tabs.map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            id={`daily-tab-${name}`}
            aria-selected={tab === name}
            aria-controls={`daily-panel-${name}`}
            className={`flex-1 rounded-lg px-3 py-1.5 text-sm font-medium ${tab === name ? "bg-background shadow-sm" : "text-muted-foreground"}`}
            onClick={() => setTab(name)}
          >
            {t(name)}
          </button>
        ))}
      </div>
      <div role="tabpanel" id={`daily-panel-${tab}`} aria-labelledby={`daily-tab-${tab}`} className="flex flex-col gap-4">
        {tab === "Reflection" && <ReflectionTab date={date} />}
        {tab === "Devotions" && <DevotionsTab />}
        {tab === "Prayers" && <PrayersTab date={date} />}
      </div>
    </section>
  );
}

function ReflectionTab({ date }: { date: string }) {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const stores = useShellStores();
  const daily = useStore(stores.daily);
  const library = useStoreSelection(stores.library, (state) => state.library);
  const [error, setError] = useState("");
  const [praying, setPraying] = useState(false);
  const reflection = reflectionFor(date);
  const wanted = preferences.defaultBible?.toLowerCase();
  const preferred = (wanted ? library.translations.find((tr) => bibleKey(tr).toLowerCase() === wanted)?.id : undefined) ?? library.position?.translationId ?? null;
  const verse = useDailyVerse(reflection, library.translations, preferred);
  const record = daily.records.find((r) => r.date === date) ?? { date, devotionalCompleted: false, prayerStep: 0, updatedAt: 0 };
  const ready = isNative() && !daily.loading && !daily.error;

  const toggle = () => {
    setError("");
    stores.daily.save({ ...record, devotionalCompleted: !record.devotionalCompleted }).catch((e) => setError(t(errorText(e))));
  };

  return (
    <>
      <section className={card} aria-labelledby="daily-scripture">
        <h3 id="daily-scripture" className="text-sm font-semibold uppercase tracking-wide text-muted-foreground">{t("Today’s Scripture")}</h3>
        <DailyVerseBlock verse={verse} />
      </section>
      <article className={card} aria-label={t("Daily devotional")}>
        <p className="text-xs text-muted-foreground">{t("Original Eluvora reflection · English")}</p>
        <h3 className="font-display text-xl font-semibold" lang="en">{reflection.title}</h3>
        {reflection.devotional.map((paragraph) => (
          <p key={paragraph} className="leading-relaxed" lang="en">{paragraph}</p>
        ))}
        <div className="rounded-xl bg-muted p-3">
          <p className="text-xs font-semibold uppercase tracking-wide text-muted-foreground">{t("Reflect")}</p>
          <p lang="en">{reflection.reflection}</p>
        </div>
      </article>
      {!isNative() && <p className="text-sm text-muted-foreground">{t("The reflections and prayers are available offline in the desktop app. Open it to save your completion progress.")}</p>}
      {daily.error && (
        <div role="alert" className="flex items-center gap-3 text-sm">
          <span className="flex-1">{t(daily.error)}</span>
          <button type="button" className={secondaryButton} onClick={() => void stores.daily.reload()}>{t("Retry daily progress")}</button>
        </div>
      )}
      <div className="flex flex-wrap items-center gap-3">
        <p className="flex-1 text-sm" data-devotional-status="">{t(record.devotionalCompleted ? "Devotional completed" : "Take your time with today’s reflection.")}</p>
        <button type="button" className={secondaryButton} disabled={!ready || daily.saving} onClick={toggle}>
          {t(record.devotionalCompleted ? "Mark unread" : "Mark devotional complete")}
        </button>
      </div>
      {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
      <section className={card} aria-labelledby="daily-prayer">
        <h3 id="daily-prayer" className="font-semibold">{t("A moment of prayer")}</h3>
        <p className="text-sm text-muted-foreground">{t("Four prompts to give thanks, be honest, ask for help, and go in peace.")}</p>
        {record.prayerStep > 0 && (
          <p className="text-sm" data-prayer-status="">
            {record.prayerStep >= 4 ? t("Prayer completed") : fill(t("{n} of 4 steps completed"), { n: record.prayerStep })}
          </p>
        )}
        <button type="button" className={`${primaryButton} self-start`} onClick={() => setPraying(true)} data-begin-prayer="">
          {t(prayerAction(record.prayerStep, "Begin prayer"))}
        </button>
      </section>
      <p className="text-xs text-muted-foreground">
        {t("Eluvora’s original English reflections and prayers follow a 30-day cycle. Scripture uses an available installed translation, or the bundled public-domain World English Bible verse.")}
      </p>
      {praying && <GuidedPrayerDialog date={date} onClose={() => setPraying(false)} />}
    </>
  );
}

function LinkList({ title, links }: { title: string; links: readonly OutsideLink[] }) {
  const { t } = useTranslation();
  const shell = useShell();
  if (links.length === 0) return null;
  return (
    <section className={card} aria-label={t(title)}>
      <h3 className="font-semibold">{t(title)}</h3>
      {links.map((link) => (
        <button key={link.url} type="button" className="flex flex-col text-left hover:underline" onClick={() => void openOutside(link.url).catch(() => shell.showMessage(t("Could not open the source website.")))}>
          <span className="font-medium">{link.title}</span>
          <span className="text-xs text-muted-foreground">{link.publisher}</span>
        </button>
      ))}
    </section>
  );
}

function DevotionsTab() {
  const { t } = useTranslation();
  const shell = useShell();
  return (
    <>
      {isBuilt("Corvane") && (
        <button type="button" className={`${card} text-left hover:bg-muted`} onClick={() => shell.navigate("Corvane")}>
          <span className="font-semibold">{t("Corvane library")}</span>
          <span className="text-sm text-muted-foreground">{t("Devotions and Bible studies in Amharic and English")}</span>
        </button>
      )}
      <LinkList title="Online devotions" links={devotionLinks} />
    </>
  );
}

function PrayersTab({ date }: { date: string }) {
  const { t } = useTranslation();
  const shell = useShell();
  const prayer = scripturePrayerFor(date);
  return (
    <>
      <LinkList title="Online prayers" links={prayerLinks} />
      <section className={card} aria-labelledby="daily-scripture-prayer">
        <h3 id="daily-scripture-prayer" className="font-semibold">{t("Daily Scripture prayer")}</h3>
        <p className="text-sm text-muted-foreground">{fill(t("{reference} · World English Bible"), { reference: prayer.reference })}</p>
        <p className="whitespace-pre-line font-serif text-lg leading-relaxed" lang="en" data-scripture-prayer="">{prayer.verses}</p>
        {prayer.sourceUrl && (
          <button type="button" className={`${secondaryButton} self-start`} onClick={() => void openOutside(prayer.sourceUrl).catch(() => shell.showMessage(t("Could not open the source website.")))}>
            {prayer.reference}
          </button>
        )}
      </section>
    </>
  );
}
