import { afterEach, describe, expect, it, vi } from "vitest";
import { AFTER_FAILURE_MS, AFTER_SUCCESS_MS, UpdateController } from "./updateController";
import { installFakeHost, type FakeHost } from "../test/fakeHost";

let host: FakeHost | undefined;
afterEach(() => {
  host?.remove();
  localStorage.clear();
});

describe("UpdateController.check", () => {
  it("keeps a failed automatic check silent and waits 15 minutes before the next", async () => {
    let now = 1_000_000;
    host = installFakeHost({ check_app_update: async () => Promise.reject(new Error("Command check_app_update not found")) });
    const controller = new UpdateController(() => {}, () => now);
    await controller.check(false);
    expect(controller.getSnapshot().error).toBe("");
    now += AFTER_FAILURE_MS - 1;
    await controller.check(false);
    expect(host.calls).toHaveLength(1);
    now += 1;
    await controller.check(false);
    expect(host.calls).toHaveLength(2);
  });

  it("shows a manual check's failure", async () => {
    host = installFakeHost({ check_app_update: async () => Promise.reject(new Error("The update service is unavailable.")) });
    const controller = new UpdateController();
    await controller.check(true);
    expect(controller.getSnapshot()).toMatchObject({ error: "The update service is unavailable.", checking: false });
  });

  it("announces a release found by an automatic check, stores the time and waits a day", async () => {
    const now = 5_000_000;
    const found = vi.fn();
    host = installFakeHost({
      check_app_update: async () => ({ status: "available", release: { version: "0.2.0", assets: [{ name: "eluvora-0.2.0.msi" }] } }),
    });
    const controller = new UpdateController(found, () => now);
    await controller.check(false);
    expect(found).toHaveBeenCalledWith("0.2.0");
    expect(controller.getSnapshot().selected).toBe("eluvora-0.2.0.msi");
    expect(localStorage.getItem("eluvora-update-checked-0.1.6")).toBe(String(now));
    const later = new UpdateController(() => {}, () => now + AFTER_SUCCESS_MS - 1);
    await later.check(false);
    expect(host.calls).toHaveLength(1);
  });

  it("starts with a check due when the stored time lies in the future", async () => {
    localStorage.setItem("eluvora-update-checked-0.1.6", String(10_000_000));
    host = installFakeHost({ check_app_update: async () => ({ status: "current" }) });
    const controller = new UpdateController(() => {}, () => 1_000);
    await controller.check(false);
    expect(host.calls).toHaveLength(1);
  });
});
