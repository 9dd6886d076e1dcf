// StudyDataStore: what the installed study data holds beyond any one verse. Today that is one
// fact: whether any cross reference is installed, from the Strong's study package or the
// treasury edition. The passage study's reply says so for the whole library whatever verse it
// was asked about, so the store reads it once at start and takes it again from every passage
// study the interface reads (an install shows in the next one).

import { invoke } from "../native/bridge";
import { Store } from "./store";

/** The parts of a passage study reply that speak for the whole library. */
export interface LibraryStudyFacts {
  referencesInstalled: boolean;
  installedEditions: readonly string[];
}

export interface StudyDataState {
  /** null until the first reply. */
  referencesInstalled: boolean | null;
}

// The cross-reference treasury edition: its records are cross references too.
const TREASURY_EDITION = "tsk";

export class StudyDataStore extends Store<StudyDataState> {
  private reads = 0;

  constructor(
    // Any verse answers the library's facts; the first verse of the Bible is always valid.
    private readonly read: () => Promise<LibraryStudyFacts> = () => invoke<LibraryStudyFacts>("get_passage_study", { bookCode: "GEN", chapter: 1, verse: "1" }),
  ) {
    super({ referencesInstalled: null });
  }

  async reload(): Promise<void> {
    const read = ++this.reads;
    try {
      const reply = await this.read();
      // A reply taken from the panel meanwhile is newer than this one.
      if (read === this.reads) this.apply(reply);
    } catch {
      // Left unknown: the tools that need cross references stay hidden.
    }
  }

  /** Takes the library's facts from a passage study reply. */
  apply(reply: LibraryStudyFacts): void {
    this.reads += 1;
    if (this.disposed) return;
    const referencesInstalled = reply.referencesInstalled === true || reply.installedEditions.includes(TREASURY_EDITION);
    if (referencesInstalled !== this.state.referencesInstalled) this.set({ referencesInstalled });
  }
}
