// ReaderView: one chapter of one installed translation, with the toolbar (translation, book and
// chapter, reading settings), find in chapter, previous and next, the back/forward list, verse
// selection and highlights. The host is told each time a chapter has been shown (onRead).
// The parts drawn on their own (ChapterText, ReaderToolbar, the notices of ReaderNotices) and the
// hooks of its state (the chapter's loading, its placement in the scroll, its marks, the verse a
// recording reads, find in chapter) have their own files.

import { useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import ChevronLeft from "lucide-react/icons/chevron-left";
import ChevronRight from "lucide-react/icons/chevron-right";
import Loader2 from "lucide-react/icons/loader-circle";
import X from "lucide-react/icons/x";
import { isNative } from "../native/bridge";
import { getChapter } from "../native/commands";
import type { Chapter } from "./content";
import { firstReadablePosition } from "../native/positions";
import type { Note, Translation } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { useReadingPreferences } from "../preferences/ReadingPreferencesProvider";
import { arrivalMark } from "../reading-settings/legibility";
import { useTheme } from "../preferences/ThemeProvider";
import { findTheme } from "../preferences/themes";
import type { HighlightStore } from "../stores/highlightStore";
import type { LibraryStore } from "../stores/libraryStore";
import type { NotesState, NotesStore } from "../stores/notesStore";
import { Store, useStore, useStoreSelection } from "../stores/store";
import { ChapterActions } from "./ChapterActions";
import { ChapterText, type ChapterLocation, type DisplaySwitches } from "./ChapterText";
import { chapterHeading, chapterPlace, neighbourChapter } from "../pickers/navigation";
import { ReaderToolbar } from "./ReaderToolbar";
import { resolveReference } from "./referenceResolver";
import { offeredStudyTools, SelectionBar, type VerseActionCallbacks } from "./SelectionBar";
import { useArrival } from "./useArrival";
import { useAudioVerse } from "./useAudioVerse";
import { useChapterColors, useNotesByVerse } from "./useChapterMarks";
import { useChapterPlacement, type RestoredScroll } from "./useChapterPlacement";
import { useChapterLoading } from "./useChapterLoading";
import { useClearOf } from "./useClearOf";
import { useFindInChapter } from "./useFindInChapter";
import { useLatest } from "../shared/useLatest";
import { useRovingVerseNumbers } from "./useRovingVerseNumbers";
import { useVerseSelection } from "./useVerseSelection";
import { useZoom } from "./useZoom";
import { VerseContextMenu } from "./VerseContextMenu";
import { Alert, LibraryOpening, NoBibleYet } from "./ReaderNotices";
import { buildVerseIndex } from "./verseIndex";
import { topVerse } from "./verseAnchor";
import type { AudioReading } from "../stores/playbackStore";
import { selectableTranslations } from "../pickers/bookGroups";
import {
  canBack,
  canForward,
  currentVisit,
  emptyHistory,
  move,
  navigate as navigateHistory,
  scrollProgress,
  type ReaderPosition,
  type VisitHistory,
} from "../pickers/visitHistory";

export interface ReaderViewProps extends VerseActionCallbacks {
  libraryState: LibraryStore;
  active: boolean;
  requestedPassage?: ReaderPosition | null;
  initialPosition?: ReaderPosition | null;
  /** Opened when nothing was requested and the library has no position. */
  defaultTranslation?: Translation | null;
  dimOnArrival?: boolean;
  onRead: (position: ReaderPosition, translation: Translation) => Promise<void> | void;
  onPositionChange?: (position: ReaderPosition) => void;
  highlights: HighlightStore;
  notes?: NotesStore;
  focus?: boolean;
  onFocusChange?: (on: boolean) => void;
  pane?: boolean;
  onOpenCatalog?: () => void;
  /** Opens the import dialog over the reader (the main page inside the desktop app). */
  onImportBible?: () => void;
  onOpenSettings?: () => void;
  onOpenStudyWorkspace?: () => void;
  onOpenNote?: (note: Note) => void;
  onHistoryNavigation?: () => void;
  /** "Bookmark chapter": keeps the chapter shown as a bookmark. */
  onBookmarkChapter?: (chapter: ChapterLocation) => void;
  /** Chapter actions for the toolbar, given the chapter in view and whether it is shown. */
  toolbarActions?: (chapter: { translation: Translation; bookCode: string; chapter: number; shown: boolean }) => ReactNode;
  /** The verse a recording is reading; followed when it is of this translation and chapter. */
  audioReading?: AudioReading | null;
  /** Main page: the page header's element for the passage selectors (null while it is hidden). */
  headerSlot?: HTMLElement | null;
  /** Pane form: told each time the reader sets its own scroll (a chapter's top, restored progress,
   * a verse arrived at), so that synchronised scrolling does not take it for the reader's own. */
  onScrollPlaced?: (scroller: HTMLElement) => void;
  /** Pane form: the scroll progress to give back once per revision, when that passage is shown. */
  restoredScroll?: RestoredScroll | null;
}

export type { RestoredScroll } from "./useChapterPlacement";

type NotesView = Pick<NotesState, "notes" | "loading" | "error">;
const noNotes = new Store<NotesView>({ notes: [], loading: false, error: "" });

let firstChapterMarked = false;

/** The position to start at when nothing was requested. */
function startPosition(translations: readonly Translation[], initial: ReaderPosition | null | undefined, saved: ReaderPosition | null, fallback: Translation | null | undefined): ReaderPosition | null {
  const exists = (position: ReaderPosition | null | undefined) =>
    !!position && translations.some((translation) => translation.id === position.translationId);
  if (exists(initial)) return initial!;
  if (exists(saved)) return saved;
  const translation = fallback ?? translations[0];
  return translation ? firstReadablePosition(translation) : null;
}

export function ReaderView(props: ReaderViewProps) {
  const { t } = useTranslation();
  const preferences = useReadingPreferences();
  // The reader renders from the library's translations and load state only: the position saved
  // after each chapter it shows is read where it is needed, when it is needed.
  const translations = useStoreSelection(props.libraryState, (state) => state.library.translations);
  const loadingLibrary = useStoreSelection(props.libraryState, (state) => state.loading);
  const libraryError = useStoreSelection(props.libraryState, (state) => state.error);
  const libraryStore = props.libraryState;
  const highlightState = useStore(props.highlights);
  const notesState = useStore<NotesView>(props.notes ?? noNotes);
  const anchorPrefix = `reader${useId().replace(/[^a-zA-Z0-9]/g, "")}`;

  const [history, setHistory] = useState<VisitHistory>(emptyHistory);
  const [settingsOpen, setSettingsOpen] = useState(false);

  const scroller = useRef<HTMLDivElement>(null);
  const toolbar = useRef<HTMLDivElement>(null);
  const textView = useRef<HTMLDivElement>(null);
  // The controls of the chapter's foot: Previous, Next and the attribution's summary.
  const previousButton = useRef<HTMLButtonElement>(null);
  const nextButton = useRef<HTMLButtonElement>(null);
  const attributionSummary = useRef<HTMLElement>(null);
  const actionsBox = useRef<HTMLDivElement>(null);
  const handledRequest = useRef<ReaderPosition | null>(null);

  const current = currentVisit(history)?.position ?? null;
  const translation = current ? translations.find((candidate) => candidate.id === current.translationId) ?? null : null;
  const book = translation && current ? translation.books.find((candidate) => candidate.code === current.bookCode) : undefined;
  const studyMode = props.pane || preferences.mode === "study";
  // Reading mode keeps the selection bar to reading: its note actions and study tools belong to
  // study mode. A right-click on a verse offers "Add note" in either mode.
  const notesOnlyInStudy = studyMode ? {} : { onAddNote: undefined, onInsertVerses: undefined, onStudyVerse: undefined };
  const libraryReady = !loadingLibrary;
  const waitingForRequest = !!props.requestedPassage && handledRequest.current !== props.requestedPassage;
  const ready = props.active && libraryReady && !waitingForRequest;

  const chapter = useChapterLoading({ ready, current, translation, onRead: props.onRead });
  const { shown } = chapter;
  const chapterShown = !!shown && shown.position === current;
  // While the next chapter of the same Bible is fetched, the page keeps the chapter it shows, its
  // heading with it: the text and heading change together when the new chapter is in.
  const held = !chapterShown && !chapter.error && !!shown && !!current && shown.position.translationId === current.translationId ? shown : null;
  const displayed = held ? held.position : current;

  /** The current visit's progress, when its chapter is the one shown. */
  const currentProgress = useCallback(
    () =>
      shown && current && shown.position === current && scroller.current
        ? { progress: scrollProgress(scroller.current), anchor: topVerse(scroller.current, textView.current) }
        : null,
    [shown, current],
  );
  const open = useCallback(
    (position: ReaderPosition) => setHistory((value) => navigateHistory(value, position, currentProgress())),
    [currentProgress],
  );
  // A typed range opens at its first verse and marks the range, once its chapter is shown.
  const markRange = useRef<{ position: ReaderPosition; through: string } | null>(null);
  const openPassage = useCallback(
    (position: ReaderPosition, through?: string | null) => {
      markRange.current = through ? { position, through } : null;
      open(position);
    },
    [open],
  );
  const chapterVerses = useCallback(async (position: ReaderPosition) => buildVerseIndex((await getChapter<Chapter>(position)).content).order, []);
  const step = (delta: -1 | 1) => {
    props.onHistoryNavigation?.();
    setHistory((value) => move(value, delta, currentProgress()));
  };

  // Start: the initial position, the library's, or the default translation's first chapter.
  useEffect(() => {
    if (!libraryReady || !props.active || props.requestedPassage || history.index >= 0) return;
    // The saved position is read as the reader starts: the ones saved later are its own.
    const start = startPosition(translations, props.initialPosition, libraryStore.getSnapshot().library.position, props.defaultTranslation);
    if (start) open(start);
  }, [libraryReady, props.active, props.requestedPassage, history.index, translations, libraryStore, props.initialPosition, props.defaultTranslation, open]);

  // A newly requested passage is opened once.
  useEffect(() => {
    if (!libraryReady || !props.requestedPassage || handledRequest.current === props.requestedPassage) return;
    handledRequest.current = props.requestedPassage;
    open(props.requestedPassage);
  }, [libraryReady, props.requestedPassage, open]);

  // The shown translation was removed: move to the library's position, else the first chapter
  // of the first remaining translation, with a fresh history (the old visits point into it).
  const libraryFailed = !!libraryError;
  useEffect(() => {
    if (!libraryReady || libraryFailed || !current || translation) return;
    const next = startPosition(translations, null, libraryStore.getSnapshot().library.position, null);
    setHistory(next ? navigateHistory(emptyHistory, next) : emptyHistory);
  }, [libraryReady, libraryFailed, current, translation, translations, libraryStore]);

  // The host hears of a position once its chapter shows (or failed to load), so that what it shows
  // of it (a pane's tab title) changes with the text.
  const onPositionChange = useLatest(props.onPositionChange);
  const settled = chapterShown || (!chapter.loading && !!chapter.error);
  useEffect(() => {
    if (ready && current && settled) onPositionChange.current?.(current);
  }, [ready, current, settled, onPositionChange]);

  const content = shown?.chapter.content;
  const index = useMemo(() => buildVerseIndex(content ?? []), [content]);
  const reading = props.audioReading;
  const audioVerse = useAudioVerse(reading, translation, shown, index, textView);
  const find = useFindInChapter({ content, headings: preferences.headings, chapterShown: !!shown, active: props.active, pane: !!props.pane, scroller, toolbar, textView });

  const shownBook = translation && shown ? translation.books.find((candidate) => candidate.code === shown.position.bookCode) : undefined;
  const location: ChapterLocation | null = useMemo(
    () =>
      translation && shownBook && shown
        ? { translationId: translation.id, bookCode: shownBook.code, chapter: shown.position.chapter, bookName: shownBook.name, abbreviation: translation.abbreviation, direction: translation.direction, language: translation.language }
        : null,
    [translation, shownBook, shown],
  );
  const selection = useVerseSelection({ textView, highlights: props.highlights, location, index });
  const zoom = useZoom(scroller, props.active, shown);
  const roving = useRovingVerseNumbers(textView, shown, current?.verse);

  // A newly shown chapter: top of the page, or the restored scroll (once per visit).
  const restoration = useLatest(history.restoration);
  const onScrollPlaced = useLatest(props.onScrollPlaced);
  const paneRestore = useLatest(props.restoredScroll);
  const { clear: clearSelection } = selection;
  const { reset: resetFind } = find;
  const { onScrollKey } = useChapterPlacement({ shown, scroller, textView, restoration, paneRestore, onScrollPlaced, clearSelection, resetFind });
  // With nothing else focused, the keys that scroll (PageDown, End, the arrows) go to the text
  // without a click into it first. Its own effect: the page being shown again must not place the
  // chapter anew.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!shown || !element) return;
    if (props.active && (document.activeElement === document.body || document.activeElement === null)) element.focus({ preventScroll: true });
  }, [props.active, shown]);
  // After the scroll above, in the same commit: a verse arrived at is scrolled to from the top or
  // the restored progress, never overridden by them. Going back or forward keeps the visit's own
  // progress instead.
  const { arrival, interact } = useArrival({
    shown,
    current,
    anchorPrefix,
    dimOnArrival: !!props.dimOnArrival,
    requestedPassage: props.requestedPassage,
    restoring: history.restoration?.position ?? null,
    onPlaced: props.onScrollPlaced,
  });
  useLayoutEffect(() => {
    if (shown && scroller.current) onScrollPlaced.current?.(scroller.current);
  }, [shown, onScrollPlaced]);
  const { select: selectVerses } = selection;
  useLayoutEffect(() => {
    const range = markRange.current;
    if (!range || !shown || shown.position !== current || range.position.translationId !== current.translationId || range.position.bookCode !== current.bookCode || range.position.chapter !== current.chapter) return;
    markRange.current = null;
    const from = index.order.indexOf(current.verse ?? "");
    const to = index.order.indexOf(range.through);
    if (from >= 0 && to >= from) selectVerses(index.order.slice(from, to + 1));
  }, [shown, current, index, selectVerses]);


  // The Reading tools' "Strong’s", offered where the verses offer it: the word study of the verse
  // arrived at, else of the chapter's first verse.
  const strongsVerse = arrival?.verse ?? index.order[0];
  const strongs =
    studyMode && props.onStudyVerse && offeredStudyTools(props.studyToolsOffered).some(({ tool }) => tool === "strongs") && location && strongsVerse
      ? () => props.onStudyVerse!({ ...location, verse: strongsVerse, text: index.texts.get(strongsVerse) ?? "" }, "strongs")
      : undefined;

  // The first chapter painted in this page, as a performance mark the start-up benchmark reads.
  useEffect(() => {
    if (!shown || firstChapterMarked) return;
    firstChapterMarked = true;
    requestAnimationFrame(() => setTimeout(() => performance.mark("eluvora-first-chapter-painted"), 0));
  }, [shown]);

  const { resolvedTheme } = useTheme();
  const theme = findTheme(resolvedTheme);
  const page = theme?.palette ?? null;
  const dark = !!theme?.dark;
  const { colors, colorOf } = useChapterColors(highlightState.highlights, location, page, dark);
  // The host passes a new function with each of its renders; the text gets one that stays.
  const latestOpenNote = useLatest(props.onOpenNote);
  const hasOpenNote = !!props.onOpenNote;
  const openNote = useMemo(() => (hasOpenNote ? (note: Note) => latestOpenNote.current?.(note) : undefined), [hasOpenNote, latestOpenNote]);

  const notesByVerse = useNotesByVerse(notesState, location);

  const display: DisplaySwitches = useMemo(
    () => ({
      verseNumbers: preferences.verseNumbers,
      headings: preferences.headings,
      redLetter: preferences.redLetter,
      showHighlights: preferences.showHighlights,
      footnotes: studyMode && preferences.footnotes,
      noteMarkers: studyMode && preferences.noteMarkers,
    }),
    [preferences.verseNumbers, preferences.headings, preferences.redLetter, preferences.showHighlights, preferences.footnotes, preferences.noteMarkers, studyMode],
  );

  const openReference = useCallback(
    async (reference: string) => {
      if (!current) return;
      open(await resolveReference(reference, translations, current.translationId));
    },
    [current, translations, open],
  );

  const previous = translation && current ? neighbourChapter(translation, current, -1) : null;
  const next = translation && current ? neighbourChapter(translation, current, 1) : null;
  const place = current ? chapterPlace(book, current.chapter) : null;
  const saving = highlightState.saving;
  const { verses } = selection;
  // The floating controls rise above the controls of the chapter's foot (not the whole foot: in a
  // short pane there is room beside the attribution, not above the foot) and above the selection bar.
  const selectionBar = useRef<HTMLElement>(null);
  const clearOf = useMemo(() => [previousButton, nextButton, attributionSummary, selectionBar], []);
  const barShown = verses.length > 0;
  const clearKey = useMemo(() => [shown, barShown], [shown, barShown]);
  useClearOf(actionsBox, clearOf, scroller, clearKey, toolbar);

  // ---- Rendering ----
  if (loadingLibrary && translations.length === 0) return <LibraryOpening />;
  if (selectableTranslations(translations).length === 0) {
    return (
      <NoBibleYet
        translations={translations}
        headerSlot={props.pane ? null : props.headerSlot}
        onOpenCatalog={props.onOpenCatalog}
        chapterVerses={chapterVerses}
        libraryError={libraryError}
        onRetry={() => props.libraryState.reload().catch(() => {})}
        onImportBible={props.onImportBible}
      />
    );
  }

  const chapterFontSize = `calc(var(--reading-font-size) * ${zoom})`;

  return (
    <div className="relative flex min-h-0 flex-1 flex-col" data-reader="" data-mode={studyMode ? "study" : "reading"}>
      <div
        ref={scroller}
        tabIndex={-1}
        className="min-h-0 flex-1 overflow-y-auto outline-none"
        data-reader-scroll=""
        onKeyDown={onScrollKey}
        // Which chapter the text below is, once shown: readers of one chapter scroll together verse by verse.
        data-shown-chapter={chapterShown && current ? `${current.bookCode} ${current.chapter}` : undefined}
      >
        <ReaderToolbar
          ref={toolbar}
          studyMode={studyMode}
          disabled={loadingLibrary}
          canBack={canBack(history)}
          canForward={canForward(history)}
          onStep={step}
          translations={translations}
          translation={translation}
          position={current}
          onPassage={openPassage}
          chapterVerses={chapterVerses}
          settingsOpen={settingsOpen}
          onSettingsOpenChange={setSettingsOpen}
          onAllSettings={() => props.onOpenSettings?.()}
          find={find}
          header={props.pane ? undefined : props.headerSlot}
          onCatalog={props.onOpenCatalog}
          actions={
            translation && current && props.toolbarActions
              ? props.toolbarActions({ translation, bookCode: current.bookCode, chapter: current.chapter, shown: chapterShown })
              : undefined
          }
        />
        {audioVerse && book && shown && (
          <p className="sticky top-12 z-10 mx-auto w-fit rounded-full bg-background/95 px-3 py-1 text-xs text-muted-foreground shadow" data-listening="">
            {`${t("Listening")} · ${book.name} ${shown.position.chapter}:${audioVerse}`}
          </p>
        )}

        {translation && current && (
          <article
            dir={translation.direction === "rtl" ? "rtl" : "ltr"}
            lang={translation.language}
            className={`mx-auto w-full px-6 pt-4 ${props.pane ? "max-w-[min(var(--reading-width),100%)]" : "max-w-[var(--reading-width)]"} ${selection.selection.size > 0 ? "pb-72" : "pb-24"}`}
          >
            <p className="text-xs font-medium tracking-wide text-muted-foreground [font-variant:small-caps]">{translation.name}</p>
            <h2 className="mt-1 font-display text-3xl font-semibold tracking-tight" data-chapter-heading="">
              {chapterHeading((held ? shownBook : book)?.name ?? displayed!.bookCode, displayed!.chapter, t("Introduction"))}
            </h2>
            {highlightState.error && !highlightState.loading && (
              <Alert onRetry={() => void props.highlights.reload()} retry={t("Retry")}>
                {t("Your highlights could not be loaded.")}
              </Alert>
            )}
            {studyMode && notesState?.error && !notesState.loading && (
              <Alert onRetry={() => void props.notes?.reload()} retry={t("Retry notes")}>
                {t("Your note markers could not be loaded. ")}
              </Alert>
            )}
            {chapter.loading && !held && (
              <p className="mt-6 flex items-center gap-2 text-sm text-muted-foreground">
                <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
                {t("Loading chapter…")}
              </p>
            )}
            {(chapter.error || libraryError) && !chapter.loading && (
              <Alert onRetry={() => open({ ...current })} retry={t("Retry")}>
                {t(chapter.error || libraryError)}
              </Alert>
            )}
            {shown && (shown.position === current || held) && (
              <div
                // Each chapter's text is an element of its own: what holds on to the text's nodes
                // (find's ranges, the verse numbers' stops) starts afresh with the next chapter.
                // It is positioned and isolated for the find marks drawn under its text.
                key={`${shown.position.translationId}/${shown.position.bookCode}/${shown.position.chapter}`}
                ref={textView}
                data-chapter-text=""
                aria-busy={held ? true : undefined}
                className="relative isolate mt-4 font-[family-name:var(--reading-font-family)] [font-style:var(--reading-font-style)] [font-weight:var(--reading-font-weight)] leading-[var(--reading-line-height)] [text-align:var(--reading-alignment)] [&:lang(am)]:font-[family-name:var(--reading-amharic-font-family)]"
                style={{ fontSize: chapterFontSize }}
                onClick={(event) => {
                  interact();
                  selection.onTextClick(event);
                }}
                onKeyDown={(event) => {
                  interact();
                  roving.onKeyDown(event);
                }}
                onFocus={roving.onFocus}
                onPointerDown={(event) => {
                  interact();
                  const target = event.target as Element;
                  if (event.button === 0 && !target.closest("button,a,input,textarea,select,[contenteditable]")) scroller.current?.focus({ preventScroll: true });
                }}
                onCopy={selection.onCopy}
                onContextMenu={selection.onContextMenu}
              >
                <ChapterText
                  nodes={shown.chapter.content}
                  display={display}
                  index={index}
                  search={find.search}
                  matches={find.markedMatches}
                  activeMatch={find.markedActive}
                  anchorPrefix={anchorPrefix}
                  location={location}
                  colors={colors}
                  selection={selection.selection}
                  selectedVerse={displayed!.verse}
                  arrivalVerse={arrival?.verse ?? null}
                  audioVerse={audioVerse}
                  arrivalMark={arrival?.dim && page ? arrivalMark(page) : null}
                  notesByVerse={notesByVerse}
                  onOpenNote={openNote}
                  onOpenReference={studyMode ? openReference : undefined}
                  onToggleVerse={selection.toggleVerse}
                  onCommit={find.redraw}
                />
              </div>
            )}
            {chapter.saveError && (
              <div role="alert" className="mt-4 flex items-start gap-2 rounded-xl border border-border bg-muted px-3 py-2 text-sm">
                <span className="flex-1">
                  {t("Your reading position and history could not be saved. ")}
                  {chapter.saveError}
                </span>
                <button type="button" aria-label={t("Dismiss")} onClick={chapter.dismissSaveError}>
                  <X className="h-4 w-4" />
                </button>
              </div>
            )}
            {/* The chapter's foot (Previous/Next and the attribution): the floating controls rise clear of its controls. */}
            <footer>
            <nav className="mt-10 flex items-center justify-between gap-2" aria-label={t("Chapter navigation")}>
              <button ref={previousButton} type="button" className="flex h-9 items-center gap-1 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-40" disabled={!previous} onClick={() => previous && open(previous)} data-previous-chapter="">
                <ChevronLeft className="h-4 w-4" aria-hidden />
                {t("Previous")}
              </button>
              <span className="text-xs text-muted-foreground" data-chapter-place="">
                {place && (place.introduction ? t("Introduction") : fill(t("{n} of {m}"), { n: place.n, m: place.m }))}
              </span>
              <button ref={nextButton} type="button" className="flex h-9 items-center gap-1 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-40" disabled={!next} onClick={() => next && open(next)} data-next-chapter="">
                {t("Next")}
                <ChevronRight className="h-4 w-4" aria-hidden />
              </button>
            </nav>
            {translation.attribution && (
              <details className="mt-8 rounded-xl border border-border px-4 py-2 text-sm text-muted-foreground">
                <summary ref={attributionSummary} className="w-fit cursor-pointer">{fill(t("{abbreviation} · Source & attribution"), { abbreviation: translation.abbreviation })}</summary>
                <p className="mt-2 whitespace-pre-line">{translation.attribution}</p>
              </details>
            )}
            </footer>
          </article>
        )}
      </div>

      <ChapterActions
        studyMode={studyMode}
        pane={!!props.pane}
        chapterShown={chapterShown}
        focus={!!props.focus}
        findToggle={find.toggle}
        boxRef={actionsBox}
        canBack={canBack(history)}
        canForward={canForward(history)}
        historyInMenu={!studyMode || (!props.pane && props.headerSlot !== undefined)}
        loading={loadingLibrary}
        onMode={() => preferences.update({ mode: studyMode ? "reading" : "study" })}
        onFind={find.show}
        onFocusChange={props.onFocusChange}
        onSettings={() => setSettingsOpen(true)}
        onStudyWorkspace={props.onOpenStudyWorkspace}
        onCatalog={props.onOpenCatalog}
        onImport={isNative() ? props.onImportBible : undefined}
        onStep={step}
        onBookmarkChapter={props.onBookmarkChapter && location ? () => props.onBookmarkChapter!(location) : undefined}
        onStrongs={strongs}
      />

      {verses.length > 0 && (
        <SelectionBar
          {...props}
          barRef={selectionBar}
          {...notesOnlyInStudy}
          verses={verses}
          highlights={highlightState}
          colorOf={colorOf}
          anchor={textView}
          scroller={scroller}
          onApplyColor={async (color) => {
            await selection.applyColor(verses, color);
          }}
          onRetryHighlights={() => void props.highlights.reload()}
          onClear={selection.clear}
          onAction={(run) => {
            run();
            selection.clear();
          }}
        />
      )}
      <VerseContextMenu
        {...props}
        {...(studyMode ? {} : { onStudyVerse: undefined })}
        target={selection.menuTarget}
        highlights={highlightState}
        colorOf={colorOf}
        onClose={selection.closeMenu}
        onApplyColor={selection.applyColor}
        onFind={find.show}
        onSettings={() => setSettingsOpen(true)}
        onDone={selection.clear}
      />
      {saving && <span className="sr-only">{t("Saving highlights…")}</span>}
    </div>
  );
}
