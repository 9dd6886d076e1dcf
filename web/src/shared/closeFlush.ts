// The flush that runs before the main window closes: every store and save queue with pending
// work, in a fixed order. A failing step keeps the window open.

export interface FlushStep {
  name: string;
  run: () => Promise<unknown>;
}

/** Runs the steps in order; rejects with the first failure. */
export async function flushAll(steps: readonly FlushStep[]): Promise<void> {
  for (const step of steps) await step.run();
}

// Pages that keep their own unsaved work (a working copy with a save timer) register its flush
// here while they are mounted, so the shell can save it without knowing the page.
const pageFlushes = new Set<() => Promise<unknown>>();

/** Registers a page's flush; the returned function removes it. */
export function registerPageFlush(flush: () => Promise<unknown>): () => void {
  pageFlushes.add(flush);
  return () => {
    pageFlushes.delete(flush);
  };
}

/** Runs every registered page flush in turn; rejects with the first failure. */
export async function flushPages(): Promise<void> {
  for (const flush of [...pageFlushes]) await flush();
}

export const closeFailurePrefix = "The window stayed open because pending reading or study work could not be saved: ";

/** A close handler that ignores requests while one is in progress. */
export function createCloseHandler(options: {
  steps: () => readonly FlushStep[];
  destroy: () => Promise<unknown>;
  onFailure: (message: string) => void;
  errorText: (error: unknown) => string;
  /** The sentence before the failure's text, translated by the caller. */
  prefix?: string;
}): () => Promise<void> {
  let closing = false;
  return async () => {
    if (closing) return;
    closing = true;
    try {
      await flushAll(options.steps());
      await options.destroy();
    } catch (error) {
      options.onFailure((options.prefix ?? closeFailurePrefix) + options.errorText(error));
    } finally {
      closing = false;
    }
  };
}
