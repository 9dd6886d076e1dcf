// The main window's native events (a note window asking to show a note's source, a note window
// closed) and its close: every store and save queue flushed before the window goes.

import { useEffect } from "react";
import { hostWindow, isAndroid, isNative, listen } from "../native/bridge";
import { errorText } from "../native/errors";
import { mediaPositionQueue, readingPositionQueue } from "../native/saveQueue";
import type { SavedPassage } from "../native/types";
import type { UiLanguage } from "../preferences/appPreferences";
import { translate } from "../preferences/i18n";
import type { DownloadController } from "../downloads/downloadController";
import type { NoteEditorsApi } from "../notes/NoteEditors";
import { closeFailurePrefix, createCloseHandler, flushPages } from "../shared/closeFlush";
import type { Page } from "../shared/pages";
import type { ShellStores } from "../shared/ShellStores";
import { workspaceStore } from "../workspaces/workspaceStore";

export function useMainWindowEvents({ openPassage, navigate, stores, setShellMessage, noteEditors, downloads, language }: {
  openPassage: (citation: SavedPassage) => Promise<void>;
  navigate: (target: Page) => void;
  stores: ShellStores;
  setShellMessage: (text: string) => void;
  noteEditors: { readonly current: NoteEditorsApi | null };
  downloads: DownloadController;
  language: UiLanguage;
}) {
  useEffect(() => {
    if (!isNative() || isAndroid()) return;
    const stops: Array<() => void> = [];
    let live = true;
    const keep = (stop: () => void) => (live ? stops.push(stop) : stop());
    listen<{ type: string; citation?: unknown; key?: string }>("open-note-source", (source) => {
      try {
        if (source.type === "bible") openPassage(source.citation as SavedPassage).catch((error) => setShellMessage(errorText(error)));
        else if (source.type === "note") {
          const note = stores.notes.getSnapshot().notes.find((candidate) => candidate.linkKey === source.key);
          if (!note) throw new Error("This linked note is no longer available. Restore a backup containing it to reconnect the link.");
          void noteEditors.current?.openSavedNote(note);
        }
      } catch (error) {
        setShellMessage(errorText(error));
      }
    }).then(keep, () => {});
    listen<unknown>("note-window-closed", () => void stores.notes.reload()).then(keep, () => {});
    return () => {
      live = false;
      for (const stop of stops) stop();
    };
  }, [openPassage, navigate, stores, setShellMessage, noteEditors]);

  // Closing the main window: flush every store and save queue, then destroy.
  useEffect(() => {
    if (!isNative() || isAndroid()) return;
    const close = createCloseHandler({
      steps: () => [
        { name: "downloads", run: () => downloads.shutdown() },
        { name: "note editor", run: () => noteEditors.current?.flush() ?? Promise.resolve() },
        // Page working copies save through the stores, so they go before the stores settle.
        { name: "pages", run: flushPages },
        { name: "daily progress", run: () => stores.daily.flush() },
        { name: "personal library", run: () => stores.personal.flush() },
        { name: "workspace", run: async () => workspaceStore().flush() },
        { name: "reading positions", run: () => readingPositionQueue.settled() },
        { name: "media positions", run: () => mediaPositionQueue.settled() },
      ],
      destroy: hostWindow.destroy,
      onFailure: setShellMessage,
      errorText,
      prefix: translate(closeFailurePrefix, language),
    });
    let stop: (() => void) | undefined;
    let live = true;
    hostWindow
      .onCloseRequested((event) => {
        event.preventDefault();
        void close();
      })
      .then(
      (unlisten) => (live ? (stop = unlisten) : unlisten()),
      () => {},
    );
    return () => {
      live = false;
      stop?.();
    };
  }, [stores, downloads, language, setShellMessage, noteEditors]);
}
