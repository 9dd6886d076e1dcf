// The find highlights shared by every reader on the page, on a stubbed highlight registry (the
// test's DOM has none): each change registers a whole new highlight holding every reader's
// ranges, the active match's with its priority, and taking a reader's ranges out leaves the
// others' drawn.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { drawRanges, FIND_ACTIVE_HIGHLIGHT, FIND_HIGHLIGHT } from "./findHighlights";

class StubHighlight extends Set<Range> {
  priority = 0;
  constructor(...ranges: Range[]) {
    super(ranges);
  }
}

let registry: Map<string, StubHighlight>;
const drawn = (name: string) => registry.get(name);

beforeEach(() => {
  registry = new Map();
  vi.stubGlobal("Highlight", StubHighlight);
  vi.stubGlobal("CSS", { highlights: registry });
});

afterEach(() => vi.unstubAllGlobals());

const rangesOf = (count: number) => Array.from({ length: count }, () => document.createRange());

describe("find highlights", () => {
  it("registers a new highlight for each change instead of changing the registered one", () => {
    const first = { ranges: rangesOf(3), activeRanges: rangesOf(1) };
    const clearFirst = drawRanges(first);
    const registered = drawn(FIND_HIGHLIGHT)!;
    expect([...registered]).toEqual(first.ranges);
    expect(drawn(FIND_ACTIVE_HIGHLIGHT)?.priority).toBe(1);
    expect([...drawn(FIND_ACTIVE_HIGHLIGHT)!]).toEqual(first.activeRanges);

    // The next query's ranges replace the first's in one registration; the old highlight is
    // left as it was.
    const second = { ranges: rangesOf(2), activeRanges: rangesOf(1) };
    clearFirst(false);
    const clearSecond = drawRanges(second);
    expect(drawn(FIND_HIGHLIGHT)).not.toBe(registered);
    expect([...registered]).toEqual(first.ranges);
    expect([...drawn(FIND_HIGHLIGHT)!]).toEqual(second.ranges);
    expect([...drawn(FIND_ACTIVE_HIGHLIGHT)!]).toEqual(second.activeRanges);

    clearSecond();
    expect(registry.size).toBe(0);
  });

  it("keeps every reader's ranges, and one reader's clearing leaves the others'", () => {
    const left = { ranges: rangesOf(2), activeRanges: rangesOf(1) };
    const right = { ranges: rangesOf(3), activeRanges: [] };
    const clearLeft = drawRanges(left);
    const clearRight = drawRanges(right);
    expect([...drawn(FIND_HIGHLIGHT)!]).toEqual([...left.ranges, ...right.ranges]);
    clearLeft();
    clearLeft();  // a second call takes nothing more out
    expect([...drawn(FIND_HIGHLIGHT)!]).toEqual(right.ranges);
    expect(drawn(FIND_ACTIVE_HIGHLIGHT)).toBeUndefined();
    clearRight();
    expect(drawn(FIND_HIGHLIGHT)).toBeUndefined();
  });
});
