// The pages of a PDF viewer are drawn one at a time, the pages in view before the pages only near
// it. Drawing is done mostly on the interface thread, so pages drawn side by side share it and
// each finishes later: a PDF opened at its first page would show that page only once the next
// ones (drawn ahead for scrolling) were done as well.

export interface PageDraw {
  /** Whether the page is in view now; asked each time the next draw is chosen. */
  inView(): boolean;
  /** Draws the page; the queue moves on when the answer settles. */
  draw(): Promise<unknown>;
}

export class PageDrawQueue {
  private readonly waiting: PageDraw[] = [];
  private running: PageDraw | null = null;
  private choosing = false;

  /** Queues a draw and answers the function that takes it back: a waiting draw never starts,
   * and a running one no longer holds up the others. */
  add(job: PageDraw): () => void {
    this.waiting.push(job);
    this.schedule();
    return () => {
      const at = this.waiting.indexOf(job);
      if (at >= 0) this.waiting.splice(at, 1);
      if (this.running === job) {
        this.running = null;
        this.schedule();
      }
    };
  }

  // The choice waits for the end of the current task, so that every page queued by one render
  // (and told whether it is in view) is there to choose from.
  private schedule(): void {
    if (this.choosing || this.running) return;
    this.choosing = true;
    queueMicrotask(() => {
      this.choosing = false;
      this.next();
    });
  }

  private next(): void {
    if (this.running || !this.waiting.length) return;
    const at = Math.max(0, this.waiting.findIndex((job) => job.inView()));
    const [job] = this.waiting.splice(at, 1);
    this.running = job;
    const done = () => {
      if (this.running !== job) return;
      this.running = null;
      this.schedule();
    };
    let drawing: Promise<unknown>;
    try {
      drawing = job.draw();
    } catch {
      drawing = Promise.resolve();
    }
    drawing.then(done, done);
  }
}

const queues = new WeakMap<object, PageDrawQueue>();
/** The queue of one document's pages. */
export function pageDrawQueue(document: object): PageDrawQueue {
  let queue = queues.get(document);
  if (!queue) queues.set(document, (queue = new PageDrawQueue()));
  return queue;
}
