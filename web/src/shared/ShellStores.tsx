// The shared stores of the main window, created once and started when the shell mounts inside the
// host. Screens read them through useShellStores().

import { createContext, useContext } from "react";
import { DailyProgressStore } from "../stores/dailyProgressStore";
import { HighlightStore } from "../stores/highlightStore";
import { LibraryStore, ReadingHistoryStore } from "../stores/libraryStore";
import { MediaLibraryStore } from "../stores/mediaLibraryStore";
import { NotesStore } from "../stores/notesStore";
import { PersonalLibraryStore } from "../stores/personalLibraryStore";
import { PlaybackStore } from "../stores/playbackStore";
import { StudyDataStore } from "../stores/studyDataStore";

export interface ShellStores {
  library: LibraryStore;
  history: ReadingHistoryStore;
  highlights: HighlightStore;
  notes: NotesStore;
  personal: PersonalLibraryStore;
  daily: DailyProgressStore;
  media: MediaLibraryStore;
  playback: PlaybackStore;
  study: StudyDataStore;
}

export function createShellStores(): ShellStores {
  return {
    library: new LibraryStore(),
    history: new ReadingHistoryStore(),
    highlights: new HighlightStore(),
    notes: new NotesStore(),
    personal: new PersonalLibraryStore(),
    daily: new DailyProgressStore(),
    media: new MediaLibraryStore(),
    playback: new PlaybackStore(),
    study: new StudyDataStore(),
  };
}

/** The loads that run at start inside the host. Failures are held by each store. The highlights
 * are not among them: their list can be tens of megabytes, and the window and its first chapter
 * must not wait for it. The screens that list them ask for it when they mount, and the shell once
 * the start is over (`startAfterFirstScreen`). */
export function startShellStores(stores: ShellStores): void {
  stores.library.reload().catch(() => {});
  stores.history.reload().catch(() => {});
  void stores.notes.reload();
  void stores.personal.reload();
  void stores.daily.reload();
  void stores.media.reload();
  void stores.study.reload();
}

/** The loads that wait until the window shows its first screen: one frame after the start-up has
 * been finished, so that reading the answer never holds that screen's first paint. */
export function startAfterFirstScreen(stores: ShellStores): () => void {
  let frame = requestAnimationFrame(() => {
    frame = 0;
    stores.highlights.ensureLoaded();
  });
  return () => {
    if (frame) cancelAnimationFrame(frame);
  };
}

export const ShellStoresContext = createContext<ShellStores | null>(null);

export function useShellStores(): ShellStores {
  const stores = useContext(ShellStoresContext);
  if (!stores) throw new Error("useShellStores must be used within the shell");
  return stores;
}
