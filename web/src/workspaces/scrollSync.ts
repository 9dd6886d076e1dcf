// Synchronised scrolling of Bible panes: scrolling one sets the others to the same fraction of
// their scroll range. The scroll events the update causes must not echo back, so a guard is set
// while updating and cleared on the animation frame after the last correction; at most one update
// runs per frame. A reader that sets its own place (the top of a new chapter, restored progress, a
// verse arrived at) does not lead: the scroll event that causes is not the reader's scrolling, and
// a pass already under way leaves that reader where it put itself.

export function scrollFraction(element: HTMLElement): number | null {
  const range = element.scrollHeight - element.clientHeight;
  if (range <= 0) return null;
  return Math.min(1, Math.max(0, element.scrollTop / range));
}

export class ScrollSync {
  private guard = false;
  private frame: number | null = null;
  private leader: HTMLElement | null = null;
  private again = false;
  /** The place each reader last put itself at, until its scroll event comes. */
  private readonly placedAt = new WeakMap<HTMLElement, number>();
  /** Readers placed during the pass under way, which it does not move. */
  private readonly kept = new Set<HTMLElement>();

  /** `followers` answers the elements that should follow the given one right now. */
  constructor(private readonly followers: (leader: HTMLElement) => HTMLElement[]) {}

  /** A reader has just set its own scroll position. */
  readonly placed = (element: HTMLElement): void => {
    this.placedAt.set(element, element.scrollTop);
    if (this.frame !== null) this.kept.add(element);
  };

  /** A scroll event of one synchronised element. */
  scrolled(element: HTMLElement): void {
    const placed = this.placedAt.get(element);
    if (placed !== undefined) {
      this.placedAt.delete(element);
      if (Math.abs(element.scrollTop - placed) <= 0.5) return;
    }
    if (this.guard) {
      // The leader moving on during an update is followed once the update is done.
      if (element === this.leader) this.again = true;
      return;
    }
    this.leader = element;
    if (this.frame !== null) return;
    this.frame = requestAnimationFrame(() => this.follow(3));
  }

  /** Sets the followers to the leader's fraction. A follower's range can grow once its newly
   * shown paragraphs get their real height, so the next frames correct it while it changes. */
  private follow(rounds: number): void {
    this.frame = null;
    const leader = this.leader;
    const fraction = leader && scrollFraction(leader);
    if (!leader || fraction === null) {
      this.guard = false;
      this.kept.clear();
      return;
    }
    this.guard = true;
    let moved = false;
    for (const follower of this.followers(leader)) {
      if (this.kept.has(follower)) continue;
      const range = follower.scrollHeight - follower.clientHeight;
      if (range <= 0) continue;
      const target = fraction * range;
      if (Math.abs(follower.scrollTop - target) > 0.5) {
        follower.scrollTop = target;
        moved = true;
      }
    }
    this.frame = requestAnimationFrame(() => {
      if (moved && rounds > 1) this.follow(rounds - 1);
      else if (this.again) {
        this.again = false;
        this.follow(3);
      } else {
        this.frame = null;
        this.guard = false;
        this.kept.clear();
      }
    });
  }

  dispose(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
  }
}
