// The note editor and the note's own window: a note already open in its window is brought
// forward there instead of opened twice, and the window itself closes through its editor.

import { useEffect } from "react";
import { isAndroid, isNative } from "../native/bridge";
import { focusNoteWindow } from "../native/commands";
import type { NoteAutosaver } from "./autosaver";

/** A note already open in its own window is brought forward instead (asked once, as the editor opens). */
export function useNoteWindowForward(id: number | undefined, standalone: boolean, autosaver: NoteAutosaver, closed: { current: boolean }, onClose: () => void) {
  useEffect(() => {
    if (!id || standalone || !isNative() || isAndroid()) return;
    focusNoteWindow(id).then(
      (focused) => {
        if (focused && !closed.current) {
          autosaver.pause();
          closed.current = true;
          onClose();
        }
      },
      () => {},
    );
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
}

/** In a note's own window: a close request flushes the note, then destroys the window. */
export function useNoteWindowClose(standalone: boolean, autosaver: NoteAutosaver, flush: () => Promise<void>) {
  useEffect(() => {
    if (!standalone || !isNative() || isAndroid()) return;
    let stop: (() => void) | undefined;
    let live = true;
    import("../native/bridge").then(({ hostWindow }) =>
      hostWindow
        .onCloseRequested((event) => {
          event.preventDefault();
          autosaver.resume();
          flush()
            .then(() => {
              autosaver.pause();
              return hostWindow.destroy();
            })
            .catch(() => autosaver.resume());
        })
        .then((unlisten) => (live ? (stop = unlisten) : unlisten()), () => {}),
    );
    return () => {
      live = false;
      stop?.();
    };
  }, [standalone, autosaver, flush]);
}
