// The study search panel as the shell shows it: beside the page, its Bible hits quoted into the
// open note (or a new one) through the shell's note editors.

import { useNoteEditors } from "../notes/NoteEditors";
import { errorText } from "../native/errors";
import { notify } from "../shared/notifications";
import { StudySearchPanel, type StudySearchPanelProps } from "../search/StudySearchPanel";

export const verseQuotedId = "verse-quoted";

export function StudySearchPane(props: Omit<StudySearchPanelProps, "onQuoteVerse" | "noteOpen">) {
  const editors = useNoteEditors();
  return (
    <StudySearchPanel
      {...props}
      noteOpen={editors?.open ?? false}
      onQuoteVerse={
        editors
          ? (hit) =>
              void editors.quoteVerses([hit]).then(
                () => notify.success("Verse quoted into your note.", verseQuotedId),
                (error: unknown) => notify.error(errorText(error)),
              )
          : undefined
      }
    />
  );
}
