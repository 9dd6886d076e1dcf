// The page of a note window ("note-editor-{id}"): its own notes store, the note's editor alone
// (standalone, advanced surface), and sources the note cites shown in the main window.

import { useEffect, useState } from "react";
import { hostWindow } from "../native/bridge";
import { showNoteSource } from "../native/commands";
import { errorText } from "../native/errors";
import { fill, useTranslation } from "../preferences/i18n";
import { NotificationArea, notify } from "../shared/notifications";
import { LibraryStore } from "../stores/libraryStore";
import { NotesStore } from "../stores/notesStore";
import { useStore } from "../stores/store";
import { passageOfNote } from "./editorDraft";
import { NoteEditor } from "./NoteEditor";

export function NoteWindowPage({ noteId }: { noteId: number }) {
  const { t } = useTranslation();
  const [store] = useState(() => new NotesStore());
  // The installed Bibles, for the editor's Bible tools (inserting verses, linking a passage).
  const [library] = useState(() => new LibraryStore());
  const state = useStore(store);
  const bibles = useStore(library);
  useEffect(() => {
    void store.reload();
    library.reload().catch(() => {});
    return () => {
      store.dispose();
      library.dispose();
    };
  }, [store, library]);
  const note = state.notes.find((candidate) => candidate.id === noteId);
  const show = (source: Parameters<typeof showNoteSource>[0]) => showNoteSource(source).catch((error) => notify.error(errorText(error)));

  let body;
  // The editor opens once the installed Bibles are known: its older quotations are converted
  // against them when it opens.
  if (state.loading || bibles.loading || (!state.notebooksReady && !state.error)) body = <p className="m-auto text-sm text-muted-foreground">{t("Opening note…")}</p>;
  else if (state.error) body = <p role="alert" className="m-auto text-sm">{fill(t("Could not load notes: {error}"), { error: state.error })}</p>;
  else if (!note) body = <p className="m-auto text-sm">{t("This note is unavailable.")}</p>;
  else
    body = (
      <NoteEditor
        draft={{ note, passage: passageOfNote(note) }}
        store={store}
        standalone
        library={() => bibles.library}
        onClose={() => void hostWindow.destroy()}
        onPassage={(citation) => void show({ type: "bible", citation })}
        onNoteLink={(key) => void show({ type: "note", key })}
      />
    );
  return (
    <main className="flex h-dvh flex-col bg-background text-foreground" data-note-id={noteId}>
      {body}
      <NotificationArea mobile={false} bottomBarHeight={0} />
    </main>
  );
}
