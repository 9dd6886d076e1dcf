// The download controller and its drawer with the bridge stubbed at its one seam: one download
// at a time, progress from the native channel, cancel, failures, and the Amharic texts.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../preferences/appPreferences";
import { deferred, installFakeHost, tick, type FakeHost } from "../test/fakeHost";
import {
  amountText,
  busyMessage,
  DownloadController,
  isDeterminate,
  readRetryRecord,
  type DownloadProgress,
  type DownloadTask,
} from "./downloadController";
import { DownloadsDrawer } from "./DownloadsDrawer";
import { CardDownloadProgress, CompactDownloadProgress } from "./DownloadProgressView";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

interface Channel {
  onmessage: ((message: DownloadProgress) => void) | null;
}

let host: FakeHost;
let root: Root;
let container: HTMLElement;
let reply: ReturnType<typeof deferred>;
let channel: Channel | null;
let cancelFails = false;

beforeEach(() => {
  reply = deferred();
  channel = null;
  cancelFails = false;
  host = installFakeHost({
    download_catalog_bible: (args) => {
      channel = args.onProgress as Channel;
      return reply.promise;
    },
    cancel_download: async () => {
      if (cancelFails) throw new Error("Download state is unavailable.");
      // The native side ends the running command once it sees the flag.
      reply.reject(new Error("Download cancelled."));
      return null;
    },
  });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  document.body.innerHTML = "";
  host.remove();
});

async function showDrawer(controller: DownloadController, language: "en" | "am" = "en") {
  await act(async () =>
    root.render(
      <AppPreferencesProvider initial={{ ...defaultAppPreferences, uiLanguage: language }}>
        <DownloadsDrawer controller={controller} open onClose={() => {}} onBrowseBibles={() => {}} />
      </AppPreferencesProvider>,
    ),
  );
}

async function send(message: DownloadProgress) {
  await act(async () => channel?.onmessage?.(message));
}

const text = () => document.body.textContent ?? "";
const button = (name: string) =>
  [...document.querySelectorAll("button")].find((candidate) => candidate.textContent === name) as HTMLButtonElement;

describe("the downloads drawer", () => {
  it("shows a running download's progress and cancels it through the native command", async () => {
    const controller = new DownloadController({ phone: () => false });
    await showDrawer(controller);
    expect(text()).toContain("No downloads in progress");

    let outcome: unknown = null;
    await act(async () => {
      controller.bible("bsb", "Berean Standard Bible").catch((error) => (outcome = error));
      await tick();
    });
    const started = host.calls.find((call) => call.command === "download_catalog_bible")!;
    expect(started.args.catalogId).toBe("bsb");
    expect(started.args.operationId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(text()).toContain("Berean Standard Bible");

    await send({ phase: "downloading", received: 1_500_000, total: 6_000_000 });
    expect(text()).toContain("1.5 MB / 6.0 MB · 25%");
    expect(document.querySelector("[role=progressbar]")?.getAttribute("aria-valuenow")).toBe("25");

    // A second download is refused at once, and nothing reaches the native side.
    await expect(controller.bible("kjv", "King James Version")).rejects.toThrow(busyMessage);
    expect(host.calls.filter((call) => call.command === "download_catalog_bible")).toHaveLength(1);

    await act(async () => {
      button("Cancel").click();
      await tick();
      await tick();
    });
    const cancel = host.calls.find((call) => call.command === "cancel_download")!;
    expect(cancel.args).toEqual({ operationId: started.args.operationId });
    expect((outcome as Error).message).toBe("Download cancelled.");
    // A user cancel leaves no error, and the next download may start at once.
    expect(controller.getSnapshot()).toMatchObject({ active: null, error: "" });
    expect(text()).toContain("No downloads in progress");
    reply = deferred();
    await act(async () => {
      void controller.bible("kjv", "King James Version").catch(() => {});
      await tick();
    });
    expect(controller.getSnapshot().active?.label).toBe("King James Version");
  });

  it("keeps a native failure as the controller's error until it is dismissed", async () => {
    const controller = new DownloadController({ phone: () => false });
    await showDrawer(controller);
    await act(async () => {
      controller.bible("bsb", "Berean Standard Bible").catch(() => {});
      await tick();
    });
    await act(async () => {
      reply.reject(new Error("This download exceeds the supported size."));
      await tick();
    });
    expect(text()).toContain("No downloads in progress");
    expect(text()).toContain("This download exceeds the supported size.");
    await act(async () => button("Dismiss download error").click());
    expect(text()).not.toContain("This download exceeds the supported size.");
  });

  it("does not cancel while installing, and restores the running state when a cancel fails", async () => {
    const controller = new DownloadController({ phone: () => false });
    await showDrawer(controller);
    await act(async () => {
      controller.bible("bsb", "Berean Standard Bible").catch(() => {});
      await tick();
    });
    cancelFails = true;
    await act(async () => {
      await controller.cancel().catch(() => {});
    });
    expect(controller.getSnapshot().active?.cancelling).toBe(false);
    expect(controller.getSnapshot().error).toBe("Download state is unavailable.");

    await send({ phase: "installing", received: 0, total: null });
    expect(text()).toContain("Saving to your offline library…");
    expect(button("Cancel").disabled).toBe(true);
    await act(async () => controller.cancel());
    expect(host.calls.filter((call) => call.command === "cancel_download")).toHaveLength(1);
    await act(async () => {
      reply.resolve(7);
      await controller.flush();
    });
    expect(controller.getSnapshot().active).toBeNull();
  });

  it("speaks Amharic", async () => {
    const controller = new DownloadController({ phone: () => false, language: () => "am" });
    await showDrawer(controller, "am");
    expect(text()).toContain("ውርዶች");
    expect(text()).toContain("በሂደት ላይ ያለ ውርድ የለም");
    await act(async () => {
      controller.bible("bsb", "Berean Standard Bible").catch(() => {});
      await tick();
    });
    await send({ phase: "validating", received: 10, total: 10 });
    expect(text()).toContain("የወረደውን ይዘት በማረጋገጥ ላይ…");
  });
});

describe("the inline progress views", () => {
  it("show the card's status lines for their own target and register as inline while shown", async () => {
    const controller = new DownloadController({ phone: () => false });
    await act(async () =>
      root.render(
        <AppPreferencesProvider initial={defaultAppPreferences}>
          <CardDownloadProgress controller={controller} targetId="bsb" />
          <CompactDownloadProgress controller={controller} targetId="kjv" />
        </AppPreferencesProvider>,
      ),
    );
    expect(controller.getSnapshot().inlineTargets).toEqual(new Set(["bsb", "kjv"]));
    await act(async () => {
      controller.bible("bsb", "Berean Standard Bible").catch(() => {});
      await tick();
    });
    expect(text()).toContain("Download · In progress");
    expect(text()).toContain("Starting download…");
    // The compact view names another target and stays empty.
    expect(text()).not.toContain("Cancel download");
    await send({ phase: "downloading", received: 3_000_000, total: null });
    expect(text()).toContain("3.0 MB downloaded");
    await send({ phase: "downloading", received: 3_000_000, total: 4_000_000 });
    expect(text()).toContain("75% downloaded · 3.0 / 4.0 MB");
    await send({ phase: "validating", received: 4_000_000, total: 4_000_000 });
    expect(text()).toContain("Download · Checking content");
    expect(text()).toContain("Checking the downloaded content…");
    await act(async () => root.render(<AppPreferencesProvider initial={defaultAppPreferences}>{null}</AppPreferencesProvider>));
    expect(controller.getSnapshot().inlineTargets.size).toBe(0);
  });
});

describe("progress texts", () => {
  const task = (progress: DownloadProgress, extra: Partial<DownloadTask> = {}): DownloadTask => ({
    id: "t",
    targetId: "x",
    label: "x",
    progress,
    cancelling: false,
    kind: "bible",
    ...extra,
  });

  it("reads megabytes, a null total and chapter units", () => {
    expect(amountText(task({ phase: "downloading", received: 2_345_678, total: null }), "en")).toBe("2.3 MB");
    expect(isDeterminate(task({ phase: "downloading", received: 2, total: null }))).toBe(false);
    expect(amountText(task({ phase: "downloading", received: 7, total: 5 }), "en")).toBe("0.0 MB / 0.0 MB · 100%");
    const chapters = { unit: "chapters" as const, kind: "audio" as const };
    expect(amountText(task({ phase: "downloading", received: 3, total: 50 }, chapters), "en")).toBe("3 / 50 chapters saved");
    expect(amountText(task({ phase: "downloading", received: 3, total: null }, chapters), "en")).toBe("3 chapters saved");
    expect(isDeterminate(task({ phase: "downloading", received: 1, total: 2 }, { cancelling: true }))).toBe(false);
  });

  it("accepts only a well-formed retry record", () => {
    const good = { command: "download_audio_chapter", targetId: "a-JHN-3", label: "John 3", args: { chapter: 3 } };
    expect(readRetryRecord(JSON.stringify(good))).toEqual(good);
    for (const bad of [
      { ...good, command: "remove_bible" },
      { ...good, targetId: "x".repeat(201) },
      { ...good, label: "x".repeat(501) },
      { ...good, args: [] },
    ])
      expect(readRetryRecord(JSON.stringify(bad))).toBeNull();
    expect(readRetryRecord("{")).toBeNull();
    expect(readRetryRecord(JSON.stringify({ ...good, label: "x".repeat(10_001) }))).toBeNull();
  });
});
