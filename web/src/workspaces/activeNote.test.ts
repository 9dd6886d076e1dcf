// @vitest-environment node
// Finding the open note of a two-pane workspace again: by its draft's key, by its note, and the
// sentences for a note that is gone and for a draft whose Bible was removed.
import { describe, expect, it } from "vitest";
import type { Library, Note, NoteDraft, Translation } from "../native/types";
import { savedNote } from "../test/notes";
import { NOTE_BIBLE_GONE_MESSAGE, NOTE_GONE_MESSAGE, reopenedNote } from "./activeNote";

const kjv: Translation = { id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books: [{ code: "JHN", name: "John", chapters: [1, 2, 3] }] };
const library: Library = { translations: [kjv], position: null } as unknown as Library;
const note: Note = savedNote(7, { title: "Born again" });
const draft = (key: string, id: number | null, translationId = 1): NoteDraft =>
  ({ key, updatedAt: 1, request: { id, title: "Draft", content: { type: "doc", content: [] }, position: { translationId, bookCode: "JHN", chapter: 3 }, verses: ["3"], notebookId: null } }) as unknown as NoteDraft;

describe("the open note of a restored workspace", () => {
  it.each([
    ["its draft, by key", { key: "k1", id: null }, [], [draft("k1", null)], "k1"],
    ["the draft of its note, by the note's id", { key: "gone", id: 7 }, [note], [draft("k2", 7)], "k2"],
    ["its saved note when no draft is left", { key: "k3", id: 7 }, [note], [], "k3"],
  ])("opens %s", (_name, active, notes, drafts, key) => {
    const found = reopenedNote({ ...active, presentation: "split" }, { notes, drafts }, library);
    expect("draft" in found && found.draft.key).toBe(key);
  });

  it.each([
    ["neither note nor draft is left", { key: "k1", id: 9 }, [draft("other", null)], NOTE_GONE_MESSAGE],
    ["the draft's Bible was removed", { key: "k1", id: null }, [draft("k1", null, 4)], NOTE_BIBLE_GONE_MESSAGE],
  ])("says so when %s", (_name, active, drafts, message) => {
    expect(reopenedNote({ ...active, presentation: "split" }, { notes: [note], drafts }, library)).toEqual({ message });
  });
});
