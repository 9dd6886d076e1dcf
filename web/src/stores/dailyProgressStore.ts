// DailyProgressStore: the per-day devotional and prayer progress, newest date first. Saving comes
// with the daily reading page; a save makes older loads stale.

import { isNative } from "../native/bridge";
import { getDailyProgress } from "../native/commands";
import type { DailyProgress } from "../native/types";
import { LoadingStore, RequestCounter } from "./store";

export interface DailyProgressState {
  records: DailyProgress[];
  loading: boolean;
  error: string;
  saving: boolean;
}

export class DailyProgressStore extends LoadingStore<DailyProgressState> {
  protected requests = new RequestCounter();
  protected pending: Promise<unknown> = Promise.resolve();

  constructor(private readonly read: () => Promise<DailyProgress[]> = getDailyProgress) {
    super({ records: [], loading: isNative(), error: "", saving: false });
  }

  async reload(): Promise<void> {
    await this.load(this.requests, this.read, (records) => ({ records }), { error: "" }).catch(() => {});
  }

  /** Waits for the last save. */
  async flush(): Promise<void> {
    await this.pending.catch(() => undefined);
  }
}
