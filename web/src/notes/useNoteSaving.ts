// What keeps a note editor's work saved outside its fields: Ctrl/Cmd+S, the web view's
// confirmation before leaving with unsaved work, and the note's collection kept true to the
// collections loaded and to a move that includes it.

import { useEffect } from "react";
import type { NotesState } from "../stores/notesStore";
import type { NoteAutosaver } from "./autosaver";

export function useSaveKeys(flush: () => Promise<void>, autosaver: NoteAutosaver) {
  // Ctrl/Cmd+S saves at once.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
        event.preventDefault();
        flush().catch(() => {});
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [flush]);

  // Leaving the page with unsaved work asks the web view's confirmation.
  useEffect(() => {
    const onLeave = (event: BeforeUnloadEvent) => {
      if (autosaver.state.dirty || autosaver.state.saving) event.preventDefault();
    };
    window.addEventListener("beforeunload", onLeave);
    return () => window.removeEventListener("beforeunload", onLeave);
  }, [autosaver]);
}

export function useNoteCollection(notes: NotesState, notebookId: number | null, setNotebookId: (id: number | null) => void, autosaver: NoteAutosaver) {
  // Notebooks loaded without the chosen one: the note is Unfiled.
  useEffect(() => {
    if (notes.notebooksReady && !notes.error && notebookId !== null && !notes.notebooks.some((n) => n.id === notebookId)) setNotebookId(null);
  }, [notes.notebooksReady, notes.error, notes.notebooks, notebookId, setNotebookId]);
  // A move that includes this note changes its collection.
  useEffect(() => {
    const move = notes.collectionMove;
    const id = autosaver.state.noteId;
    if (move && id !== null && move.ids.includes(id)) setNotebookId(move.notebookId);
  }, [notes.collectionMove, autosaver, setNotebookId]);
}
