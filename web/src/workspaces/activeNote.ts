// The note a workspace of the two-pane split had open, found again when the workspace is applied:
// its autosaved draft by key (else one for its note), and its note by the draft's note (else the
// snapshot's id). What cannot be found is said in one sentence; the rest of the workspace opens.

import type { Library, Note, NoteDraft } from "../native/types";
import { passageOfNote, type EditorDraft } from "../notes/editorDraft";
import { resumedDraft } from "../notes/NoteEditors";
import type { ActiveNote } from "./model";

export const NOTE_GONE_MESSAGE = "The note in this workspace is no longer available. Your other study data is unchanged.";
export const NOTE_BIBLE_GONE_MESSAGE = "The Bible for this workspace's note is unavailable.";

export function reopenedNote(
  active: ActiveNote,
  state: { notes: readonly Note[]; drafts: readonly NoteDraft[] },
  library: Library,
): { draft: EditorDraft } | { message: string } {
  const draft = state.drafts.find((candidate) => candidate.key === active.key) ?? (active.id !== null ? state.drafts.find((candidate) => candidate.request.id === active.id) : undefined);
  const noteId = draft?.request.id ?? active.id;
  const note = noteId !== null && noteId !== undefined ? state.notes.find((candidate) => candidate.id === noteId) : undefined;
  if (!draft && !note) return { message: NOTE_GONE_MESSAGE };
  if (draft) {
    const position = draft.request.position;
    const bible = position && library.translations.find((translation) => translation.id === position.translationId);
    if (position && !(bible && bible.books.some((book) => book.code === position.bookCode))) return { message: NOTE_BIBLE_GONE_MESSAGE };
    return { draft: resumedDraft(draft, note ? [note] : [], library) };
  }
  return { draft: { key: active.key, note, passage: passageOfNote(note!) } };
}
