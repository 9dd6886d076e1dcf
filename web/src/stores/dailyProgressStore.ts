// DailyProgressStore: the per-day devotional and prayer progress, newest date first. One save at
// a time; a save makes older loads stale, and its record replaces that date's record.

import { isNative } from "../native/bridge";
import { getDailyProgress, saveDailyProgress } from "../native/commands";
import type { DailyProgress } from "../native/types";
import { LoadingStore, RequestCounter } from "./store";

export interface DailyProgressState {
  records: DailyProgress[];
  loading: boolean;
  error: string;
  saving: boolean;
}

/** The record of a day that has none yet. */
export function emptyProgress(date: string): DailyProgress {
  return { date, devotionalCompleted: false, prayerStep: 0, updatedAt: 0 };
}

export class DailyProgressStore extends LoadingStore<DailyProgressState> {
  protected requests = new RequestCounter();
  protected pending: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly read: () => Promise<DailyProgress[]> = getDailyProgress,
    private readonly write: (progress: DailyProgress) => Promise<unknown> = saveDailyProgress,
    private readonly now: () => number = Date.now,
  ) {
    super({ records: [], loading: isNative(), error: "", saving: false });
  }

  async reload(): Promise<void> {
    await this.load(this.requests, this.read, (records) => ({ records }), { error: "" }).catch(() => {});
  }

  /** The stored record of a date, or the empty record. */
  progressOf(date: string): DailyProgress {
    return this.state.records.find((record) => record.date === date) ?? emptyProgress(date);
  }

  /** Saves one day's record stamped with the save time; a second save while one runs is refused. */
  save(record: DailyProgress): Promise<void> {
    if (this.state.saving) return Promise.reject(new Error("Daily progress is still saving."));
    const progress: DailyProgress = { date: record.date, devotionalCompleted: record.devotionalCompleted, prayerStep: record.prayerStep, updatedAt: this.now() };
    this.set({ saving: true });
    const done = this.write(progress).then(
      () => {
        this.requests.invalidate();
        if (!this.disposed) this.set({ records: [progress, ...this.state.records.filter((r) => r.date !== progress.date)], loading: false, saving: false });
      },
      (error: unknown) => {
        if (!this.disposed) this.set({ saving: false });
        throw error;
      },
    );
    this.pending = done;
    return done;
  }

  /** Waits for the last save. */
  async flush(): Promise<void> {
    await this.pending.catch(() => undefined);
  }
}
