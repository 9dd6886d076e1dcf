// The main window's shell: page state from the hash route, the shared stores and the start-up
// report, the title bar, sidebar, page header, bottom bar, command palette, context menu and
// notifications. The page host (PageHost), the palette's commands (usePaletteCommands), the
// start-up report (useStartupReport), the stores' start (useShellStoresStarted), the update checks
// (useShellUpdates), the window's native events and its flush on close (useMainWindowEvents), full
// screen (useShellFullScreen), PDF citations in notes (usePdfCitationClicks) and the shell's
// dialog frame (ShellDialog) have their own files.

import { ReminderBanner } from "../personal/ReminderBanner";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import RotateCw from "lucide-react/icons/rotate-cw";
import { isAndroid, isNative } from "../native/bridge";
import { getChapter, removeBible as removeBibleCommand } from "../native/commands";
import { readingPositionQueue } from "../native/saveQueue";
import type { ReadingPosition, SavedPassage, Translation } from "../native/types";
import type { StartPage } from "../preferences/appPreferences";
import type { Chapter } from "../reader/content";
import { resolveCitation } from "../notes/citations";
import { buildVerseIndex } from "../reader/verseIndex";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { useTranslation } from "../preferences/i18n";
import { readStoredJson, storageKeys } from "../preferences/storage";
import { useTheme } from "../preferences/ThemeProvider";
import { useStoreSelection } from "../stores/store";
import { UpdatePanel } from "../updates/UpdatePanel";
import { DownloadController } from "../downloads/downloadController";
import { DownloadsContext } from "../downloads/DownloadsContext";
import { DownloadsDrawer } from "../downloads/DownloadsDrawer";
import { chooseStoredResource, type ResourceLocation } from "../documents/resourceSelection";
import { pdfQuotationBlocks } from "../documents/pdfQuotation";
import { NoteEditorsProvider, useNoteEditors, type NoteEditorsApi } from "../notes/NoteEditors";
import { AppActionsMenu } from "./AppActionsMenu";
import { BOTTOM_BAR_HEIGHT, BottomBar } from "./BottomBar";
import { flushPages } from "../shared/closeFlush";
import { removeTranslation } from "./removeTranslation";
import { LazyPalette } from "./LazyPalette";
import { PageHost } from "./PageHost";
import { MediaPlayer, SettingsDialog, StorageDrawer, StudyResourcesDialog, StudySearchPane } from "./routes";
import { ShellDialog } from "./ShellDialog";
import { usePaletteCommands } from "./usePaletteCommands";
import { useShellUpdates } from "./useShellUpdates";
import { useStartupReport } from "./useStartupReport";
import { NotificationArea, notify, setNotificationLanguage, useErrorNotification, useLoadingNotification } from "../shared/notifications";
import { PageHeader } from "./PageHeader";
import { initialPage, pageForPath, routeOf, type Page } from "../shared/pages";
import { createShellStores, ShellStoresContext, type ShellStores } from "../shared/ShellStores";
import { ShellContext } from "../shared/ShellContext";
import { Sidebar } from "./Sidebar";
import { TitleBar } from "./TitleBar";
import { useMediaQuery, useMobileLayout } from "../shared/useMobileLayout";
import { useToday } from "./useToday";
import { useVisualViewport } from "./useVisualViewport";
import { useMainWindowEvents } from "./useMainWindowEvents";
import { usePdfCitationClicks } from "./usePdfCitationClicks";
import { useShellFullScreen } from "./useShellFullScreen";
import { useShellStoresStarted } from "./useShellStoresStarted";
import { IMPORTED_BIBLE_NOT_LOADED, ImportBibleDialog } from "../catalog/ImportBibleDialog";
import { firstChapterOf } from "../catalog/firstChapter";
import { SetupDialog } from "../setup/SetupDialog";
import { holdsOnlyBuiltIns } from "../setup/startingBible";
import { usePhoneReminderSchedule, useReminderOpensReader } from "../settings/phoneReminder";
import { findTextOf, StudySearch } from "../search/studySearch";
import type { ResourceHit } from "../search/studySearch";
import { workspaceControl } from "../workspaces/workspaceControl";
import { useLatest } from "../shared/useLatest";

/** Whether the remembered workspace snapshot was open when the app last closed. */
function rememberedWorkspaceOpen(): boolean {
  const snapshot = readStoredJson(storageKeys.lastWorkspace);
  return typeof snapshot === "object" && snapshot !== null && (snapshot as { open?: unknown }).open === true;
}

/** Run before the main window's router first reads the address: a window opened on no page (or
 * on an unknown one) is moved to its first page in place, so that the very first render already
 * holds that page's screen. Navigating from an effect instead costs the start-up two more
 * renders of the whole shell, and the first chapter waits behind them. */
export function openFirstPage(preferences: { resumeWorkspace: boolean; startPage: StartPage }): void {
  const path = window.location.hash.replace(/^#/, "").split(/[?#]/)[0] || "/";
  if (pageForPath(path)) return;
  const first = routeOf[initialPage(preferences, rememberedWorkspaceOpen())];
  window.history.replaceState(window.history.state, "", `${window.location.pathname}${window.location.search}#${first}`);
}

export function Shell() {
  return <ShellFrame />;
}

// The media player's code comes the first time something plays (or is being opened, or failed to).
function PlayerWhenUsed({ stores, onMessage, translations }: { stores: ShellStores; onMessage: (message: string) => void; translations: readonly Translation[] }) {
  const used = useStoreSelection(stores.playback, (state) => state.nowPlaying !== null || state.opening || state.error !== "");
  return <MediaPlayer used={used} playback={stores.playback} media={stores.media} onMessage={onMessage} translations={translations} />;
}

function ShellFrame() {
  const [stores] = useState<ShellStores>(createShellStores);
  const preferences = useAppPreferences();
  const { theme, setTheme } = useTheme();
  const { t, language } = useTranslation();
  const location = useLocation();
  const navigateTo = useNavigate();
  const mobile = useMobileLayout();
  // Below 1024 px the sidebar keeps to its icons while the search panel is open, so the page
  // between them keeps room for its header and a readable line.
  const narrowWindow = useMediaQuery("(max-width: 1023px)");
  const today = useToday();
  const { keyboardOpen } = useVisualViewport(mobile);
  const togglePalette = useRef<() => void>(() => {});

  // The shell renders from the parts of the shared stores it shows. Each chapter the reader shows
  // saves the position and reads the history again; neither renders the shell, and with it every
  // mounted page.
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const libraryLoading = useStoreSelection(stores.library, (state) => state.loading);
  const libraryError = useStoreSelection(stores.library, (state) => state.error);
  const notesLoading = useStoreSelection(stores.notes, (state) => state.loading);
  const notesError = useStoreSelection(stores.notes, (state) => state.error);
  const confirmingClear = useStoreSelection(stores.history, (state) => state.confirmingClear);
  const highlightsSaving = useStoreSelection(stores.highlights, (state) => state.saving);
  const mediaError = useStoreSelection(stores.media, (state) => state.error);
  const readingTranslationId = useStoreSelection(stores.library, (state) => state.library.position?.translationId ?? null);

  const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
  const [sidebarHidden, setSidebarHidden] = useState(false);
  const [focusReading, setFocusReading] = useState(false);
  const { fullScreen, toggleFullScreen, shellDidFullScreen } = useShellFullScreen();
  const [settingsSection, setSettingsSection] = useState<string | null>(null);
  const [updatesOpen, setUpdatesOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const [moreOpen, setMoreOpen] = useState(false);
  // The shell message: one line shown as an error notification.
  const setShellMessage = useCallback((text: string) => {
    if (text) notify.error(text);
  }, []);
  const [requestedPassage, setRequestedPassage] = useState<ReadingPosition | null>(null);
  const [readerHeader, setReaderHeader] = useState<HTMLElement | null>(null);
  const [pageActions, setPageActions] = useState<HTMLElement | null>(null);
  const noteEditors = useRef<NoteEditorsApi | null>(null);

  const languageRef = useRef(language);
  useEffect(() => {
    languageRef.current = language;
    setNotificationLanguage(language);
  }, [language]);

  // Page state.
  const page = pageForPath(location.pathname);
  const shownPage = useLatest(page);
  // The page chosen at start; later preference changes do not move an open window.
  const [firstPage] = useState(() => initialPage(preferences, rememberedWorkspaceOpen()));
  useEffect(() => {
    if (!page) navigateTo(routeOf[firstPage], { replace: true });
  }, [page, firstPage, navigateTo]);
  const navigate = useCallback(
    (target: Page) => {
      if (target !== page) navigateTo(routeOf[target]);
    },
    [page, navigateTo],
  );
  const showPage = useLatest(navigate);

  /** Opens a passage of an installed translation in the reader (each call opens it once more).
   * While the study workspace shows, its Bible tab takes the passage instead. */
  const openReader = useCallback(
    (position: ReadingPosition) => {
      const workspace = page === "Split view" ? workspaceControl() : null;
      if (workspace) return workspace.focusBible(position);
      setRequestedPassage({ ...position });
      navigate("Bible");
    },
    [navigate, page],
  );

  // The study search panel keeps its search while closed; closing returns focus to its opener.
  const [studySearch] = useState(() => new StudySearch(isNative()));
  useEffect(() => () => studySearch.dispose(), [studySearch]);
  const searchOpener = useRef<HTMLElement | null>(null);
  const mainRef = useRef<HTMLElement>(null);
  /** The skip link: past the title bar and the sidebar, to the page shown (the reading text on the
   * Bible page, where the keys that scroll then work at once). */
  const skipToContent = () => {
    const main = mainRef.current;
    const reading = [...(main?.querySelectorAll<HTMLElement>("[data-reader-scroll]") ?? [])].find((element) => element.offsetParent !== null);
    (reading ?? main)?.focus();
  };
  const openSearch = useCallback(() => {
    if (!searchOpen) searchOpener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    setSearchOpen(true);
  }, [searchOpen]);
  const closeSearch = useCallback(() => {
    setSearchOpen(false);
    searchOpener.current?.focus();
  }, []);
  const toggleSearch = useCallback(() => (searchOpen ? closeSearch() : openSearch()), [searchOpen, closeSearch, openSearch]);

  // The settings screen's reading preview waits for the library (see useShellStoresStarted).
  const libraryIn = !libraryLoading && translations.length > 0;
  useShellStoresStarted(stores, libraryIn, translations);

  // The workspace counts as restored once the library and notes are in.
  const workspaceRestored = !libraryLoading && !libraryError && !notesLoading && !notesError;
  useStartupReport(stores);

  // The phone's reading reminder: scheduled on every change, and a pressed notification opens the
  // reader once the library is in (the desktop shows its banner instead).
  usePhoneReminderSchedule(preferences.reminder, preferences.reminderTime, preferences.uiLanguage);
  const openBible = useCallback(() => navigate("Bible"), [navigate]);
  useReminderOpensReader(!libraryLoading, openBible);

  // The one download controller of the main window, and its drawer.
  const [downloads] = useState(() => new DownloadController({ language: () => languageRef.current }));
  const [downloadsOpen, setDownloadsOpen] = useState(false);
  const [storageOpen, setStorageOpen] = useState(false);
  const downloadRunning = useStoreSelection(downloads, (state) => state.active !== null);
  const removalsBlocked = downloadRunning || highlightsSaving;
  const [resourcesOpen, setResourcesOpen] = useState(false);
  const [resourceLocation, setResourceLocation] = useState<ResourceLocation | null>(null);

  usePdfCitationClicks(shownPage, showPage, setResourceLocation, setResourcesOpen);

  // Content catalog and update checks, once per main window.
  const { updates, updateState } = useShellUpdates(languageRef, preferences.autoCheckUpdates, () => setUpdatesOpen(true));

  // First-run setup opens once, when the first library read inside the host succeeds with no
  // translation but the built-in ones while setup has not been completed or postponed.
  const [setupOpen, setSetupOpen] = useState(false);
  const setupDecided = useRef(false);
  const onlyBuiltIns = useStoreSelection(stores.library, (state) => holdsOnlyBuiltIns(state.library));
  useEffect(() => {
    if (setupDecided.current || !isNative() || libraryLoading) return;
    setupDecided.current = true;
    if (!libraryError && onlyBuiltIns && !preferences.setupComplete) setSetupOpen(true);
  }, [libraryLoading, libraryError, onlyBuiltIns, preferences.setupComplete]);

  // Messages and loading notifications.
  useErrorNotification(mediaError);
  useLoadingNotification(highlightsSaving, "Saving highlights…");

  // Native events of the main window.
  const openPassage = useCallback(
    async (citation: SavedPassage) => {
      const chapterLabels = async (position: ReadingPosition) => buildVerseIndex((await getChapter<Chapter>(position)).content).order;
      const position = await resolveCitation(citation, translations, chapterLabels, t);
      // The split view, while it shows, puts the cited passage beside the note where it can.
      const workspace = page === "Split view" ? workspaceControl() : null;
      if (workspace?.revealPassage) return workspace.revealPassage(position);
      setRequestedPassage(position);
      navigate("Bible");
    },
    [translations, navigate, page, t],
  );
  useMainWindowEvents({ openPassage, navigate, stores, setShellMessage, noteEditors, downloads, language });


  // Focus reading ends when leaving the Bible page; full screen when leaving Bible and Split view.
  useEffect(() => {
    if (page !== "Bible") setFocusReading(false);
    if (page !== "Bible" && page !== "Split view" && shellDidFullScreen.current) void toggleFullScreen(false);
  }, [page, toggleFullScreen, shellDidFullScreen]);

  // Keyboard: Ctrl/⌘+B toggles the sidebar; Escape leaves focus reading.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "b" && !event.altKey) {
        event.preventDefault();
        setSidebarCollapsed((value) => !value);
      }
      if (event.key === "Escape" && focusReading && !event.defaultPrevented && !document.querySelector("[role=dialog],[role=alertdialog]")) {
        setFocusReading(false);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [focusReading]);

  const openSettings = useCallback((section = "Appearance") => setSettingsSection(section), []);
  // A resource opened from another page starts at its first section.
  const resourceOpenings = useRef(0);
  const openResource = useCallback((id: number) => {
    chooseStoredResource(id, 0);
    resourceOpenings.current += 1;
    setResourceLocation({ id, section: 0, revision: resourceOpenings.current });
    setResourcesOpen(true);
  }, []);
  // Each hit opened is a new revision, so that the same hit opens again after the reader moved on.
  const hitRevision = useRef(0);
  const openResourceHit = useCallback((hit: ResourceHit, query: string) => {
    hitRevision.current += 1;
    setResourceLocation({ id: hit.id, section: hit.section, revision: hitRevision.current, find: findTextOf(query) });
    setResourcesOpen(true);
  }, []);
  // The palette's "Import Bible": the Bible page with the import dialog over it.
  const [importOpen, setImportOpen] = useState(false);
  const importBible = useCallback(() => {
    navigate("Bible");
    setImportOpen(true);
  }, [navigate]);
  const { targets: paletteTargets, study: paletteStudy } = usePaletteCommands({ theme, setTheme, navigate, importBible, openSearch, openSettings, setSidebarCollapsed, translations, readingTranslationId, openReader, openResourceHit, studySearch });

  // Removing a Bible: the catalog's details dialog (and any later screen) goes through here.
  const removeBible = useCallback(
    (translationId: number) =>
      removeTranslation(
        translationId,
        {
          busy: () => downloads.getSnapshot().active !== null || stores.highlights.getSnapshot().saving,
          flush: async () => {
            await noteEditors.current?.flush();
            await flushPages();
            await readingPositionQueue.settled();
          },
          closeEditorFor: async (id) => noteEditors.current?.closeForTranslation(id),
          remove: removeBibleCommand,
          reload: async () => {
            await stores.library.reload();
            await Promise.all([stores.notes.reload(), stores.highlights.reload(), stores.history.reload()]);
          },
        },
        t,
      ),
    [downloads, stores, t],
  );

  const shellContext = useMemo(
    () => ({ today, page, navigate, requestedPassage, openPassage: openReader, focusReading, setFocusReading, showMessage: setShellMessage, openSettings, importBible, openResource, readerHeader, pageActions, removeBible }),
    [today, page, navigate, requestedPassage, openReader, focusReading, openSettings, importBible, setShellMessage, openResource, readerHeader, pageActions, removeBible],
  );

  const desktopHost = isNative() && !isAndroid();
  const showTitleBar = desktopHost && !fullScreen;
  const showSidebar = !mobile && !focusReading && !fullScreen && !sidebarHidden;
  const showHeader = !focusReading && (page !== "Split view" || mobile);
  const showBottomBar = mobile && !focusReading && !fullScreen && !keyboardOpen;

  return (
    <ShellStoresContext.Provider value={stores}>
      <ShellContext.Provider value={shellContext}>
      <DownloadsContext.Provider value={downloads}>
      <NoteEditorsProvider store={stores.notes} library={() => stores.library.getSnapshot().library} onOpenPassage={openPassage} onMessage={setShellMessage}>
      <NoteEditorsBridge target={noteEditors} />
      <div className="flex h-[var(--app-viewport-height,100dvh)] flex-col bg-background text-foreground">
        <button type="button" className="sr-only z-50 rounded-lg bg-primary px-3 py-2 text-sm text-primary-foreground focus:not-sr-only focus:fixed focus:top-2 focus:left-2" onClick={skipToContent} data-skip-link="">
          {t("Skip to content")}
        </button>
        {showTitleBar && (
          <TitleBar updateAvailable={!!updateState.release && !updateState.storeManaged} onViewUpdate={() => setUpdatesOpen(true)} />
        )}
        <div className="flex min-h-0 flex-1">
          {showSidebar && (
            <Sidebar
              collapsed={sidebarCollapsed || (searchOpen && narrowWindow)}
              current={page}
              onNavigate={navigate}
              onSearch={toggleSearch}
              onSettings={() => openSettings()}
              onResources={isNative() ? () => setResourcesOpen(true) : undefined}
              onDownloads={() => setDownloadsOpen(true)}
              onStorage={isNative() ? () => setStorageOpen(true) : undefined}
              onCommands={() => togglePalette.current()}
              onToggle={() => setSidebarCollapsed((value) => !value)}
            />
          )}
          <main ref={mainRef} tabIndex={-1} className="flex min-w-0 flex-1 flex-col outline-none">
            <AppActionsMenu
              enabled={!mobile}
              current={page}
              canCreateNote={isNative() && workspaceRestored}
              sidebarShown={!sidebarHidden}
              onSearch={openSearch}
              onNewNote={() => {
                navigate("Notes");
                void noteEditors.current?.openNote({ passage: null });
              }}
              onNavigate={navigate}
              onToggleSidebar={() => setSidebarHidden((value) => !value)}
              onCommands={() => togglePalette.current()}
              onReadingSettings={() => openSettings("Reading")}
              onSettings={() => openSettings()}
            >
              {showHeader && (
                <PageHeader
                  page={page}
                  showSidebarTrigger={!mobile && !fullScreen}
                  fullScreen={fullScreen}
                  onToggleSidebar={() => setSidebarCollapsed((value) => !value)}
                  onBack={() => (window.history.length > 1 ? window.history.back() : navigateTo("/bible"))}
                  onOpenSplit={() => navigate("Split view")}
                  onCloseSplit={() => navigate("Bible")}
                  onToggleFullScreen={() => void toggleFullScreen(!fullScreen)}
                  readerSlot={setReaderHeader}
                  actionsSlot={setPageActions}
                />
              )}
              {desktopHost && <ReminderBanner readerShown={page === "Bible" || page === "Split view"} onRead={() => navigate("Bible")} />}
              {notesError && !notesLoading && (
                <div role="alert" className="mx-4 mb-2 flex items-center gap-3 rounded-xl border border-border bg-muted px-4 py-3 text-sm">
                  <span className="flex-1">{t("Your workspace could not be restored because notes could not be loaded.")}</span>
                  <button type="button" className="flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-primary-foreground" onClick={() => void stores.notes.reload()}>
                    <RotateCw className="h-3.5 w-3.5" aria-hidden />
                    {t("Retry notes")}
                  </button>
                </div>
              )}
              <PageHost page={page} />
            </AppActionsMenu>
            <PlayerWhenUsed stores={stores} onMessage={setShellMessage} translations={translations} />
          </main>
          {searchOpen && (
            <StudySearchPane
              search={studySearch}
              readingTranslationId={readingTranslationId}
              translations={translations}
              onClose={closeSearch}
              onOpenVerse={(hit) => openReader({ translationId: hit.translationId, bookCode: hit.bookCode, chapter: hit.chapter, verse: hit.verse })}
              onOpenNote={() => navigate("Notes")}
              onOpenResource={openResourceHit}
            />
          )}
        </div>
        {showBottomBar && (
          <BottomBar
            current={page}
            searchOpen={searchOpen}
            moreOpen={moreOpen}
            onMoreOpenChange={setMoreOpen}
            onNavigate={navigate}
            onSearch={toggleSearch}
            onSettings={() => openSettings()}
            onDownloads={() => setDownloadsOpen(true)}
            onStorage={isNative() ? () => setStorageOpen(true) : undefined}
          />
        )}
        <DownloadsDrawer
          controller={downloads}
          open={downloadsOpen}
          onClose={() => setDownloadsOpen(false)}
          onBrowseBibles={() => navigate("Catalog")}
          onRetried={() => {
            void stores.library.reload().catch(() => {});
            void stores.media.reload();
          }}
        />
        <StorageDrawer open={storageOpen} onClose={() => setStorageOpen(false)} blocked={removalsBlocked} removeBible={removeBible} />
        <StudyResourcesDialog
          open={resourcesOpen}
          location={resourceLocation}
          onClose={() => setResourcesOpen(false)}
          onQuote={(quotation) => {
            // The quotation goes into a note that is then shown (see quoteBlocks).
            const editors = noteEditors.current;
            if (!editors) return;
            setResourcesOpen(false);
            editors.quoteBlocks(pdfQuotationBlocks(quotation)).catch((error: unknown) => notify.error(error instanceof Error ? error.message : String(error)));
          }}
        />
        <ImportBibleDialog
          open={importOpen}
          onClose={() => setImportOpen(false)}
          onImported={async (id) => {
            const position = firstChapterOf((await stores.library.reload()).translations.find((candidate) => candidate.id === id));
            if (!position) throw new Error(t(IMPORTED_BIBLE_NOT_LOADED));
            openReader(position);
          }}
        />
        <LazyPalette toggleRef={togglePalette} targets={paletteTargets} disabled={settingsSection !== null || setupOpen || confirmingClear || importOpen} study={paletteStudy} />
        <SetupDialog open={setupOpen} onClose={() => setSetupOpen(false)} onOpenPassage={openReader} />
        <SettingsDialog section={settingsSection} onClose={() => setSettingsSection(null)} updates={updates} onNavigate={navigate} />
        <ShellDialog open={updatesOpen} onClose={() => setUpdatesOpen(false)} title="App updates" description="Download the latest version of Eluvora." small>
          <UpdatePanel controller={updates} />
        </ShellDialog>
        <NotificationArea mobile={mobile} bottomBarHeight={showBottomBar ? BOTTOM_BAR_HEIGHT : 0} overDialog={settingsSection !== null || setupOpen} />
      </div>
      </NoteEditorsProvider>
      </DownloadsContext.Provider>
      </ShellContext.Provider>
    </ShellStoresContext.Provider>
  );
}

/** Keeps the shell's handle on the note editors current. */
function NoteEditorsBridge({ target }: { target: { current: NoteEditorsApi | null } }) {
  target.current = useNoteEditors();
  return null;
}
