// What a note editor is opened with, and how its starting state is chosen.

import type { Note, NoteDraft, ReadingPosition } from "../native/types";
import { emptyDocument, isDocument, type DocNode } from "./noteDocument";

export interface EditorPassage extends ReadingPosition {
  verses: string[];
  bookName: string;
  abbreviation: string;
  language: string;
  direction: string;
}

export interface EditorDraft {
  key?: string;
  note?: Note;
  passage: EditorPassage | null;
  recovery?: NoteDraft;
  quote?: DocNode[];
  notebookId?: number | null;
}

export function startingDocument(draft: EditorDraft): DocNode {
  if (draft.recovery && isDocument(draft.recovery.request.content)) return draft.recovery.request.content;
  if (draft.note && isDocument(draft.note.content)) return draft.note.content;
  if (draft.quote) return { type: "doc", content: draft.quote };
  return emptyDocument();
}

export function passageOfNote(note: Note): EditorPassage | null {
  if (note.translationId === null || note.bookCode === null || note.chapter === null) return null;
  return {
    translationId: note.translationId,
    bookCode: note.bookCode,
    chapter: note.chapter,
    verses: note.verses,
    bookName: note.bookName ?? note.bookCode,
    abbreviation: note.abbreviation ?? "",
    language: note.language ?? "",
    direction: note.direction ?? "ltr",
  };
}

export const newDraftKey = () => crypto.randomUUID();
