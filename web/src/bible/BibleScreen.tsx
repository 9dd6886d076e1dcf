// The "Bible" page of the main window: the reader on the shared stores. Each chapter shown is
// remembered in the library, saved as the reading position (and history), and kept as the last
// activity. A verse's study tool opens in the split view: beside the reader in a study tab on the
// wide layout, in the word study of the two-pane split on the mobile one.

import { PlanReadingBar } from "../personal/PlanReadingBar";
import { useCallback, useMemo, useSyncExternalStore } from "react";
import { useAppPreferences } from "../preferences/AppPreferencesProvider";
import { defaultTranslation } from "../preferences/appPreferences";
import { rememberActivity } from "../preferences/lastActivity";
import type { Translation } from "../native/types";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { useNoteEditors } from "../notes/NoteEditors";
import { useStore, useStoreSelection } from "../stores/store";
import { ReaderView } from "../reader/ReaderView";
import { useVerseActions } from "../personal/verseActions";
import type { ReaderPosition } from "../pickers/visitHistory";
import { chapterEditions, ListenButton } from "../audio/ListenButton";
import { contentCatalogStore } from "../native/contentCatalog";
import type { SelectedVerse } from "../reader/verseActions";
import type { StudyTool } from "../reader/SelectionBar";
import { requestStudy } from "../shared/studyRequest";
import { useStudyToolsOffered } from "../study/passage/studyOffer";

export function BibleScreen({ active }: { active: boolean }) {
  const stores = useShellStores();
  const shell = useShell();
  const preferences = useAppPreferences();
  // The position saved with each chapter shown is the reader's own: this page renders from the
  // translations alone.
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const { defaultBible, bibleLanguage } = preferences;
  const fallback = useMemo(
    () => defaultTranslation(translations, { defaultBible, bibleLanguage }),
    [translations, defaultBible, bibleLanguage],
  );
  const recordHistory = preferences.recordHistory;
  const editors = useNoteEditors();
  const personal = useVerseActions();
  const playback = useStore(stores.playback);
  const media = useStore(stores.media);
  const editions = useSyncExternalStore(
    (listener) => contentCatalogStore.subscribe(listener),
    () => contentCatalogStore.audioEditions(),
  );
  const onAddNote = editors ? (verses: SelectedVerse[]) => void editors.addNote(verses).catch((error) => shell.showMessage(String(error?.message ?? error))) : undefined;
  const onInsertVerses = editors ? (verses: SelectedVerse[]) => editors.quoteVerses(verses) : undefined;
  // "Listen from verse": the first audio edition of the verse's translation that reads its chapter,
  // started at the verse (at its timing, when the edition has one).
  const listenEdition = (verse: SelectedVerse) => chapterEditions(editions, verse, verse.bookCode, verse.chapter)[0];
  const onListenVerses = (verses: SelectedVerse[]) => {
    const [verse] = verses;
    const edition = verse && listenEdition(verse);
    if (edition) void stores.playback.playChapter({ bookCode: verse.bookCode, chapter: verse.chapter, editionId: edition.id, startVerse: verse.verse });
  };
  const listenOffered = (verse: SelectedVerse) => !!listenEdition(verse);
  // The study tools this build has screens for and the library can fill.
  const toolsOffered = useStudyToolsOffered();
  const onStudyVerse = (verse: SelectedVerse, tool: StudyTool) => {
    requestStudy({ position: { translationId: verse.translationId, bookCode: verse.bookCode, chapter: verse.chapter, verse: verse.verse }, tool });
    shell.navigate("Split view");
  };

  const onRead = useCallback(
    async (position: ReaderPosition, translation: Translation) => {
      stores.library.remember(position);
      const book = translation.books.find((candidate) => candidate.code === position.bookCode);
      const bookName = book?.name ?? position.bookCode;
      rememberActivity({
        kind: "reading",
        name: `${bookName} ${position.chapter}`,
        at: Date.now(),
        passage: {
          abbreviation: translation.abbreviation,
          language: translation.language,
          bookCode: position.bookCode,
          bookName,
          chapter: position.chapter,
          verses: position.verse ? [position.verse] : [],
        },
      });
      await stores.history.record(position, recordHistory);
    },
    [stores, recordHistory],
  );

  return (
    <>
    <ReaderView
      libraryState={stores.library}
      active={active}
      headerSlot={shell.readerHeader}
      requestedPassage={shell.requestedPassage}
      defaultTranslation={fallback}
      dimOnArrival
      onRead={onRead}
      highlights={stores.highlights}
      notes={stores.notes}
      onAddNote={onAddNote}
      onInsertVerses={onInsertVerses}
      onBookmark={personal.bookmark}
      onShareVerses={personal.share}
      onListenVerses={onListenVerses}
      onBookmarkChapter={personal.bookmarkChapter}
      listenOffered={listenOffered}
      quoteIntoOpenNote={!!editors?.open}
      onOpenNote={editors ? (note) => void editors.openSavedNote(note) : undefined}
      focus={shell.focusReading}
      onFocusChange={shell.setFocusReading}
      onOpenCatalog={() => shell.navigate("Catalog")}
      onImportBible={shell.importBible}
      onOpenSettings={() => shell.openSettings("Reading")}
      onOpenStudyWorkspace={() => shell.navigate("Split view")}
      audioReading={playback.reading}
      toolbarActions={({ translation, bookCode, chapter, shown }) => (
        <ListenButton
          translation={translation}
          bookCode={bookCode}
          chapter={chapter}
          disabled={!shown}
          editions={editions}
          media={media.items}
          onEdition={(editionId) => void stores.playback.playChapter({ bookCode, chapter, editionId, startAtBeginning: false })}
          onRecording={(id) => void stores.playback.playItem(id)}
        />
      )}
      studyToolsOffered={toolsOffered}
      onStudyVerse={onStudyVerse}
    />
    <PlanReadingBar />
    {personal.dialog}
    </>
  );
}
