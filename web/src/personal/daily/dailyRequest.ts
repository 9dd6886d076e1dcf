// Home's "Today's devotional" leads to today's reflection on the daily page, whichever section
// and date that page, kept since it was last shown, was left at.

import { useSyncExternalStore } from "react";

let requests = 0;
const listeners = new Set<() => void>();

/** Asks the daily page to show today's reflection. */
export function requestTodaysDevotional(): void {
  requests += 1;
  for (const listener of listeners) listener();
}

/** The number of requests made so far; the daily page follows each new one. */
export function useDevotionalRequests(): number {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => requests,
  );
}
