// Removing a Bible from the library, as the shell does it for every screen that offers removal:
// nothing may be writing into the translation while it goes, an open note that points into it is
// saved and closed first, and the stores that hold its data are read again afterwards.

export const removalBlocked = "Finish the current download or highlight change before removing a Bible.";

export interface RemovalSteps {
  /** Whether a download runs, or a highlight change is being saved. */
  busy(): boolean;
  /** Saves what the open editors and pages hold, and waits for the reading-position saves. */
  flush(): Promise<void>;
  /** Closes the open note editor when its passage, note or recovered draft is in the translation. */
  closeEditorFor(translationId: number): Promise<void>;
  remove(translationId: number): Promise<unknown>;
  /** Reads the library again, then the notes, highlights and reading history. */
  reload(): Promise<void>;
}

/** Runs the removal's steps in order; a refusal or failure stops it where it happened. */
export async function removeTranslation(translationId: number, steps: RemovalSteps, translate: (text: string) => string = (text) => text): Promise<void> {
  if (steps.busy()) throw new Error(translate(removalBlocked));
  await steps.flush();
  await steps.closeEditorFor(translationId);
  await steps.remove(translationId);
  await steps.reload();
}
