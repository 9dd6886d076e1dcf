// Synchronised scrolling of Bible panes: scrolling one sets the others to the same fraction of
// their scroll range. The scroll events the update causes must not echo back, so a guard is set
// while updating and cleared on the next animation frame; at most one update runs per frame.

export function scrollFraction(element: HTMLElement): number | null {
  const range = element.scrollHeight - element.clientHeight;
  if (range <= 0) return null;
  return Math.min(1, Math.max(0, element.scrollTop / range));
}

export class ScrollSync {
  private guard = false;
  private frame: number | null = null;
  private leader: HTMLElement | null = null;

  /** `followers` answers the elements that should follow the given one right now. */
  constructor(private readonly followers: (leader: HTMLElement) => HTMLElement[]) {}

  /** A scroll event of one synchronised element. */
  scrolled(element: HTMLElement): void {
    if (this.guard) return;
    this.leader = element;
    if (this.frame !== null) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = null;
      const leader = this.leader;
      if (!leader) return;
      const fraction = scrollFraction(leader);
      if (fraction === null) return;
      this.guard = true;
      for (const follower of this.followers(leader)) {
        const range = follower.scrollHeight - follower.clientHeight;
        if (range <= 0) continue;
        const target = fraction * range;
        if (Math.abs(follower.scrollTop - target) > 0.5) follower.scrollTop = target;
      }
      requestAnimationFrame(() => {
        this.guard = false;
      });
    });
  }

  dispose(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
  }
}
