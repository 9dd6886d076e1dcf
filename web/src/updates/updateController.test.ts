import { afterEach, describe, expect, it, vi } from "vitest";
import { AFTER_FAILURE_MS, AFTER_SUCCESS_MS, CHECK_INTERVAL_MS, FIRST_CHECK_MS, UpdateController, updateService, type UpdateCheck } from "./updateController";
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
      check_app_update: async () => ({ status: "available", release: { version: "0.2.0", assets: [{ name: "eluvora-0.2.0.msi", bytes: 1, sha256: "c".repeat(64) }] } }),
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

  it.each([
    ["a real update service is asked soon after the start and again once the wait after a failure is over", "https://updates.eluvora.example", 2],
    ["a placeholder update service is never asked", "https://updates.eluvora.invalid", 0],
  ])("%s", async (_, base, checks) => {
    const realService = updateService.base;
    vi.useFakeTimers();
    try {
      updateService.base = base;
      host = installFakeHost({ check_app_update: async () => Promise.reject(new Error("unreachable")) });
      const controller = new UpdateController();
      controller.setAutomatic(true);
      // The first check fails, so the next is due 15 minutes later: the second interval's.
      await vi.advanceTimersByTimeAsync(FIRST_CHECK_MS + 2 * CHECK_INTERVAL_MS);
      expect(host.calls.filter((call) => call.command === "check_app_update")).toHaveLength(checks);
      controller.setAutomatic(false);
    } finally {
      updateService.base = realService;
      vi.useRealTimers();
    }
  });

  it("starts with a check due when the stored time lies in the future", async () => {
    localStorage.setItem("eluvora-update-checked-0.1.6", String(10_000_000));
    host = installFakeHost({ check_app_update: async () => ({ status: "current" }) });
    const controller = new UpdateController(() => {}, () => 1_000);
    await controller.check(false);
    expect(host.calls).toHaveLength(1);
  });
});

describe("UpdateController download and install", () => {
  const release = {
    status: "available",
    release: {
      version: "0.2.0",
      assets: [
        { name: "Eluvora_0.2.0_linux-amd64.deb", bytes: 3_145_729, sha256: "a".repeat(64) },
        { name: "Eluvora_0.2.0_other.deb", bytes: 10, sha256: "b".repeat(64) },
      ],
    },
  };

  it("reports the channel's percentages, then is ready; a failed open sends the user back to download", async () => {
    const seen: Array<number | null> = [];
    host = installFakeHost({
      check_app_update: async () => release,
      download_app_update: async (args) => {
        const channel = args.onProgress as { onmessage: (n: number) => void };
        channel.onmessage(40);
        seen.push(controller.getSnapshot().progress);
        channel.onmessage(100);
        return null;
      },
      open_app_update: async () => Promise.reject(new Error("The downloaded update is missing. Download it again.")),
    });
    const controller = new UpdateController();
    await controller.check(true);
    expect(controller.getSnapshot().selected).toBe("Eluvora_0.2.0_linux-amd64.deb");
    await controller.download();
    expect(seen).toEqual([40]);
    expect(controller.getSnapshot()).toMatchObject({ progress: null, ready: true, error: "" });
    expect(host.calls.find((call) => call.command === "download_app_update")?.args.name).toBe("Eluvora_0.2.0_linux-amd64.deb");

    // Another installer is not the prepared one.
    controller.choose("Eluvora_0.2.0_other.deb");
    expect(controller.getSnapshot().ready).toBe(false);
    await controller.install();
    expect(host.calls.some((call) => call.command === "open_app_update")).toBe(false);
    controller.choose("Eluvora_0.2.0_linux-amd64.deb");
    expect(controller.getSnapshot().ready).toBe(true);

    await controller.install();
    expect(controller.getSnapshot()).toMatchObject({
      ready: false,
      opening: false,
      error: "The downloaded update is missing. Download it again.",
    });
  });

  it("keeps the prepared installer across a check that still offers it, and drops it otherwise", async () => {
    let answer: UpdateCheck = release;
    host = installFakeHost({
      check_app_update: async () => answer,
      download_app_update: async () => null,
      open_app_update: async () => ({ status: "saved", path: "/home/u/.local/share/org.eluvora.desktop/Eluvora Updates/x.deb" }),
    });
    const controller = new UpdateController();
    await controller.check(true);
    await controller.download();
    await controller.install();
    expect(controller.getSnapshot().handoff).toEqual({ status: "saved", path: "/home/u/.local/share/org.eluvora.desktop/Eluvora Updates/x.deb" });
    await controller.check(true);
    expect(controller.getSnapshot()).toMatchObject({ ready: true, handoff: null });
    answer = { status: "current" };
    await controller.check(true);
    expect(controller.getSnapshot()).toMatchObject({ ready: false, selected: "", release: null });
  });

  it("runs one action at a time", async () => {
    let finish: () => void = () => {};
    host = installFakeHost({
      check_app_update: async () => release,
      download_app_update: () => new Promise((resolve) => (finish = () => resolve(null))),
    });
    const controller = new UpdateController();
    await controller.check(true);
    const downloading = controller.download();
    await controller.check(true);
    await controller.download();
    expect(host.calls.map((call) => call.command)).toEqual(["check_app_update", "download_app_update"]);
    finish();
    await downloading;
  });
});
