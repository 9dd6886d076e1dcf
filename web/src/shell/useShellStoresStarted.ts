// The shared stores' start inside the host and their end with the shell, and the work done in the
// background once they are in: the highlights' search index, the settings screen's reading
// preview and the PDF reader's preparation.

import { useEffect, useRef } from "react";
import { isNative } from "../native/bridge";
import type { Translation } from "../native/types";
import { preparePdfForReader } from "../documents/pdf";
import { prepareHighlightSearch } from "../reading-settings/palette";
import { startShellStores, type ShellStores } from "../shared/ShellStores";
import { previewLines } from "../settings/previewLines";

// How long after the library is in the shell waits before reading what its dialogs will show.
const IDLE_AFTER_START_MS = 1500;

export function useShellStoresStarted(stores: ShellStores, libraryIn: boolean, translations: readonly Translation[]) {
  // The shared stores load once, inside the host.
  const started = useRef(false);
  useEffect(() => {
    if (started.current || !isNative()) return;
    started.current = true;
    startShellStores(stores);
  }, [stores]);
  // The highlights' search index is made as soon as the list is in, in slices between other work,
  // so that the Highlights page, whenever it is opened, searches at once.
  useEffect(() => {
    let list = stores.highlights.getSnapshot().highlights;
    let stop = prepareHighlightSearch(list);
    const unsubscribe = stores.highlights.subscribe(() => {
      const next = stores.highlights.getSnapshot().highlights;
      if (next === list) return;
      stop();
      list = next;
      stop = prepareHighlightSearch(list);
    });
    return () => {
      unsubscribe();
      stop();
    };
  }, [stores]);
  // The settings screen's reading preview is read from the installed Bibles once the library is in
  // and the page has had a moment to itself, so that Settings opens with its verses already there.
  useEffect(() => {
    if (!libraryIn || !isNative()) return;
    const timer = window.setTimeout(() => void previewLines(stores.library.getSnapshot().library.translations), IDLE_AFTER_START_MS);
    return () => window.clearTimeout(timer);
  }, [libraryIn, translations, stores]);
  useEffect(
    () => () => {
      for (const store of Object.values(stores)) store.dispose();
    },
    [stores],
  );

  useEffect(() => (isNative() ? preparePdfForReader() : undefined), []);
}
