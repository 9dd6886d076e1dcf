// Synchronised scrolling of Bible panes. Readers showing the same chapter are matched verse by
// verse: the verse at the top of the leader, by its label, goes to the top of each follower, as far
// towards its next verse as in the leader. A follower showing another chapter, or lacking that
// verse, takes the leader's fraction of its scroll range instead.
//
// Only the reader scrolled by the user leads. Every position this sets is remembered per follower,
// and a follower's scroll event that reports it is this update arriving, never the user: so a
// follower cannot move the leader back, however late its events come. A reader that sets its own
// place (the top of a new chapter, restored progress, a verse arrived at) does not lead either, and
// an update under way leaves it where it put itself. At most one update runs per frame; the frames
// after it correct the followers while their newly shown paragraphs get their real heights.

import { placeScrollTop, versePlace } from "../reader/versePlace";

export function scrollFraction(element: HTMLElement): number | null {
  const range = element.scrollHeight - element.clientHeight;
  if (range <= 0) return null;
  return Math.min(1, Math.max(0, element.scrollTop / range));
}

const chapterOf = (element: HTMLElement) => element.dataset.shownChapter ?? null;

/** Where a follower goes for the leader's place: the same verse when both show one chapter, else
 * the same fraction; null when it cannot scroll. */
export function followTarget(leader: HTMLElement, follower: HTMLElement): number | null {
  const range = follower.scrollHeight - follower.clientHeight;
  if (range <= 0) return null;
  const chapter = chapterOf(leader);
  if (chapter !== null && chapter === chapterOf(follower)) {
    const place = versePlace(leader);
    const target = place && (leader.scrollTop <= 0 ? 0 : placeScrollTop(follower, place));
    if (target !== null && target !== undefined) return target;
  }
  const fraction = scrollFraction(leader);
  return fraction === null ? null : fraction * range;
}

export class ScrollSync {
  private frame: number | null = null;
  private leader: HTMLElement | null = null;
  /** The position this last set on each follower, until the user scrolls it. */
  private readonly written = new WeakMap<HTMLElement, number>();
  /** The place each reader last put itself at, until its scroll event comes. */
  private readonly placedAt = new WeakMap<HTMLElement, number>();
  /** Readers placed during the update under way, which it does not move. */
  private readonly kept = new Set<HTMLElement>();

  /** `followers` answers the elements that should follow the given one right now. */
  constructor(private readonly followers: (leader: HTMLElement) => HTMLElement[]) {}

  /** A reader has just set its own scroll position. */
  readonly placed = (element: HTMLElement): void => {
    this.placedAt.set(element, element.scrollTop);
    this.written.delete(element);
    if (this.frame !== null) this.kept.add(element);
  };

  /** A scroll event of one synchronised element. */
  scrolled(element: HTMLElement): void {
    const placed = this.placedAt.get(element);
    if (placed !== undefined) {
      this.placedAt.delete(element);
      if (Math.abs(element.scrollTop - placed) <= 0.5) return;
    }
    const written = this.written.get(element);
    if (written !== undefined) {
      if (Math.abs(element.scrollTop - written) <= 0.5) return;
      this.written.delete(element);
    }
    this.leader = element;
    this.kept.delete(element);
    if (this.frame === null) this.frame = requestAnimationFrame(() => this.follow(4));
  }

  /** Sets the followers to the leader's place, and again in the next frames while it changes. */
  private follow(rounds: number): void {
    this.frame = null;
    const leader = this.leader;
    if (!leader || !leader.isConnected) {
      this.kept.clear();
      return;
    }
    let moved = false;
    for (const follower of this.followers(leader)) {
      if (this.kept.has(follower)) continue;
      const target = followTarget(leader, follower);
      if (target === null) continue;
      if (Math.abs(follower.scrollTop - target) > 0.5) {
        follower.scrollTop = target;
        moved = true;
      }
      // What the follower reports back (clamped to its range) is this update, not the user.
      this.written.set(follower, follower.scrollTop);
    }
    if (moved && rounds > 1) this.frame = requestAnimationFrame(() => this.follow(rounds - 1));
    else this.kept.clear();
  }

  dispose(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
  }
}
