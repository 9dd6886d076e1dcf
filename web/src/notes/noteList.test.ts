// @vitest-environment node
// The Notes page's search over many notes: the query's words are made once for the whole list,
// whatever its length (each note's own search text is kept with the note).
import { afterEach, describe, expect, it, vi } from "vitest";
import { savedNote } from "../test/notes";
import { linkCandidates } from "./noteLinks";
import { listNotes } from "./noteList";

afterEach(() => vi.restoreAllMocks());

describe("searching a list of notes", () => {
  const notes = Array.from({ length: 200 }, (_, index) => savedNote(index + 1, { plainText: `grace and truth ${index % 2 ? "odd" : "even"}`, linkKey: `k${index}` }));

  it.each([
    ["the notes list", (query: string) => listNotes(notes, { query, collection: "all", tag: "all" })],
    ["the note link choices", (query: string) => linkCandidates(notes, null, query)],
  ])("%s: the query is normalised once, not once a note", (_case, search) => {
    search("warm the notes' own search texts");
    const normalize = vi.spyOn(String.prototype, "normalize");
    expect(search("Grace  ODD").length).toBe(100);
    expect(normalize).toHaveBeenCalledTimes(1);
  });
});
