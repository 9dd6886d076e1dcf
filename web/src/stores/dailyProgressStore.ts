// DailyProgressStore: the per-day devotional and prayer progress, newest date first. Saving comes
// with the daily reading page; a save makes older loads stale.

import { isNative } from "../native/bridge";
import { getDailyProgress } from "../native/commands";
import { errorText } from "../native/errors";
import type { DailyProgress } from "../native/types";
import { RequestCounter, Store } from "./store";

export interface DailyProgressState {
  records: DailyProgress[];
  loading: boolean;
  error: string;
  saving: boolean;
}

export class DailyProgressStore extends Store<DailyProgressState> {
  protected requests = new RequestCounter();
  protected pending: Promise<unknown> = Promise.resolve();

  constructor(private readonly load: () => Promise<DailyProgress[]> = getDailyProgress) {
    super({ records: [], loading: isNative(), error: "", saving: false });
  }

  async reload(): Promise<void> {
    const request = this.requests.next();
    this.set({ loading: true, error: "" });
    try {
      const records = await this.load();
      if (!this.disposed && this.requests.isCurrent(request)) this.set({ records, loading: false });
    } catch (error) {
      if (!this.disposed && this.requests.isCurrent(request)) this.set({ loading: false, error: errorText(error) });
    }
  }

  /** Waits for the last save. */
  async flush(): Promise<void> {
    await this.pending.catch(() => undefined);
  }
}
