// @vitest-environment node
import { describe, expect, test } from "vitest";
import { canBack, canForward, emptyHistory, move, navigate, scrollProgress, type ReaderPosition } from "./visitHistory";

const at = (chapter: number, verse?: string): ReaderPosition => ({ translationId: 1, bookCode: "GEN", chapter, ...(verse ? { verse } : {}) });

describe("VisitHistory", () => {
  test("opening the current position again replaces the visit", () => {
    let history = navigate(emptyHistory, at(1));
    const again = at(1);
    history = navigate(history, again);
    expect(history.visits).toHaveLength(1);
    expect(history.visits[0].position).toBe(again);
    expect(navigate(history, at(1, "3")).visits).toHaveLength(2);
  });

  test("101 distinct visits keep the last 100", () => {
    let history = emptyHistory;
    for (let chapter = 1; chapter <= 101; chapter += 1) history = navigate(history, at(chapter));
    expect(history.visits).toHaveLength(100);
    expect(history.visits[0].position.chapter).toBe(2);
    expect(history.index).toBe(99);
  });

  test("back keeps the scroll progress and a new visit drops the forward ones", () => {
    let history = navigate(emptyHistory, at(1));
    history = navigate(history, at(2), 0.5);
    expect(history.visits[0].progress).toBe(0.5);
    history = move(history, -1, 0.25);
    expect(history.restoration?.progress).toBe(0.5);
    expect(history.visits[1].progress).toBe(0.25);
    expect([canBack(history), canForward(history)]).toEqual([false, true]);
    history = navigate(history, at(7));
    expect(history.visits.map((visit) => visit.position.chapter)).toEqual([1, 7]);
    expect(history.restoration).toBeNull();
  });

  test("the reached visit gets a fresh position object; the ends do nothing", () => {
    let history = navigate(navigate(emptyHistory, at(1)), at(2));
    const before = history.visits[0].position;
    history = move(history, -1);
    expect(history.visits[0].position).not.toBe(before);
    expect(history.visits[0].position).toEqual(before);
    expect(move(history, -1)).toBe(history);
    expect([canBack(emptyHistory), canForward(emptyHistory)]).toEqual([false, false]);
  });

  test.each([
    [{ scrollTop: 50, scrollHeight: 300, clientHeight: 200 }, 0.5],
    [{ scrollTop: 0, scrollHeight: 200, clientHeight: 200 }, 0],
    [{ scrollTop: 500, scrollHeight: 300, clientHeight: 200 }, 1],
  ])("scroll progress %j", (element, expected) => {
    expect(scrollProgress(element)).toBe(expected);
  });
});
