// @vitest-environment node
// The shell's removal of a Bible: refused while something writes into it, and otherwise saving and
// closing what points into it before the command, reloading only after the command succeeded.
import { describe, expect, it } from "vitest";
import { removalBlocked, removeTranslation, type RemovalSteps } from "./removeTranslation";

function recorder(options: { busy?: boolean; failAt?: keyof RemovalSteps } = {}) {
  const calls: string[] = [];
  const step = (name: keyof RemovalSteps) => async (...args: unknown[]) => {
    calls.push(args.length ? `${name} ${args.join(" ")}` : name);
    if (options.failAt === name) throw new Error(`${name} failed`);
  };
  const steps: RemovalSteps = {
    busy: () => options.busy ?? false,
    flush: step("flush"),
    closeEditorFor: step("closeEditorFor"),
    remove: step("remove"),
    reload: step("reload"),
  };
  return { calls, steps };
}

describe("removing a Bible", () => {
  it("saves and closes what points into it before the command, and reloads after it", async () => {
    const { calls, steps } = recorder();
    await removeTranslation(7, steps);
    expect(calls).toEqual(["flush", "closeEditorFor 7", "remove 7", "reload"]);
  });

  it.each([
    ["a running download or highlight save", { busy: true }, removalBlocked, []],
    ["a flush that fails", { failAt: "flush" as const }, "flush failed", ["flush"]],
    ["a refused command", { failAt: "remove" as const }, "remove failed", ["flush", "closeEditorFor 7", "remove 7"]],
  ])("stops at %s", async (_case, options, message, expected) => {
    const { calls, steps } = recorder(options);
    await expect(removeTranslation(7, steps)).rejects.toThrow(message);
    expect(calls).toEqual(expected);
  });
});
