// ReaderView: one chapter of one installed translation, with the toolbar (translation, book and
// chapter, reading settings), find in chapter, previous and next, the back/forward list, verse
// selection and highlights. The host is told each time a chapter has been shown (onRead).

import { useCallback, useDeferredValue, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Menu } from "@base-ui/react/menu";
import { ArrowLeft, ArrowRight, BookOpen, ChevronLeft, ChevronRight, Ellipsis, GraduationCap, Loader2, Minimize2, RotateCw, X } from "lucide-react";
import { getChapter } from "../native/commands";
import { isNative } from "../native/bridge";
import { errorText } from "../native/errors";
import { firstReadablePosition } from "../native/positions";
import type { Note, Translation } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { useReadingPreferences } from "../preferences/ReadingPreferencesProvider";
import { ReaderSelectors } from "../pickers/ReaderSelectors";
import { cssColor } from "../reading-settings/palette";
import { ReadingSettingsPopover } from "../reading-settings/ReadingSettingsPopover";
import type { HighlightStore } from "../stores/highlightStore";
import type { LibraryStore } from "../stores/libraryStore";
import type { NotesState, NotesStore } from "../stores/notesStore";
import { Store, useStore } from "../stores/store";
import { ChapterText, type ChapterLocation, type DisplaySwitches } from "./ChapterText";
import type { Chapter } from "./content";
import { FindBar } from "./FindBar";
import { buildSearchText, findMatches, moveMatch } from "./findText";
import { chapterHeading, chapterPlace, neighbourChapter } from "./navigation";
import { resolveReference } from "./referenceResolver";
import { SelectionBar, type VerseActionCallbacks } from "./SelectionBar";
import { selectedVerses, selectionCopyText, type SelectedVerse } from "./verseActions";
import { contextMenuLabels, VerseContextMenu, type VerseMenuTarget } from "./VerseContextMenu";
import { buildVerseIndex } from "./verseIndex";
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
} from "./visitHistory";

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
  onOpenSettings?: () => void;
  onOpenStudyWorkspace?: () => void;
  onOpenNote?: (note: Note) => void;
  onHistoryNavigation?: () => void;
}

type NotesView = Pick<NotesState, "notes" | "loading" | "error">;
const noNotes = new Store<NotesView>({ notes: [], loading: false, error: "" });

let firstChapterMarked = false;

const ZOOM_MIN = 0.75;
const ZOOM_MAX = 3;
const clampZoom = (value: number) => Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, value));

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
  const libraryState = useStore(props.libraryState);
  const highlightState = useStore(props.highlights);
  const notesState = useStore<NotesView>(props.notes ?? noNotes);
  const { translations } = libraryState.library;
  const anchorPrefix = `reader${useId().replace(/[^a-zA-Z0-9]/g, "")}`;

  const [history, setHistory] = useState<VisitHistory>(emptyHistory);
  const [shown, setShown] = useState<{ position: ReaderPosition; chapter: Chapter } | null>(null);
  const [chapterLoading, setChapterLoading] = useState(false);
  const [chapterError, setChapterError] = useState("");
  const [saveError, setSaveError] = useState("");
  const [arrival, setArrival] = useState<{ verse: string; dim: boolean } | null>(null);
  const [findOpen, setFindOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [findIndex, setFindIndex] = useState(0);
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [menuTarget, setMenuTarget] = useState<VerseMenuTarget | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [zoom, setZoom] = useState(1);

  const scroller = useRef<HTMLDivElement>(null);
  const toolbar = useRef<HTMLDivElement>(null);
  const textView = useRef<HTMLDivElement>(null);
  const handledRequest = useRef<ReaderPosition | null>(null);
  const arrivedFor = useRef<ReaderPosition | null>(null);
  const restoredFor = useRef<ReaderPosition | null>(null);

  const current = currentVisit(history)?.position ?? null;
  const translation = current ? translations.find((candidate) => candidate.id === current.translationId) ?? null : null;
  const book = translation && current ? translation.books.find((candidate) => candidate.code === current.bookCode) : undefined;
  const studyMode = props.pane || preferences.mode === "study";
  // Reading mode keeps to reading: the note actions belong to study mode.
  const notesOnlyInStudy = studyMode ? {} : { onAddNote: undefined, onInsertVerses: undefined };
  const libraryReady = !libraryState.loading;
  const waitingForRequest = !!props.requestedPassage && handledRequest.current !== props.requestedPassage;

  /** The current visit's progress, when its chapter is the one shown. */
  const currentProgress = useCallback(
    () => (shown && current && shown.position === current ? scrollProgress(scroller.current) : null),
    [shown, current],
  );
  const open = useCallback(
    (position: ReaderPosition) => setHistory((value) => navigateHistory(value, position, currentProgress())),
    [currentProgress],
  );
  const step = (delta: -1 | 1) => {
    props.onHistoryNavigation?.();
    setHistory((value) => move(value, delta, currentProgress()));
  };

  // Start: the initial position, the library's, or the default translation's first chapter.
  useEffect(() => {
    if (!libraryReady || !props.active || props.requestedPassage || history.index >= 0) return;
    const start = startPosition(translations, props.initialPosition, libraryState.library.position, props.defaultTranslation);
    if (start) open(start);
  }, [libraryReady, props.active, props.requestedPassage, history.index, translations, props.initialPosition, libraryState.library.position, props.defaultTranslation, open]);

  // A newly requested passage is opened once.
  useEffect(() => {
    if (!libraryReady || !props.requestedPassage || handledRequest.current === props.requestedPassage) return;
    handledRequest.current = props.requestedPassage;
    open(props.requestedPassage);
  }, [libraryReady, props.requestedPassage, open]);

  // Loading the current chapter (or telling the host again that it is shown).
  const onReadRef = useRef(props.onRead);
  onReadRef.current = props.onRead;
  useEffect(() => {
    if (!props.active || !libraryReady || waitingForRequest || !current || !translation) return;
    const report = () => {
      Promise.resolve(onReadRef.current(current, translation)).then(
        () => setSaveError(""),
        (error) => setSaveError(errorText(error)),
      );
    };
    if (shown && shown.position === current) {
      report();
      return;
    }
    let live = true;
    setChapterLoading(true);
    setChapterError("");
    setSaveError("");
    setShown(null);
    getChapter<Chapter>({ translationId: current.translationId, bookCode: current.bookCode, chapter: current.chapter }).then(
      (chapter) => {
        if (!live) return;
        setShown({ position: current, chapter });
        setChapterLoading(false);
        report();
      },
      (error) => {
        if (!live) return;
        setChapterLoading(false);
        setChapterError(errorText(error));
      },
    );
    return () => {
      live = false;
    };
  }, [props.active, libraryReady, waitingForRequest, current, translation]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    if (props.active && libraryReady && !waitingForRequest && current) props.onPositionChange?.(current);
  }, [props.active, libraryReady, waitingForRequest, current]); // eslint-disable-line react-hooks/exhaustive-deps

  // A newly shown chapter: top of the page, or the restored scroll, or the arrival verse.
  const content = shown?.chapter.content;
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!shown || !element) return;
    setSelection(new Set());
    setFindOpen(false);
    setQuery("");
    setFindIndex(0);
    const restoration = history.restoration;
    if (restoration && restoration.position === shown.position && restoredFor.current !== shown.position) {
      restoredFor.current = shown.position;
      element.scrollTop = restoration.progress * (element.scrollHeight - element.clientHeight);
    } else {
      element.scrollTop = 0;
    }
  }, [content]); // eslint-disable-line react-hooks/exhaustive-deps

  // The first chapter painted in this page, as a performance mark the start-up benchmark reads.
  useEffect(() => {
    if (!shown || firstChapterMarked) return;
    firstChapterMarked = true;
    requestAnimationFrame(() => setTimeout(() => performance.mark("eluvora-first-chapter-painted"), 0));
  }, [shown]);

  useLayoutEffect(() => {
    if (!shown || !current || shown.position !== current || !current.verse || arrivedFor.current === current) return;
    arrivedFor.current = current;
    const target = document.getElementById(`${anchorPrefix}-verse-${current.verse}`);
    target?.scrollIntoView({ block: "center", behavior: "instant" as ScrollBehavior });
    setArrival({ verse: current.verse, dim: !!props.dimOnArrival && current === props.requestedPassage });
  }, [shown, current]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    if (!arrival?.dim) return;
    const timer = window.setTimeout(() => setArrival((value) => (value ? { ...value, dim: false } : value)), 5000);
    return () => window.clearTimeout(timer);
  }, [arrival]);

  // What the text view needs, rebuilt only when the content or the headings switch changes.
  const index = useMemo(() => buildVerseIndex(content ?? []), [content]);
  const search = useMemo(() => buildSearchText(content ?? [], preferences.headings), [content, preferences.headings]);
  const deferredQuery = useDeferredValue(findOpen ? query : "");
  const found = useMemo(() => findMatches(search.text, deferredQuery), [search, deferredQuery]);
  const activeMatch = found.matches.length ? Math.min(findIndex, found.matches.length - 1) : -1;
  const findUpdating = (findOpen ? query : "") !== deferredQuery;

  const location: ChapterLocation | null = useMemo(
    () =>
      translation && book && shown
        ? { translationId: translation.id, bookCode: book.code, chapter: shown.position.chapter, bookName: book.name, abbreviation: translation.abbreviation, direction: translation.direction, language: translation.language }
        : null,
    [translation, book, shown],
  );

  const colors = useMemo(() => {
    const map = new Map<string, string>();
    if (!location) return map;
    for (const entry of highlightState.highlights) {
      if (entry.translationId !== location.translationId || entry.bookCode !== location.bookCode || entry.chapter !== location.chapter) continue;
      if (map.has(entry.verse)) continue;
      const color = cssColor(entry.color);
      if (color) map.set(entry.verse, color);
    }
    return map;
  }, [highlightState.highlights, location]);
  const tokens = useMemo(() => {
    const map = new Map<string, string>();
    if (!location) return map;
    for (const entry of highlightState.highlights) {
      if (entry.translationId === location.translationId && entry.bookCode === location.bookCode && entry.chapter === location.chapter && !map.has(entry.verse)) map.set(entry.verse, entry.color);
    }
    return map;
  }, [highlightState.highlights, location]);
  const colorOf = useCallback((label: string) => tokens.get(label), [tokens]);

  const notesByVerse = useMemo(() => {
    const map = new Map<string, Note[]>();
    if (!location || !notesState) return map;
    for (const note of notesState.notes) {
      if (note.translationId !== location.translationId || note.bookCode !== location.bookCode || note.chapter !== location.chapter) continue;
      for (const verse of note.verses) map.set(verse, [...(map.get(verse) ?? []), note]);
    }
    return map;
  }, [notesState, location]);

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

  // Scrolling the active match into the middle of the pane, below the sticky toolbar.
  const placeActiveMatch = useCallback(() => {
    const container = scroller.current;
    if (!container || activeMatch < 0) return;
    const mark = container.querySelector<HTMLElement>(`[data-find-match="${activeMatch}"]`);
    if (!mark) return;
    const box = container.getBoundingClientRect();
    const rect = mark.getBoundingClientRect();
    const toolbarHeight = toolbar.current?.offsetHeight ?? 0;
    const wanted = Math.min(container.clientHeight - rect.height, (container.clientHeight + toolbarHeight) / 2);
    container.scrollTop += rect.top - box.top - wanted;
  }, [activeMatch]);
  useLayoutEffect(() => {
    if (findOpen) placeActiveMatch();
  }, [findOpen, found, placeActiveMatch]);
  useEffect(() => {
    if (!findOpen) return;
    const observer = new ResizeObserver(() => placeActiveMatch());
    if (scroller.current) observer.observe(scroller.current);
    if (toolbar.current) observer.observe(toolbar.current);
    window.addEventListener("resize", placeActiveMatch);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", placeActiveMatch);
    };
  }, [findOpen, placeActiveMatch]);

  const showFind = useCallback(() => {
    if (shown) setFindOpen(true);
  }, [shown]);
  const findToggle = useRef<HTMLButtonElement>(null);
  const closeFind = () => {
    setFindOpen(false);
    setQuery("");
    setFindIndex(0);
    findToggle.current?.focus();
  };

  // Ctrl+F (⌘F): the whole window on the main page, inside the reader in a pane.
  useEffect(() => {
    if (!props.active) return;
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== "f" || event.altKey) return;
      const target = event.target instanceof Node ? event.target : null;
      if (props.pane && !(target && scroller.current?.parentElement?.contains(target))) return;
      if (!props.pane && document.querySelector("[role=dialog],[role=alertdialog]")) return;
      event.preventDefault();
      showFind();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [props.active, props.pane, showFind]);

  // Zoom: Ctrl/⌘ with the wheel, or a two-finger pinch, scales the chapter text.
  useEffect(() => {
    const element = scroller.current;
    if (!element || !props.active) return;
    const onWheel = (event: WheelEvent) => {
      if (!(event.ctrlKey || event.metaKey)) return;
      event.preventDefault();
      const k = event.deltaMode === 0 ? 0.003 : 0.08;
      setZoom((value) => clampZoom(value * Math.exp(-event.deltaY * k)));
    };
    let pinch: number | null = null;
    const distance = (touches: TouchList) => Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);
    const onTouchStart = (event: TouchEvent) => {
      pinch = event.touches.length === 2 ? distance(event.touches) : null;
    };
    const onTouchMove = (event: TouchEvent) => {
      if (pinch === null || event.touches.length !== 2) return;
      const next = distance(event.touches);
      const ratio = next / pinch;
      pinch = next;
      setZoom((value) => clampZoom(value * ratio));
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    element.addEventListener("touchstart", onTouchStart, { passive: true });
    element.addEventListener("touchmove", onTouchMove, { passive: true });
    return () => {
      element.removeEventListener("wheel", onWheel);
      element.removeEventListener("touchstart", onTouchStart);
      element.removeEventListener("touchmove", onTouchMove);
    };
  }, [props.active, shown]);

  // Verse selection: an outside press or Escape empties it.
  const saving = highlightState.saving;
  const toggleVerse = useCallback(
    (label: string) => {
      if (props.highlights.getSnapshot().saving) return;
      setSelection((value) => {
        const next = new Set(value);
        if (next.has(label)) next.delete(label);
        else next.add(label);
        return next;
      });
    },
    [props.highlights],
  );
  useEffect(() => {
    if (selection.size === 0) return;
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (!target || textView.current?.contains(target) || target.closest?.("[data-selection-bar],[data-verse-menu]")) return;
      setSelection(new Set());
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !event.defaultPrevented && menuTarget === null) setSelection(new Set());
    };
    document.addEventListener("pointerdown", onPointer);
    window.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPointer);
      window.removeEventListener("keydown", onKey);
    };
  }, [selection, menuTarget]);

  const verses = useMemo(() => (location ? selectedVerses(selection, index, location) : []), [selection, index, location]);

  const interact = () => {
    if (arrival?.dim) setArrival({ ...arrival, dim: false });
  };

  const onTextClick = (event: React.MouseEvent) => {
    interact();
    if (!location) return;
    const target = event.target as Element;
    if (target.closest("[data-verse-action],[data-verse-number-button],button,a,input")) return;
    const span = target.closest<HTMLElement>("[data-verse]");
    if (!span) {
      if (selection.size > 0) setSelection(new Set());
      return;
    }
    const textSelected = !(window.getSelection()?.isCollapsed ?? true);
    if (event.detail !== 1 || textSelected) return;
    toggleVerse(span.dataset.verse!);
  };

  /** The verse spans a text selection inside the view touches, with the selected part of each. */
  const selectedPieces = () => {
    const selected = window.getSelection();
    const view = textView.current;
    if (!selected || selected.rangeCount === 0 || selected.isCollapsed || !view) return [];
    const range = selected.getRangeAt(0);
    if (!view.contains(range.commonAncestorContainer)) return [];
    const pieces: Array<{ label: string; text: string; block: unknown }> = [];
    for (const span of view.querySelectorAll<HTMLElement>("[data-verse]")) {
      if (!range.intersectsNode(span)) continue;
      const part = document.createRange();
      part.selectNodeContents(span);
      if (range.compareBoundaryPoints(Range.START_TO_START, part) > 0) part.setStart(range.startContainer, range.startOffset);
      if (range.compareBoundaryPoints(Range.END_TO_END, part) < 0) part.setEnd(range.endContainer, range.endOffset);
      pieces.push({ label: span.dataset.verse!, text: part.toString(), block: span.closest("[data-block]") });
    }
    return pieces;
  };

  const onCopy = (event: React.ClipboardEvent) => {
    if (!location || (event.target as Element).closest?.("input,textarea")) return;
    const text = selectionCopyText(selectedPieces(), location);
    if (!text) return;
    event.preventDefault();
    event.clipboardData.setData("text/plain", text);
  };

  const onContextMenu = (event: React.MouseEvent) => {
    if (!location) return;
    const target = event.target as Element;
    if (target.closest("[data-verse-action]")) return;
    const label = target.closest<HTMLElement>("[data-verse]")?.dataset.verse ?? target.closest<HTMLElement>("[data-verse-number-button]")?.dataset.verseNumberButton;
    if (!label || !index.texts.has(label)) return;
    event.preventDefault();
    event.stopPropagation();
    const touched = [...new Set(selectedPieces().filter((piece) => piece.text).map((piece) => piece.label))];
    setMenuTarget({ x: event.clientX, y: event.clientY, verses: selectedVerses(contextMenuLabels(label, selection, touched), index, location) });
  };

  const applyColor = async (chosen: SelectedVerse[], color: string | null) => {
    const done = await props.highlights.saveMany(chosen, color);
    if (done) setSelection(new Set());
    return done;
  };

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
  const loadingLibrary = libraryState.loading;

  // ---- Rendering ----
  if (loadingLibrary && translations.length === 0) {
    return (
      <div className="grid flex-1 place-items-center p-8 text-sm text-muted-foreground">
        <span className="flex items-center gap-2">
          <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
          {t("Opening your library…")}
        </span>
      </div>
    );
  }

  if (translations.length === 0) {
    return (
      <section className="grid flex-1 place-items-center p-8">
        <div className="flex max-w-md flex-col items-center gap-3 text-center">
          <span className="grid h-14 w-14 place-items-center rounded-2xl bg-muted text-muted-foreground">
            <BookOpen className="h-6 w-6" aria-hidden />
          </span>
          <h2 className="font-display text-xl font-semibold tracking-tight">{t("Your Bible, close at hand")}</h2>
          <p className="text-sm text-muted-foreground">
            {isNative()
              ? t("Add a translation to start reading. Your scripture and reading position stay on this device, ready whenever you need them.")
              : t("Open the desktop app to add a translation and read your Bible offline.")}
          </p>
          {libraryState.error && (
            <Alert onRetry={() => props.libraryState.reload().catch(() => {})} retry={t("Retry")}>
              {libraryState.error}
            </Alert>
          )}
          {props.onOpenCatalog && (
            <button type="button" className="h-9 rounded-lg bg-primary px-4 text-sm font-medium text-primary-foreground" onClick={props.onOpenCatalog}>
              {t("Browse Bibles")}
            </button>
          )}
        </div>
      </section>
    );
  }

  const iconButton = "grid h-8 w-8 place-items-center rounded-lg text-muted-foreground hover:bg-accent hover:text-foreground disabled:opacity-40";
  const chapterFontSize = `calc(var(--reading-font-size) * ${zoom})`;

  return (
    <div className="relative flex min-h-0 flex-1 flex-col" data-reader="" data-mode={studyMode ? "study" : "reading"}>
      <div ref={scroller} tabIndex={-1} className="min-h-0 flex-1 overflow-y-auto outline-none" data-reader-scroll="">
        <div ref={toolbar} className="sticky top-0 z-20 bg-background">
          <div className="flex items-center gap-2 px-3 py-2">
            {studyMode && (
              <div className="flex items-center" role="group" aria-label={t("Reader navigation")}>
                <button type="button" className={iconButton} aria-label={t("Go back")} title={t("Go back")} disabled={loadingLibrary || !canBack(history)} onClick={() => step(-1)}>
                  <ArrowLeft className="h-4 w-4" />
                </button>
                <button type="button" className={iconButton} aria-label={t("Go forward")} title={t("Go forward")} disabled={loadingLibrary || !canForward(history)} onClick={() => step(1)}>
                  <ArrowRight className="h-4 w-4" />
                </button>
              </div>
            )}
            {translation && current ? (
              <ReaderSelectors translations={translations} translation={translation} position={current} disabled={loadingLibrary} onPassage={open} />
            ) : (
              <span className="text-sm text-muted-foreground">{t("Your offline library")}</span>
            )}
            <span className="flex-1" />
            <ReadingSettingsPopover open={settingsOpen} onOpenChange={setSettingsOpen} onAllSettings={() => props.onOpenSettings?.()} />
          </div>
          {findOpen && (
            <FindBar
              query={query}
              updating={findUpdating}
              index={Math.max(activeMatch, 0)}
              count={found.matches.length}
              truncated={found.truncated}
              onQuery={(text) => {
                setQuery(text);
                setFindIndex(0);
              }}
              onMove={(delta) => setFindIndex((value) => moveMatch(Math.min(value, Math.max(found.matches.length - 1, 0)), delta, found.matches.length))}
              onClose={closeFind}
            />
          )}
        </div>

        {translation && current && (
          <article
            dir={translation.direction === "rtl" ? "rtl" : "ltr"}
            lang={translation.language}
            className={`mx-auto w-full px-6 pt-4 ${props.pane ? "max-w-[min(var(--reading-width),100%)]" : "max-w-[var(--reading-width)]"} ${selection.size > 0 ? "pb-72" : "pb-24"}`}
          >
            <p className="text-xs font-medium tracking-wide text-muted-foreground [font-variant:small-caps]">{translation.name}</p>
            <h2 className="mt-1 font-display text-3xl font-semibold tracking-tight" data-chapter-heading="">
              {chapterHeading(book?.name ?? current.bookCode, current.chapter, t("Introduction"))}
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
            {chapterLoading && (
              <p className="mt-6 flex items-center gap-2 text-sm text-muted-foreground">
                <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
                {t("Loading chapter…")}
              </p>
            )}
            {(chapterError || libraryState.error) && !chapterLoading && (
              <Alert onRetry={() => open({ ...current })} retry={t("Retry")}>
                {t(chapterError || libraryState.error)}
              </Alert>
            )}
            {shown && shown.position === current && (
              <div
                ref={textView}
                data-chapter-text=""
                className="mt-4 font-[family-name:var(--reading-font-family)] [font-style:var(--reading-font-style)] [font-weight:var(--reading-font-weight)] leading-[var(--reading-line-height)] [text-align:var(--reading-alignment)] [&:lang(am)]:font-[family-name:var(--reading-amharic-font-family)]"
                style={{ fontSize: chapterFontSize }}
                onClick={onTextClick}
                onKeyDown={interact}
                onPointerDown={(event) => {
                  interact();
                  const target = event.target as Element;
                  if (event.button === 0 && !target.closest("button,a,input,textarea,select,[contenteditable]")) scroller.current?.focus({ preventScroll: true });
                }}
                onCopy={onCopy}
                onContextMenu={onContextMenu}
              >
                <ChapterText
                  nodes={shown.chapter.content}
                  display={display}
                  index={index}
                  search={search}
                  matches={found.matches}
                  activeMatch={activeMatch}
                  anchorPrefix={anchorPrefix}
                  location={location}
                  colors={colors}
                  selection={selection}
                  selectedVerse={current.verse}
                  arrivalVerse={arrival?.verse ?? null}
                  dimOtherVerses={arrival?.dim ?? false}
                  notesByVerse={notesByVerse}
                  onOpenNote={props.onOpenNote}
                  onOpenReference={studyMode ? openReference : undefined}
                  onToggleVerse={toggleVerse}
                />
              </div>
            )}
            {saveError && (
              <div role="alert" className="mt-4 flex items-start gap-2 rounded-xl border border-border bg-muted px-3 py-2 text-sm">
                <span className="flex-1">
                  {t("Your reading position and history could not be saved. ")}
                  {saveError}
                </span>
                <button type="button" aria-label={t("Dismiss")} onClick={() => setSaveError("")}>
                  <X className="h-4 w-4" />
                </button>
              </div>
            )}
            <nav className="mt-10 flex items-center justify-between gap-2" aria-label={t("Chapter navigation")}>
              <button type="button" className="flex h-9 items-center gap-1 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-40" disabled={!previous} onClick={() => previous && open(previous)} data-previous-chapter="">
                <ChevronLeft className="h-4 w-4" aria-hidden />
                {t("Previous")}
              </button>
              <span className="text-xs text-muted-foreground" data-chapter-place="">
                {place && (place.introduction ? t("Introduction") : fill(t("{n} of {m}"), { n: place.n, m: place.m }))}
              </span>
              <button type="button" className="flex h-9 items-center gap-1 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-40" disabled={!next} onClick={() => next && open(next)} data-next-chapter="">
                {t("Next")}
                <ChevronRight className="h-4 w-4" aria-hidden />
              </button>
            </nav>
            {translation.attribution && (
              <details className="mt-8 rounded-xl border border-border px-4 py-2 text-sm text-muted-foreground">
                <summary className="cursor-pointer">{fill(t("{abbreviation} · Source & attribution"), { abbreviation: translation.abbreviation })}</summary>
                <p className="mt-2 whitespace-pre-line">{translation.attribution}</p>
              </details>
            )}
          </article>
        )}
      </div>

      <ChapterActions
        studyMode={studyMode}
        pane={!!props.pane}
        chapterShown={!!shown && shown.position === current}
        focus={!!props.focus}
        findToggle={findToggle}
        canBack={canBack(history)}
        canForward={canForward(history)}
        loading={loadingLibrary}
        onMode={() => preferences.update({ mode: studyMode ? "reading" : "study" })}
        onFind={showFind}
        onFocusChange={props.onFocusChange}
        onSettings={() => setSettingsOpen(true)}
        onStudyWorkspace={props.onOpenStudyWorkspace}
        onCatalog={props.onOpenCatalog}
        onStep={step}
      />

      {verses.length > 0 && (
        <SelectionBar
          {...props}
          {...notesOnlyInStudy}
          verses={verses}
          highlights={highlightState}
          colorOf={colorOf}
          anchor={textView}
          onApplyColor={async (color) => {
            await applyColor(verses, color);
          }}
          onRetryHighlights={() => void props.highlights.reload()}
          onClear={() => setSelection(new Set())}
          onAction={(run) => {
            run();
            setSelection(new Set());
          }}
        />
      )}
      <VerseContextMenu
        {...props}
        {...notesOnlyInStudy}
        target={menuTarget}
        highlights={highlightState}
        colorOf={colorOf}
        onClose={() => setMenuTarget(null)}
        onApplyColor={applyColor}
        onFind={showFind}
        onSettings={() => setSettingsOpen(true)}
        onDone={() => setSelection(new Set())}
      />
      {saving && <span className="sr-only">{t("Saving highlights…")}</span>}
    </div>
  );
}

function Alert({ children, onRetry, retry }: { children: ReactNode; onRetry: () => void; retry: string }) {
  return (
    <div role="alert" className="mt-4 flex items-center gap-3 rounded-xl border border-border bg-muted px-4 py-3 text-sm">
      <span className="flex-1">{children}</span>
      <button type="button" className="flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-primary-foreground" onClick={onRetry}>
        <RotateCw className="h-3.5 w-3.5" aria-hidden />
        {retry}
      </button>
    </div>
  );
}

interface ChapterActionsProps {
  studyMode: boolean;
  pane: boolean;
  chapterShown: boolean;
  focus: boolean;
  findToggle: React.RefObject<HTMLButtonElement | null>;
  canBack: boolean;
  canForward: boolean;
  loading: boolean;
  onMode: () => void;
  onFind: () => void;
  onFocusChange?: (on: boolean) => void;
  onSettings: () => void;
  onStudyWorkspace?: () => void;
  onCatalog?: () => void;
  onStep: (delta: -1 | 1) => void;
}

/** The reader's bottom controls: study mode, focus reading and the reading tools menu. */
function ChapterActions(props: ChapterActionsProps) {
  const { t } = useTranslation();
  const item = "flex h-8 cursor-default items-center gap-2 rounded-md px-2 text-sm outline-none data-[highlighted]:bg-accent data-[disabled]:opacity-50";
  const button = "flex h-9 min-w-9 items-center justify-center gap-1.5 rounded-full px-2 text-sm text-muted-foreground hover:bg-accent hover:text-foreground";
  return (
    <div role="group" aria-label={t("Chapter actions")} className="pointer-events-none absolute right-4 bottom-4 z-20 flex justify-end">
      <div className="pointer-events-auto flex items-center gap-1 rounded-full border border-border bg-popover p-1 shadow-lg">
        {!props.pane && (
          <button type="button" className={`${button} aria-pressed:bg-accent aria-pressed:text-foreground`} aria-pressed={props.studyMode} aria-label={t("Study mode")} title={t(props.studyMode ? "Switch to Reading mode" : "Switch to Study mode")} onClick={props.onMode}>
            <GraduationCap className="h-4 w-4" aria-hidden />
          </button>
        )}
        {props.focus && props.onFocusChange && (
          <button type="button" className={button} title={t("Exit focus reading (Esc)")} onClick={() => props.onFocusChange!(false)}>
            <Minimize2 className="h-4 w-4" aria-hidden />
            {t("Exit focus reading")}
          </button>
        )}
        <button ref={props.findToggle} type="button" className="sr-only" onClick={props.onFind} disabled={!props.chapterShown}>
          {t("Find in chapter")}
        </button>
        <Menu.Root>
          <Menu.Trigger className={button} aria-label={t("Reading tools")} title={t("Reading tools")}>
            <Ellipsis className="h-4 w-4" aria-hidden />
          </Menu.Trigger>
          <Menu.Portal>
            <Menu.Positioner side="top" align="end" sideOffset={6} className="z-50">
              <Menu.Popup className="min-w-52 rounded-xl border border-border bg-popover p-1 text-popover-foreground shadow-xl outline-none">
                <Menu.Item className={item} disabled={!props.chapterShown} onClick={props.onFind}>
                  {t("Find in chapter")}
                </Menu.Item>
                {!props.pane && props.onFocusChange && (
                  <Menu.Item className={item} onClick={() => props.onFocusChange!(!props.focus)}>
                    {t(props.focus ? "Exit focus reading" : "Focus reading")}
                  </Menu.Item>
                )}
                <Menu.Item className={item} onClick={props.onSettings}>
                  {t("Reading settings")}
                </Menu.Item>
                {props.onStudyWorkspace && (
                  <Menu.Item className={item} onClick={props.onStudyWorkspace}>
                    {t("Open study workspace")}
                  </Menu.Item>
                )}
                <Menu.Separator className="my-1 h-px bg-border" />
                {!props.studyMode && (
                  <>
                    <Menu.Item className={item} disabled={props.loading || !props.canBack} onClick={() => props.onStep(-1)}>
                      {t("Go back")}
                    </Menu.Item>
                    <Menu.Item className={item} disabled={props.loading || !props.canForward} onClick={() => props.onStep(1)}>
                      {t("Go forward")}
                    </Menu.Item>
                  </>
                )}
                {props.onCatalog && (
                  <Menu.Item className={item} onClick={props.onCatalog}>
                    {t("Browse Bibles")}
                  </Menu.Item>
                )}
              </Menu.Popup>
            </Menu.Positioner>
          </Menu.Portal>
        </Menu.Root>
      </div>
    </div>
  );
}

