// Synchronised scrolling of Bible panes. Panes showing the same chapter are matched verse by verse:
// the verse at the top of the leader, by its label, is put at the top of each follower, as far into
// it as the leader is. Other panes (another chapter, or a verse the follower lacks) take the same
// fraction of their scroll range. The scroll events the update causes must not echo back, so a
// guard is set while updating and cleared on the animation frame after the last correction; at most
// one update runs per frame. A reader that sets its own place (the top of a new chapter, restored
// progress, a verse arrived at) does not lead: the scroll event that causes is not the reader's
// scrolling, and a pass already under way leaves that reader where it put itself.

/** The verse at the top of a reader: its label, and how far down into the verse the top is (0–1). */
export function topVerse(element: HTMLElement): { label: string; into: number } | null {
  const top = element.getBoundingClientRect().top;
  for (const verse of element.querySelectorAll<HTMLElement>("[data-verse]")) {
    const rect = verse.getBoundingClientRect();
    if (rect.bottom <= top + 0.5) continue;
    const label = verse.getAttribute("data-verse");
    if (!label) continue;
    return { label, into: rect.height > 0 ? Math.min(1, Math.max(0, (top - rect.top) / rect.height)) : 0 };
  }
  return null;
}

/** The scroll position that puts a verse at the top of a reader, as far into it as asked; null when
 * the reader does not show that verse. */
export function verseScrollTop(element: HTMLElement, verse: { label: string; into: number }): number | null {
  const target = element.querySelector<HTMLElement>(`[data-verse="${CSS.escape(verse.label)}"]`);
  if (!target) return null;
  const rect = target.getBoundingClientRect();
  const range = element.scrollHeight - element.clientHeight;
  const wanted = element.scrollTop + rect.top - element.getBoundingClientRect().top + verse.into * rect.height;
  return Math.min(Math.max(0, range), Math.max(0, wanted));
}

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

  /** `followers` answers the elements that should follow the given one right now; `sameChapter`
   * tells whether two of them show the same chapter, and so are matched verse by verse. */
  constructor(
    private readonly followers: (leader: HTMLElement) => HTMLElement[],
    private readonly sameChapter: (leader: HTMLElement, follower: HTMLElement) => boolean = () => false,
  ) {}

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

  /** Sets the followers to the leader's verse or fraction. A follower's range can grow once its
   * newly shown paragraphs get their real height, so the next frames correct it while it changes. */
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
    let verse: ReturnType<typeof topVerse> | undefined;
    for (const follower of this.followers(leader)) {
      if (this.kept.has(follower)) continue;
      const range = follower.scrollHeight - follower.clientHeight;
      if (range <= 0) continue;
      let target: number | null = null;
      if (this.sameChapter(leader, follower)) {
        verse ??= topVerse(leader);
        if (verse) target = verseScrollTop(follower, verse);
      }
      target ??= fraction * range;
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
