// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { createCloseHandler } from "./closeFlush";
import { errorText } from "../native/errors";
import { deferred } from "../test/fakeHost";

describe("the close handler", () => {
  it("flushes in order, then destroys the window", async () => {
    const order: string[] = [];
    const close = createCloseHandler({
      steps: () => [
        { name: "daily", run: async () => order.push("daily") },
        { name: "personal", run: async () => order.push("personal") },
      ],
      destroy: async () => order.push("destroy"),
      onFailure: () => order.push("failure"),
      errorText,
    });
    await close();
    expect(order).toEqual(["daily", "personal", "destroy"]);
  });

  it("keeps the window open with the failure's text when a step fails", async () => {
    const destroy = vi.fn(async () => null);
    const onFailure = vi.fn();
    const close = createCloseHandler({
      steps: () => [{ name: "daily", run: () => Promise.reject(new Error("Invalid daily reading progress.")) }],
      destroy,
      onFailure,
      errorText,
    });
    await close();
    expect(destroy).not.toHaveBeenCalled();
    expect(onFailure).toHaveBeenCalledWith("The window stayed open because pending reading or study work could not be saved: Invalid daily reading progress.");
  });

  it("ignores a second close request while one is in progress", async () => {
    const step = deferred();
    const run = vi.fn(() => step.promise);
    const close = createCloseHandler({ steps: () => [{ name: "slow", run }], destroy: async () => null, onFailure: () => {}, errorText });
    const first = close();
    await close();
    step.resolve(null);
    await first;
    expect(run).toHaveBeenCalledTimes(1);
  });
});
