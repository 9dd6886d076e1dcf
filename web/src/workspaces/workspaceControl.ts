// The split view's operations that other parts of the window reach (the shell's passage openings,
// note citations, the audio player). The form showing, the tab workspace or the two-pane split,
// offers them only while it is the page showing, so a caller that finds none (or an operation the
// form does not offer) goes its own way (the reader page).

import type { ResourceLocation } from "../documents/resourceSelection";
import type { ReadingPosition } from "../native/types";

export interface WorkspaceControl {
  /** Moves the focused (or first) Bible tab to a passage, or opens one. */
  focusBible(position: ReadingPosition): void;
  /** Shows a Bible tab already at the chapter, or opens one. */
  revealAudioBible(position: ReadingPosition): void;
  /** Shows a passage cited by a note beside the rest of the split; absent where the form has no
   * such place for it. */
  revealPassage?(position: ReadingPosition): void;
  /** Shows a study resource at a place (a PDF citation's page) in the split's own resources;
   * absent where the form has none. */
  revealResource?(location: ResourceLocation): void;
}

let current: WorkspaceControl | null = null;
let waiting: ((control: WorkspaceControl) => void) | null = null;

/** Offers the workspace's operations; answers the function that withdraws them. What was left
 * for the workspace to do once it shows runs now. */
export function offerWorkspaceControl(control: WorkspaceControl): () => void {
  current = control;
  const run = waiting;
  waiting = null;
  run?.(control);
  return () => {
    if (current === control) current = null;
  };
}

/** Runs `run` with the operations of the workspace as soon as it shows: at once when it shows
 * now, else when it is shown next (a later call replaces one still waiting). */
export function whenWorkspaceShows(run: (control: WorkspaceControl) => void): void {
  if (current) run(current);
  else waiting = run;
}

export function workspaceControl(): WorkspaceControl | null {
  return current;
}
