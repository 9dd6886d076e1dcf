// A save queue: one promise chain that keeps native saves in call order. A failed save does not
// block the ones after it, its caller still sees its own failure, and readers wait for every save
// made before them.

export class SaveQueue {
  private tail: Promise<unknown> = Promise.resolve();

  /** Runs `call` after every earlier call has settled; the returned promise is this call's own. */
  append<T>(call: () => Promise<T>): Promise<T> {
    const next = this.tail.catch(() => undefined).then(call);
    this.tail = next;
    return next;
  }

  /** Waits for every call appended so far, ignoring their failures. */
  async settled(): Promise<void> {
    await this.tail.catch(() => undefined);
  }

  /** Runs a read after the queue has settled, without joining the queue. */
  async after<T>(read: () => Promise<T>): Promise<T> {
    await this.settled();
    return read();
  }
}

/** `save_reading_position` and `clear_reading_history`. */
export const readingPositionQueue = new SaveQueue();
/** `save_media_position`. */
export const mediaPositionQueue = new SaveQueue();
