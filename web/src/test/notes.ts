// A saved note as `get_notes` answers it, for component tests: an empty note numbered `id`, with
// whatever the test sets over it.
import type { Note } from "../native/types";

export const savedNote = (id: number, over: Partial<Note> = {}): Note => ({
  id,
  linkKey: id.toString(16).padStart(32, "0"),
  translationId: null,
  bookCode: null,
  chapter: null,
  verses: [],
  bookName: null,
  abbreviation: null,
  language: null,
  direction: null,
  title: `Note ${id}`,
  tags: [],
  notebookId: null,
  content: { type: "doc", content: [{ type: "paragraph" }] },
  plainText: "",
  createdAt: id,
  updatedAt: id,
  ...over,
});
