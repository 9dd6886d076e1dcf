// PersonalLibraryStore: reading plans, bookmarks and sermon projects of the main window. Saves and
// removals (with their screens) raise the request counter, so an older load's answer is ignored.

import { isNative } from "../native/bridge";
import { getPersonalLibrary } from "../native/commands";
import { errorText } from "../native/errors";
import type { PersonalLibrary, PersonalRecord } from "../native/types";
import { RequestCounter, Store } from "./store";

export interface PersonalLibraryState {
  plans: PersonalRecord[];
  bookmarks: PersonalRecord[];
  sermons: PersonalRecord[];
  loading: boolean;
  error: string;
  busy: boolean;
}

export class PersonalLibraryStore extends Store<PersonalLibraryState> {
  protected requests = new RequestCounter();
  /** The last save or removal; flush() waits for it. */
  protected pending: Promise<unknown> = Promise.resolve();

  constructor(private readonly load: () => Promise<PersonalLibrary> = getPersonalLibrary) {
    super({ plans: [], bookmarks: [], sermons: [], loading: isNative(), error: "", busy: false });
  }

  async reload(): Promise<void> {
    const request = this.requests.next();
    this.set({ loading: true, error: "" });
    try {
      const library = await this.load();
      if (!this.disposed && this.requests.isCurrent(request)) {
        this.set({ plans: library.plans, bookmarks: library.bookmarks, sermons: library.sermons, loading: false });
      }
    } catch (error) {
      if (!this.disposed && this.requests.isCurrent(request)) this.set({ loading: false, error: errorText(error) });
    }
  }

  /** Waits until the last save or removal has settled. */
  async flush(): Promise<void> {
    await this.pending.catch(() => undefined);
  }
}
