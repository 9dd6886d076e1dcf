// @vitest-environment node
import { describe, expect, it } from "vitest";
import { StartupReporter, startupStage, type StartupInputs } from "./startupStage";

const idle = { loading: false, error: "" };
const busy = { loading: true, error: "" };
const failed = { loading: false, error: "database is locked" };

function inputs(overrides: Partial<StartupInputs> = {}): StartupInputs {
  return { library: idle, history: idle, notes: idle, personal: idle, media: idle, daily: idle, highlights: idle, workspaceRestored: true, ...overrides };
}

const allLoading = inputs({ library: busy, history: busy, notes: busy, personal: busy, media: busy, daily: busy, highlights: busy, workspaceRestored: false });

describe("startupStage", () => {
  it.each<[string, StartupInputs, string]>([
    ["library loading wins over everything", inputs({ library: busy, notes: failed }), "library"],
    ["a study store loading", inputs({ highlights: busy, workspaceRestored: false }), "study"],
    ["an error once nothing loads", inputs({ media: failed }), "failed"],
    ["a library error", inputs({ library: failed, workspaceRestored: false }), "failed"],
    ["all loaded, workspace pending", inputs({ workspaceRestored: false }), "workspace"],
    ["all loaded, workspace restored", inputs(), "ready"],
  ])("%s", (_name, state, stage) => {
    expect(startupStage(state)).toBe(stage);
  });
});

/** Runs a sequence of store states through the reporter and lists the native calls. */
function report(sequence: StartupInputs[], finishFails = 0): string[] {
  const calls: string[] = [];
  let failures = finishFails;
  const reporter = new StartupReporter({
    setStage: async (stage) => calls.push(`stage ${stage}`),
    finish: (failedStart) => {
      calls.push(`finish ${failedStart}`);
      return failures-- > 0 ? Promise.reject(new Error("The app window is unavailable.")) : Promise.resolve(null);
    },
    defer: (callback) => callback(),
  });
  for (const state of sequence) reporter.update(startupStage(state));
  return calls;
}

describe("StartupReporter", () => {
  it.each<[string, StartupInputs[], string[]]>([
    [
      "a fresh start",
      [allLoading, inputs({ notes: busy, history: busy, workspaceRestored: false }), inputs({ workspaceRestored: false }), inputs()],
      ["stage library", "stage study", "stage workspace", "finish false"],
    ],
    ["unchanged stages are reported once", [allLoading, allLoading, inputs({ daily: busy }), inputs({ media: busy }), inputs()], ["stage library", "stage study", "finish false"]],
    ["a failed store finishes with failed true", [allLoading, inputs({ notes: failed, workspaceRestored: false })], ["stage library", "finish true"]],
    ["ready twice finishes once", [allLoading, inputs(), inputs({ media: busy }), inputs()], ["stage library", "finish false", "stage study"]],
  ])("%s", (_name, sequence, calls) => {
    expect(report(sequence)).toEqual(calls);
  });

  it("tries finish_startup again on a later stage change after it failed", async () => {
    const calls: string[] = [];
    let fail = true;
    const reporter = new StartupReporter({
      setStage: async (stage) => calls.push(`stage ${stage}`),
      finish: async (failedStart) => {
        calls.push(`finish ${failedStart}`);
        if (fail) throw new Error("The app window is unavailable.");
      },
      defer: (callback) => callback(),
    });
    reporter.update("ready");
    await Promise.resolve();
    fail = false;
    reporter.update("study");
    reporter.update("ready");
    await Promise.resolve();
    reporter.update("study");
    reporter.update("ready");
    expect(calls).toEqual(["finish false", "stage study", "finish false", "stage study"]);
  });

  it("never reports the stage starting", () => {
    expect(report([allLoading, inputs()]).some((call) => call.includes("starting"))).toBe(false);
  });
});
