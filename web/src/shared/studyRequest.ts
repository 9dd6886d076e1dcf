// A verse's study tool asked for from the Bible page, on its way to the split view: the page asks
// and shows "Split view", whose form takes the request once it shows (the tab workspace opens a
// study tab beside the reader, the two-pane split its word study at the verse).

import type { ReadingPosition } from "../native/types";

export type StudyToolName = "strongs" | "references" | "commentaries" | "compare";

export interface StudyRequest {
  position: ReadingPosition & { verse: string };
  tool: StudyToolName;
}

let pending: StudyRequest | null = null;
const listeners = new Set<() => void>();

/** Leaves a request for the split view; a newer one replaces one not yet taken. */
export function requestStudy(request: StudyRequest): void {
  pending = request;
  for (const listener of [...listeners]) listener();
}

/** Takes the request left for the split view, if any: it is taken once. */
export function takeStudyRequest(): StudyRequest | null {
  const request = pending;
  pending = null;
  return request;
}

/** Calls `listener` whenever a request is left; answers the function that stops it. */
export function subscribeStudyRequests(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
