// PersonalLibraryStore: reading plans, bookmarks and sermon projects of the main window. Saves and
// removals (with their screens) raise the request counter, so an older load's answer is ignored.

import { isNative } from "../native/bridge";
import { deletePersonalItem, getPersonalLibrary, savePersonalItem, type PersonalKind } from "../native/commands";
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

  constructor(
    private readonly read: () => Promise<PersonalLibrary> = getPersonalLibrary,
    private readonly saveItem: typeof savePersonalItem = savePersonalItem,
    private readonly deleteItem: typeof deletePersonalItem = deletePersonalItem,
  ) {
    super({ plans: [], bookmarks: [], sermons: [], loading: isNative(), error: "", busy: false });
  }

  async reload(): Promise<void> {
    const apply = (library: PersonalLibrary) => ({ plans: library.plans, bookmarks: library.bookmarks, sermons: library.sermons });
    await this.load(this.requests, this.read, apply, { error: "" }).catch(() => {});
  }

  /** Saves one item; a plan keeps its place in the list, a bookmark or sermon moves to the top. */
  save(entry: { kind: PersonalKind; item: PersonalRecord }): Promise<void> {
    return this.change(async () => {
      await this.saveItem(entry);
      const list = listOf(entry.kind);
      const items = this.state[list];
      const at = items.findIndex((item) => item.id === entry.item.id);
      const next =
        entry.kind === "plan" && at >= 0
          ? items.map((item, i) => (i === at ? entry.item : item))
          : [entry.item, ...items.filter((item) => item.id !== entry.item.id)];
      return { [list]: next } as Partial<PersonalLibraryState>;
    });
  }

  remove(kind: PersonalKind, id: string): Promise<void> {
    return this.change(async () => {
      await this.deleteItem(kind, id);
      const list = listOf(kind);
      return { [list]: this.state[list].filter((item) => item.id !== id) } as Partial<PersonalLibraryState>;
    });
  }

  /** One save or removal at a time; a second is refused rather than queued. */
  private change(run: () => Promise<Partial<PersonalLibraryState>>): Promise<void> {
    if (this.state.busy) return Promise.reject(new Error("A save is still in progress. Try again in a moment."));
    this.set({ busy: true });
    const done = (async () => {
      try {
        const update = await run();
        this.requests.invalidate();
        if (!this.disposed) this.set({ ...update, loading: false, busy: false });
      } catch (error) {
        if (!this.disposed) this.set({ busy: false });
        throw error;
      }
    })();
    this.pending = done;
    return done;
  }

  /** Waits until the last save or removal has settled. */
  async flush(): Promise<void> {
    await this.pending.catch(() => undefined);
  }
}

function listOf(kind: PersonalKind): "plans" | "bookmarks" | "sermons" {
  return kind === "plan" ? "plans" : kind === "bookmark" ? "bookmarks" : "sermons";
}
