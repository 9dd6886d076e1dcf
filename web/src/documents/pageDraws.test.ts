import { describe, expect, it } from "vitest";
import { PageDrawQueue } from "./pageDraws";

/** A draw that records its start and finishes when told. */
function job(name: string, started: string[], view = { in: false }) {
  let finish: (failed?: boolean) => void = () => {};
  return {
    view,
    finish: (failed = false) => finish(failed),
    draw: {
      inView: () => view.in,
      draw: () => {
        started.push(name);
        return new Promise<void>((resolve, reject) => (finish = (failed) => (failed ? reject(new Error("failed")) : resolve())));
      },
    },
  };
}
const settle = async () => {
  for (let k = 0; k < 5; k++) await Promise.resolve();
};

describe("the page draw queue", () => {
  it.each([
    // pages queued (those in view marked), the order they are drawn in
    ["the page in view before the pages near it", ["1", "2*", "3"], ["2", "1", "3"]],
    ["pages near the view in their order", ["1", "2", "3"], ["1", "2", "3"]],
    ["every page in view before any other", ["4", "5*", "6", "7*"], ["5", "7", "4", "6"]],
  ])("draws %s, one at a time", async (_, queued, order) => {
    const queue = new PageDrawQueue();
    const started: string[] = [];
    const jobs = new Map(queued.map((entry) => [entry.replace("*", ""), job(entry.replace("*", ""), started, { in: entry.endsWith("*") })]));
    for (const entry of jobs.values()) queue.add(entry.draw);
    for (let k = 0; k < order.length; k++) {
      await settle();
      // One page draws at a time: the next starts only once it is done (the first one fails,
      // which moves the queue on all the same).
      expect(started).toEqual(order.slice(0, k + 1));
      jobs.get(order[k])!.finish(k === 0);
    }
    await settle();
    expect(started).toEqual(order);
  });

  it("asks whether a page is in view when it chooses, not when the page was queued", async () => {
    const queue = new PageDrawQueue();
    const started: string[] = [];
    const [first, second, third] = ["1", "2", "3"].map((name) => job(name, started));
    queue.add(first.draw);
    queue.add(second.draw);
    queue.add(third.draw);
    await settle();
    expect(started).toEqual(["1"]);
    // Scrolled on while page 1 draws: page 3 has come into view.
    third.view.in = true;
    first.finish();
    await settle();
    expect(started).toEqual(["1", "3"]);
  });

  it("never starts a draw taken back while it waits, and moves on from one taken back while it runs", async () => {
    const queue = new PageDrawQueue();
    const started: string[] = [];
    const [first, second, third, fourth] = ["1", "2", "3", "4"].map((name) => job(name, started));
    const releaseFirst = queue.add(first.draw);
    const releaseSecond = queue.add(second.draw);
    queue.add(third.draw);
    queue.add(fourth.draw);
    await settle();
    releaseSecond();
    // Page 1 is left (its page unmounted) while its draw is still running.
    releaseFirst();
    await settle();
    expect(started).toEqual(["1", "3"]);
    // Its late end does not start a second draw beside page 3's.
    first.finish();
    await settle();
    expect(started).toEqual(["1", "3"]);
  });
});
