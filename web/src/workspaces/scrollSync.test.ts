// Synchronised scrolling over readers laid out by hand: two translations of one chapter whose
// verses have different heights, as KJV and WEB have, so that a scroll fraction puts another verse
// at the top of each and only matching by verse keeps them together.
import { afterEach, describe, expect, it } from "vitest";
import { progressScrollTop, verseProgress } from "../reader/versePlace";
import { ScrollSync } from "./scrollSync";

interface Reader {
  element: HTMLElement;
  /** Content offset of each verse number, by label. */
  layout: (tops: number[]) => void;
}

/** A reader 400 px high whose verse numbers stand at the given content offsets; its text ends
 * 600 px after the last one. Scroll events are sent as a browser sends them: later, in a frame. */
function reader(chapter: string, tops: number[]): Reader {
  const element = document.createElement("div");
  element.dataset.readerScroll = "";
  element.dataset.shownChapter = chapter;
  const text = document.createElement("div");
  text.dataset.chapterText = "";
  element.append(text);
  document.body.append(element);
  let positions = tops;
  let top = 0;
  const height = () => positions[positions.length - 1] + 600;
  Object.defineProperty(element, "clientHeight", { configurable: true, get: () => 400 });
  Object.defineProperty(element, "scrollHeight", { configurable: true, get: height });
  Object.defineProperty(element, "scrollTop", {
    configurable: true,
    get: () => top,
    set: (value: number) => {
      const next = Math.min(Math.max(0, value), height() - 400);
      if (next === top) return;
      top = next;
      requestAnimationFrame(() => element.dispatchEvent(new Event("scroll")));
    },
  });
  element.getBoundingClientRect = () => ({ top: 0, bottom: 400 }) as DOMRect;
  const layout = (next: number[]) => {
    positions = next;
    text.replaceChildren(
      ...next.map((at, index) => {
        const mark = document.createElement("sup");
        mark.dataset.verseNumber = String(index + 1);
        mark.getBoundingClientRect = () => ({ top: at - top, bottom: at - top + 16 }) as DOMRect;
        return mark;
      }),
    );
  };
  layout(tops);
  return { element, layout };
}

const frames = async (count = 12) => {
  for (let i = 0; i < count; i += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
};

/** Wires the readers together as the workspace does: each scroll event goes to the sync. */
function synced(...readers: Reader[]) {
  const sync = new ScrollSync((leader) => readers.map((entry) => entry.element).filter((element) => element !== leader));
  for (const { element } of readers) element.addEventListener("scroll", () => sync.scrolled(element));
  return sync;
}

afterEach(() => document.body.replaceChildren());

// KJV: short verses first, long ones later; WEB the other way round.
const kjvTops = [0, 100, 200, 300, 700, 1100, 1500, 1900];
const webTops = [0, 300, 600, 900, 1000, 1100, 1200, 1300];

describe("synchronised scrolling", () => {
  it.each([
    // scrollTop of the leader → where the follower stands, by verse (number, and how far into it)
    ["at a verse number", 300, 900],
    ["half way into a verse", 500, 950],
    ["past the last verse number", 2000, 1400],
  ])("puts the follower at the leader's verse (%s)", async (_name, leaderTop, followerTop) => {
    const [kjv, web] = [reader("JHN 3", kjvTops), reader("JHN 3", webTops)];
    synced(kjv, web);
    kjv.element.scrollTop = leaderTop;
    await frames();
    expect(web.element.scrollTop).toBe(followerTop);
    expect(kjv.element.scrollTop).toBe(leaderTop);
  });

  it("a follower's own scroll events, even one the browser sends as it keeps drawn text in place, never move the leader", async () => {
    const [kjv, web] = [reader("JHN 3", kjvTops), reader("JHN 3", webTops)];
    synced(kjv, web);
    kjv.element.scrollTop = 700;
    await frames();
    expect(web.element.scrollTop).toBe(1000);
    // The follower's paragraphs above its top get their real heights as they are drawn, and the
    // browser moves its scroll with them so that verse 5 stays where it is.
    web.layout(webTops.map((at, index) => (index >= 3 ? at + 50 : at)));
    web.element.scrollTop = 1050;
    await frames();
    expect([kjv.element.scrollTop, web.element.scrollTop]).toEqual([700, 1050]);
    // The user then scrolls the follower: it leads, and the first reader follows by verse.
    web.element.scrollTop = 1150;
    await frames();
    expect(kjv.element.scrollTop).toBe(1100);
  });

  it("a reader that places itself does not lead, and one of another chapter follows by fraction", async () => {
    const [kjv, web] = [reader("JHN 3", kjvTops), reader("JHN 4", webTops)];
    const sync = synced(kjv, web);
    kjv.element.scrollTop = 500;
    sync.placed(kjv.element);
    await frames();
    expect(web.element.scrollTop).toBe(0);
    kjv.element.scrollTop = 1000;
    await frames();
    // KJV at 1000 of 2100, WEB at the same fraction of 1500.
    expect(web.element.scrollTop).toBeCloseTo((1000 / 2100) * 1500, 5);
  });
});

describe("progress kept by verses", () => {
  it("comes back at the same verse when the paragraphs are laid out with other heights", () => {
    const first = reader("JHN 3", kjvTops);
    first.element.scrollTop = 1300;
    const progress = verseProgress(first.element);
    // After a restart the paragraphs not yet drawn have estimated heights: the text is shorter.
    const estimated = reader("JHN 3", [0, 60, 120, 180, 240, 300, 360, 420]);
    estimated.element.scrollTop = progressScrollTop(estimated.element, progress);
    // Half way from verse 6 to verse 7, in both layouts.
    expect(estimated.element.scrollTop).toBeCloseTo(330, 6);
    expect(progressScrollTop(first.element, progress)).toBeCloseTo(1300, 6);
  });

  it("places a verse of a paragraph not laid out yet inside that paragraph's estimated box", () => {
    // Verses 1–4 in a drawn paragraph (0–400 px); 5–8 in one skipped while out of view, given an
    // estimated 80 px at 400 px, whose verse numbers still report the boxes of an old layout.
    const one = reader("JHN 3", [0, 100, 200, 300, 700, 1100, 1500, 1900]);
    const text = one.element.querySelector<HTMLElement>("[data-chapter-text]")!;
    const marks = [...text.children] as HTMLElement[];
    const paragraph = (top: number, bottom: number, inner: HTMLElement[]) => {
      const block = document.createElement("p");
      block.dataset.block = "";
      block.getBoundingClientRect = () => ({ top: top - one.element.scrollTop, bottom: bottom - one.element.scrollTop }) as DOMRect;
      block.append(...inner);
      return block;
    };
    marks.slice(4).forEach((mark, index) => {
      mark.getBoundingClientRect = () => ({ top: 20 + index * 100 - one.element.scrollTop, bottom: 0 }) as DOMRect;
      mark.checkVisibility = (options) => !options?.contentVisibilityAuto;
    });
    text.replaceChildren(paragraph(0, 400, marks.slice(0, 4)), paragraph(400, 480, marks.slice(4)));
    // Verse 7's number: the top, then one share for each verse number, then the end of the range.
    expect(progressScrollTop(one.element, 7 / 9)).toBeCloseTo(440, 6);
    one.element.scrollTop = 440;
    expect(verseProgress(one.element)).toBeCloseTo(7 / 9, 6);
  });

  it.each([
    ["the top", 0, 0],
    ["the end of the range", 2100, 1],
  ])("answers %s exactly", (_name, top, progress) => {
    const one = reader("JHN 3", kjvTops);
    one.element.scrollTop = top;
    expect(verseProgress(one.element)).toBeCloseTo(progress, 9);
    expect(progressScrollTop(one.element, progress)).toBeCloseTo(top, 6);
  });
});
