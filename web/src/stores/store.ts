// A small observable state holder shared by the interface's stores, and the hook that renders
// from one. Each store keeps an immutable snapshot and replaces it on every change.

import { useSyncExternalStore } from "react";
import { errorText } from "../native/errors";

export class Store<S> {
  private listeners = new Set<() => void>();
  protected disposed = false;

  constructor(protected state: S) {}

  getSnapshot = (): S => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Stops applying replies; a store is discarded when its window or screen goes away. */
  dispose(): void {
    this.disposed = true;
  }

  protected set(partial: Partial<S>): void {
    this.state = { ...this.state, ...partial };
    for (const listener of [...this.listeners]) listener();
  }
}

/** A store whose state is read from the native side and shows that reading's progress. */
export class LoadingStore<S extends { loading: boolean; error: string }> extends Store<S> {
  /** Runs one read: the store shows `loading` (with `start`), and the reply's state from `apply`
   * or the failure's sentence lands only while the store is in use and no newer read of the same
   * counter began. The failure is passed on to the caller. */
  protected async load<T>(requests: RequestCounter, read: () => Promise<T>, apply: (value: T) => Partial<S>, start: Partial<S> = {}): Promise<T> {
    const request = requests.next();
    this.set({ ...start, loading: true });
    try {
      const value = await read();
      if (!this.disposed && requests.isCurrent(request)) this.set({ ...apply(value), loading: false });
      return value;
    } catch (error) {
      if (!this.disposed && requests.isCurrent(request)) this.set({ loading: false, error: errorText(error) } as Partial<S>);
      throw error;
    }
  }
}

export function useStore<S>(store: Store<S>): S {
  return useSyncExternalStore(store.subscribe, store.getSnapshot, store.getSnapshot);
}

/** Renders from one part of a store's state: a change that leaves that part as it was (the same
 * value, or the same object) renders nothing. A new reading position, saved with each chapter
 * shown, thus renders only what shows it, not every page that lists the translations. */
export function useStoreSelection<S, T>(store: Store<S>, select: (state: S) => T): T {
  const read = () => select(store.getSnapshot());
  return useSyncExternalStore(store.subscribe, read, read);
}

/** Numbers requests so that only the reply of the newest one is applied. */
export class RequestCounter {
  private value = 0;
  next(): number {
    return ++this.value;
  }
  /** Makes every request issued so far stale. */
  invalidate(): void {
    this.value += 1;
  }
  isCurrent(request: number): boolean {
    return request === this.value;
  }
}
