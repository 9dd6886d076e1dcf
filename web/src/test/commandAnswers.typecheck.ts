// Compile-time checks of the table of command answers (native/commandAnswers.ts), run by tsc with
// the rest of the sources: a page that reads a command's answer as another type, and a fake host
// whose answer differs from the host's, are refused. Each line below must stay an error; should the
// table's checks loosen, its @ts-expect-error is unused and tsc fails. Nothing here runs.
import { invoke } from "../native/bridge";
import type { Note, Notebook } from "../native/types";
import { installFakeHost } from "./fakeHost";

export function driftsThatDoNotCompile() {
  // get_notes answers notes: read as notebooks, refused.
  // @ts-expect-error a reading the answer cannot stand for
  void invoke<Notebook[]>("get_notes");
  // A reading of part of the answer stands.
  void invoke<readonly Pick<Note, "id" | "title">[]>("get_notes");
  installFakeHost({
    // @ts-expect-error a library without its position
    get_library: async () => ({ translations: [] }),
    // @ts-expect-error a note without its fields
    save_note: async () => ({ id: 1 }),
  });
  installFakeHost({
    // @ts-expect-error a command the host does not have
    get_content_catalog: async () => null,
  });
}
