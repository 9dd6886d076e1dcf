// Home, the start page: the date and a greeting, where the user left off, shortcuts, today's
// plan readings, the recently opened chapters, the latest notes and the latest highlight. The
// sections follow the Home switches of the app preferences.

import { useEffect } from "react";
import { isNative } from "../native/bridge";
import type { Note, ReadingPosition, SavedPassage, Translation } from "../native/types";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { defaultTranslation } from "../preferences/appPreferences";
import { fill, useTranslation } from "../preferences/i18n";
import { useLastActivity } from "../preferences/lastActivity";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { builtPages, type Page } from "../shared/pages";
import { HomeDraftsCard } from "../notes/DraftsCard";
import { useNoteEditors } from "../notes/NoteEditors";
import { useStore, useStoreSelection } from "../stores/store";
import { useOpenSavedPassage } from "./BookmarksScreen";
import { planProgress, todaysTarget, type ReadingPlan } from "./plans";
import { passageLabel, resolvePassage } from "./savedPassage";
import { VerseOfTheDayCard } from "./daily/VerseOfTheDay";
import { ProgressBar } from "../shared/ProgressBar";
import { primaryButton, secondaryButton, StatusLine } from "../shared/StatusLine";

export function greeting(hour: number): string {
  return hour < 12 ? "Good morning." : hour < 18 ? "Good afternoon." : "Good evening.";
}

const card = "flex flex-col gap-2 rounded-2xl border border-border bg-card p-5";

export function HomeScreen() {
  const { t } = useTranslation();
  const preferences = useAppPreferences();
  const shell = useShell();
  const now = new Date();
  const locale = preferences.dateLocale === "system" ? undefined : preferences.dateLocale === "am" ? "am-ET" : "en-US";
  const dateText = new Intl.DateTimeFormat(locale, { weekday: "long", month: "long", day: "numeric" }).format(now);
  // Shortcuts to pages this build has screens for.
  const shortcuts: Page[] = builtPages(["Bible", "Audio", "Notes", preferences.homeStudy ? "Split view" : "Videos"]);

  return (
    <section className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-6" aria-label={t("Home")}>
      <header className="flex items-end gap-4">
        <div className="flex-1">
          <p className="text-sm text-muted-foreground">{dateText}</p>
          <h2 className="font-display text-3xl font-semibold tracking-tight">{t(greeting(now.getHours()))}</h2>
        </div>
        <button type="button" className={secondaryButton} aria-label={t("Customize Home")} onClick={() => shell.openSettings("Home screen")}>
          {t("Customize")}
        </button>
      </header>
      <HomeDraftsCard />
      <ReadingCard />
      <nav aria-label={t("Your library & study")} className="grid grid-flow-col auto-cols-fr gap-2">
        {shortcuts.map((page) => (
          <button key={page} type="button" className={secondaryButton} onClick={() => shell.navigate(page)}>
            {t(page === "Split view" ? "Workspace" : page === "Bible" ? "Bibles" : page)}
          </button>
        ))}
      </nav>
      {preferences.homeDaily && <HomeVerseCard />}
      {preferences.homePlans && isNative() && <PlansCard />}
      {preferences.homeRecent && <RecentCard />}
      <NotesCard />
      {preferences.homeHighlights && <HighlightsCard />}
    </section>
  );
}

interface HomeReading {
  chosen: Translation | undefined;
  known: ReadingPosition | null;
  resolved: ReadingPosition | null;
  readingPassage: SavedPassage | null;
}

/** The reading card's Bible and place: the last reading activity's passage when it resolves in
 * the library, else the library's position when it belongs to the chosen Bible, else the chosen
 * Bible's first chapter. Only Bibles with chapters count. */
function useHomeReading(): HomeReading {
  const preferences = useAppPreferences();
  const stores = useShellStores();
  const library = useStoreSelection(stores.library, (state) => state.library);
  const { activity } = useLastActivity();
  const translations = library.translations.filter((tr) => tr.books.some((b) => b.chapters.length > 0));
  const readingPassage: SavedPassage | null = activity?.passage ?? null;
  const resolved = readingPassage ? resolvePassage(readingPassage, translations) : null;
  const position = library.position;
  const chosen: Translation | undefined =
    (resolved && translations.find((tr) => tr.id === resolved.translationId)) ||
    (position && translations.find((tr) => tr.id === position.translationId)) ||
    defaultTranslation(translations, preferences);
  const known = !chosen
    ? null
    : (resolved ?? (position && position.translationId === chosen.id ? position : null) ?? { translationId: chosen.id, bookCode: chosen.books[0].code, chapter: chosen.books[0].chapters[0] });
  return { chosen, known, resolved, readingPassage };
}

function HomeVerseCard() {
  const { chosen } = useHomeReading();
  return <VerseOfTheDayCard preferredId={chosen?.id ?? null} />;
}

function ReadingCard() {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const state = useStore(stores.library);
  const { activity } = useLastActivity();
  const openSaved = useOpenSavedPassage();
  const { chosen, known, resolved, readingPassage } = useHomeReading();
  const translations = state.library.translations.filter((tr) => tr.books.some((b) => b.chapters.length > 0));

  // An unfinished recording is offered first.
  if (activity?.kind === "audio" && !activity.completed) {
    const seconds = Math.floor(activity.seconds);
    return (
      <div className={card} data-home-listening="">
        <h3 className="font-display text-2xl font-semibold">{activity.name}</h3>
        <p className="text-sm text-muted-foreground">
          {fill(t("Paused at {minutes}:{seconds}"), { minutes: Math.floor(seconds / 60), seconds: String(seconds % 60).padStart(2, "0") })}
        </p>
        <div className="flex flex-wrap gap-2">
          <button type="button" className={primaryButton} onClick={() => void stores.playback.playItem(activity.sourceId)}>{t("Continue listening")}</button>
          {known && (
            <button type="button" className={secondaryButton} onClick={() => (resolved && readingPassage ? openSaved(readingPassage) : shell.openPassage?.(known))}>
              {t("Read instead")}
            </button>
          )}
        </div>
      </div>
    );
  }
  if (state.loading) return <div className={card} role="status">{t("Opening your library…")}</div>;
  if (state.error)
    return (
      <div className={card} role="alert">
        <h3 className="font-semibold">{t("Your library could not be loaded")}</h3>
        <p className="text-sm">{t(state.error)}</p>
        <button type="button" className={secondaryButton} onClick={() => void stores.library.reload().catch(() => {})}>{t("Retry library")}</button>
      </div>
    );
  if (translations.length === 0)
    return (
      <div className={card}>
        <h3 className="font-display text-xl font-semibold">{t("Your Bible, close at hand.")}</h3>
        <p className="text-sm text-muted-foreground">{t(isNative() ? "Add a Bible and make yourself at home." : "Open the app to keep your reading offline.")}</p>
        <button type="button" className={primaryButton} onClick={() => shell.navigate("Catalog")}>{t(isNative() ? "Quick setup" : "Browse Bibles")}</button>
      </div>
    );
  if (!chosen || !known) return null;
  const book = chosen.books.find((b) => b.code === known.bookCode);
  const heading = known.chapter === 0 ? `${book?.name ?? known.bookCode} — ${t("Introduction")}` : `${book?.name ?? known.bookCode} ${known.chapter}`;
  const continuing = !!state.library.position || activity?.kind === "reading";
  return (
    <div className={card} data-home-reading="">
      <h3 className="font-display text-2xl font-semibold">{heading}</h3>
      <p className="text-sm text-muted-foreground">{chosen.name}</p>
      <button
        type="button"
        className={`${primaryButton} self-start`}
        onClick={() => (resolved && readingPassage ? openSaved(readingPassage) : shell.openPassage?.(known))}
      >
        {t(continuing ? "Continue reading" : "Start reading")}
      </button>
    </div>
  );
}

function PlansCard() {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const state = useStore(stores.personal);
  const openSaved = useOpenSavedPassage();
  const plans = (state.plans as unknown as ReadingPlan[]).filter((p) => !p.archived);
  if (plans.length === 0 && !state.error) return null;
  const due = plans.map((plan) => ({ plan, target: todaysTarget(plan, shell.today) })).filter((entry) => entry.target !== null).slice(0, 2);
  return (
    <div className={card} aria-labelledby="home-plans-title" role="region">
      <h3 id="home-plans-title" className="font-semibold">{t("Your daily reading")}</h3>
      <StatusLine state={state} store={stores.personal} />
      {due.map(({ plan, target }) => {
        const day = plan.days[target!.day];
        const progress = planProgress(plan);
        return (
          <div key={plan.id} className="flex flex-col gap-1" data-home-plan={plan.id}>
            <span className="font-medium">{plan.title}</span>
            <span className="text-sm text-muted-foreground">
              {fill(t("Day {n}"), { n: target!.day + 1 })} · {day.passages.map(passageLabel).join(" · ")}
            </span>
            <div className="flex items-center gap-2 text-xs">
              <ProgressBar className="flex-1" value={progress.percent} label={plan.title} />
              <span>{progress.percent}%</span>
            </div>
            <button type="button" className={`${primaryButton} self-start`} onClick={() => openSaved(day.passages[target!.passage])}>
              {t("Continue today’s reading")}
            </button>
          </div>
        );
      })}
      {due.length === 0 && plans.length > 0 && (
        <p className="text-sm">{t(plans.every((p) => planProgress(p).percent === 100) ? "Your reading plans are complete" : "Your daily readings are up to date")}</p>
      )}
      <button type="button" className={`${secondaryButton} self-start`} onClick={() => shell.navigate("Plans")}>{t("View plans")}</button>
    </div>
  );
}

function RecentCard() {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const history = useStore(stores.history);
  if (history.entries.length === 0 && !history.error) return null;
  return (
    <div className={card} role="region" aria-labelledby="home-recent-title">
      <h3 id="home-recent-title" className="font-semibold">{t("Recently opened")}</h3>
      {history.error && <p role="alert" className="text-sm">{t(history.error)}</p>}
      {history.entries.slice(0, 2).map((entry) => (
        <button
          key={`${entry.translationId}-${entry.bookCode}-${entry.chapter}`}
          type="button"
          className="text-left text-sm hover:underline"
          onClick={() => shell.openPassage?.({ translationId: entry.translationId, bookCode: entry.bookCode, chapter: entry.chapter })}
        >
          {`${entry.bookName} ${entry.chapter} · ${entry.abbreviation}`}
        </button>
      ))}
      <button type="button" className={`${secondaryButton} self-start`} onClick={() => shell.navigate("History")}>{t("View history")}</button>
    </div>
  );
}

/** The two most recently updated notes; equal times put the higher id first. */
export function recentNotes(notes: readonly Note[]): Note[] {
  return [...notes].sort((a, b) => b.updatedAt - a.updatedAt || b.id - a.id).slice(0, 2);
}

function NotesCard() {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const editors = useNoteEditors();
  const state = useStore(stores.notes);
  if (state.notes.length === 0 && !state.error) return null;
  const notebookName = (note: Note) => (note.notebookId === null ? t("Unfiled") : state.notebooks.find((n) => n.id === note.notebookId)?.name ?? t("Unfiled"));
  const placeOf = (note: Note) =>
    note.bookName && note.chapter !== null ? passageLabel({ bookName: note.bookName, chapter: note.chapter, verses: note.verses } as SavedPassage) : "";
  return (
    <div className={card} role="region" aria-labelledby="home-notes-title">
      <h3 id="home-notes-title" className="font-semibold">{t("Recent notes")}</h3>
      {state.loading && state.notes.length === 0 && <p role="status" className="text-sm">{t("Loading notes…")}</p>}
      {state.error && (
        <div role="alert" className="flex items-center gap-2 text-sm">
          <span className="flex-1">{t("Could not load notes")}</span>
          <button type="button" className={secondaryButton} onClick={() => void stores.notes.reload()}>{t("Retry")}</button>
        </div>
      )}
      {recentNotes(state.notes).map((note) => (
        <button key={note.id} type="button" className="flex flex-col text-left text-sm hover:underline" data-home-note={note.id} onClick={() => void editors?.openSavedNote(note)}>
          <span className="font-medium">{note.title || t("Untitled note")}</span>
          <span className="text-xs text-muted-foreground">{[notebookName(note), placeOf(note)].filter(Boolean).join(" · ")}</span>
        </button>
      ))}
      <div className="flex gap-2">
        {isNative() && state.notebooksReady && (
          <button
            type="button"
            className={secondaryButton}
            onClick={() => {
              shell.navigate("Notes");
              void editors?.openNote({ passage: null });
            }}
          >
            {t("New note")}
          </button>
        )}
        <button type="button" className={secondaryButton} onClick={() => shell.navigate("Notes")}>{t("All notes")}</button>
      </div>
    </div>
  );
}

function HighlightsCard() {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  const state = useStore(stores.highlights);
  // Home shows the newest highlight: opened first, it asks for the list at once.
  useEffect(() => stores.highlights.ensureLoaded(), [stores]);
  const first = state.highlights[0];
  if (!first && !state.error && !state.loading) return null;
  if (!first && state.loading) return <div className={card} role="status">{t("Loading highlights…")}</div>;
  return (
    <div className={card} role="region" aria-labelledby="home-highlights-title">
      <h3 id="home-highlights-title" className="font-semibold">{t("Your highlights")}</h3>
      {state.error ? (
        <div role="alert" className="flex items-center gap-2 text-sm">
          <span className="flex-1">{t("Highlights could not be loaded.")}</span>
          <button type="button" className={secondaryButton} onClick={() => void stores.highlights.reload()}>{t("Retry highlights")}</button>
        </div>
      ) : (
        first && (
          <>
            <blockquote className="font-serif text-base" lang={first.language} dir={first.direction === "rtl" ? "rtl" : "ltr"}>{first.text}</blockquote>
            <button
              type="button"
              className="self-start text-sm text-muted-foreground hover:underline"
              data-home-highlight=""
              onClick={() => shell.openPassage({ translationId: first.translationId, bookCode: first.bookCode, chapter: first.chapter, verse: first.verse })}
            >
              {`${first.bookName} ${first.chapter}:${first.verse} · ${first.abbreviation}`}
            </button>
          </>
        )
      )}
      <button type="button" className={`${secondaryButton} self-start`} onClick={() => shell.navigate("Highlights")}>{t("View highlights")}</button>
    </div>
  );
}
