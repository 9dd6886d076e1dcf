// The start-up report of the main window: the stage reached, from the load states of the shared
// stores, until start-up is finished.

import { useEffect, useRef } from "react";
import { isNative } from "../native/bridge";
import { finishStartup, setStartupStage } from "../native/commands";
import type { ShellStores } from "../shared/ShellStores";
import { StartupReporter, startupStage, type ReportedStage } from "./startupStage";

// The report follows the stores:
// it follows them without rendering the shell: the history is read again after
// every chapter shown, and its loading state must not render every page twice. The changes of
// one turn are reported together, once its microtasks are done.
export function useStartupReport(stores: ShellStores) {
  const reporter = useRef<StartupReporter | null>(null);
  useEffect(() => {
    if (!isNative()) return;
    const report = (reporter.current ??= new StartupReporter({ setStage: setStartupStage, finish: finishStartup }));
    let live = true;
    let queued = false;
    const update = () => {
      queued = false;
      if (live) report.update(currentStartupStage(stores));
    };
    const schedule = () => {
      if (queued) return;
      queued = true;
      queueMicrotask(update);
    };
    update();
    const stops = [stores.library, stores.history, stores.highlights, stores.notes, stores.personal, stores.daily, stores.media].map((store) => store.subscribe(schedule));
    return () => {
      live = false;
      for (const stop of stops) stop();
    };
  }, [stores]);
}

/** The start-up stage from the load states of the shared stores as they are now. */
function currentStartupStage(stores: ShellStores): ReportedStage {
  const library = stores.library.getSnapshot();
  const notes = stores.notes.getSnapshot();
  return startupStage({
    library,
    history: stores.history.getSnapshot(),
    notes,
    personal: stores.personal.getSnapshot(),
    media: stores.media.getSnapshot(),
    daily: stores.daily.getSnapshot(),
    highlights: stores.highlights.getSnapshot(),
    workspaceRestored: !library.loading && !library.error && !notes.loading && !notes.error,
  });
}
