// PersonalLibraryStore: reading plans, bookmarks and sermon projects of the main window. Saves and
// removals (with their screens) raise the request counter, so an older load's answer is ignored.

import { isNative } from "../native/bridge";
import { getPersonalLibrary } from "../native/commands";
import type { PersonalLibrary, PersonalRecord } from "../native/types";
import { LoadingStore, RequestCounter } from "./store";

export interface PersonalLibraryState {
  plans: PersonalRecord[];
  bookmarks: PersonalRecord[];
  sermons: PersonalRecord[];
  loading: boolean;
  error: string;
  busy: boolean;
}

export class PersonalLibraryStore extends LoadingStore<PersonalLibraryState> {
  protected requests = new RequestCounter();
  /** The last save or removal; flush() waits for it. */
  protected pending: Promise<unknown> = Promise.resolve();

  constructor(private readonly read: () => Promise<PersonalLibrary> = getPersonalLibrary) {
    super({ plans: [], bookmarks: [], sermons: [], loading: isNative(), error: "", busy: false });
  }

  async reload(): Promise<void> {
    const apply = (library: PersonalLibrary) => ({ plans: library.plans, bookmarks: library.bookmarks, sermons: library.sermons });
    await this.load(this.requests, this.read, apply, { error: "" }).catch(() => {});
  }

  /** Waits until the last save or removal has settled. */
  async flush(): Promise<void> {
    await this.pending.catch(() => undefined);
  }
}
