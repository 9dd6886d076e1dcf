// A small observable state holder shared by the interface's stores, and the hook that renders
// from one. Each store keeps an immutable snapshot and replaces it on every change.

import { useSyncExternalStore } from "react";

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

export function useStore<S>(store: Store<S>): S {
  return useSyncExternalStore(store.subscribe, store.getSnapshot, store.getSnapshot);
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
