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
