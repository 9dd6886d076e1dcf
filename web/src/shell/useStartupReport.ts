// The start-up report of the main window: the stage reached, from the load states of the shared
// stores, until start-up is finished.

import { useEffect, useRef } from "react";
import { isNative } from "../native/bridge";
import { finishStartup, setStartupStage } from "../native/commands";
import { startAfterFirstScreen, type ShellStores } from "../shared/ShellStores";
import { preloadScreens } from "./routes";
import { StartupReporter, startupStage, type ReportedStage } from "./startupStage";

// The report follows the stores the start loads (the highlights count only once asked for); once
// the start-up is finished and the window shows its first screen, the rest load. It follows them without rendering the shell: the history is read again after
// every chapter shown, and its loading state must not render every page twice. The changes of
// one turn are reported together, once its microtasks are done.
const PRELOAD_AFTER_START_MS = 1000;

export function useStartupReport(stores: ShellStores) {
  const reporter = useRef<StartupReporter | null>(null);
  // The reporter outlives a remount of the effect (strict mode runs it twice), so what its finish
  // starts is read from refs.
  const mounted = useRef(false);
  const afterStart = useRef<(() => void) | null>(null);
  useEffect(() => {
    if (!isNative()) return;
    let live = true;
    mounted.current = true;
    // Whether the window could be shown or not, the rest is not held back any longer.
    const finish = (failed: boolean) =>
      finishStartup(failed).finally(() => {
        if (!mounted.current || afterStart.current) return;
        const stopStores = startAfterFirstScreen(stores);
        // The other pages' code, while the window has nothing else to do.
        const idle = window.setTimeout(() => void preloadScreens().catch(() => {}), PRELOAD_AFTER_START_MS);
        afterStart.current = () => {
          stopStores();
          window.clearTimeout(idle);
        };
      });
    const report = (reporter.current ??= new StartupReporter({ setStage: setStartupStage, finish }));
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
      mounted.current = false;
      afterStart.current?.();
      afterStart.current = null;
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
    highlights: stores.highlights.requested ? stores.highlights.getSnapshot() : { loading: false, error: "" },
    workspaceRestored: !library.loading && !library.error && !notes.loading && !notes.error,
  });
}
