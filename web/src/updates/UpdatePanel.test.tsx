// The update panel over a controller whose bridge is stubbed: the status line follows the
// controller's states, the size and format controls, and the Amharic texts of native sentences.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../preferences/appPreferences";
import { deferred, installFakeHost, type FakeHost } from "../test/fakeHost";
import { UpdateController, type UpdateCheck } from "./updateController";
import { UpdatePanel } from "./UpdatePanel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const twoInstallers = {
  status: "available",
  release: {
    version: "0.2.0",
    assets: [
      { name: "Eluvora_0.2.0_linux-amd64.deb", bytes: 3_145_729, sha256: "a".repeat(64) },
      { name: "Eluvora_0.2.0_linux-amd64.tar.xz", bytes: 1_048_576, sha256: "b".repeat(64) },
    ],
  },
};

let host: FakeHost;
let root: Root;
let container: HTMLElement;

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  host?.remove();
  localStorage.clear();
});

async function render(controller: UpdateController, language: "en" | "am" = "en") {
  await act(async () =>
    root.render(
      <AppPreferencesProvider initial={{ ...defaultAppPreferences, uiLanguage: language }}>
        <UpdatePanel controller={controller} />
      </AppPreferencesProvider>,
    ),
  );
}
const status = () => container.querySelector('[role="status"]')?.textContent ?? null;
const buttons = () => [...container.querySelectorAll("button")].map((b) => b.textContent);

describe("UpdatePanel", () => {
  it("walks from the check through the download to the handed-off installer", async () => {
    const download = deferred<null>();
    let channel: { onmessage: (n: number) => void } | undefined;
    host = installFakeHost({
      check_app_update: async () => twoInstallers,
      download_app_update: (args) => {
        channel = args.onProgress as typeof channel;
        return download.promise;
      },
      open_app_update: async () => ({ status: "saved", path: "/tmp/Eluvora Updates/Eluvora_0.2.0_linux-amd64.deb" }),
    });
    const controller = new UpdateController();
    await render(controller);
    expect(status()).toBeNull();
    expect(buttons()).toEqual(["Check for updates"]);

    await act(() => controller.check(true));
    expect(status()).toBe("Eluvora 0.2.0 is available.");
    const select = container.querySelector("select")!;
    expect(select.getAttribute("aria-label")).toBe("Installer format");
    expect([...select.options].map((o) => [o.value, o.textContent])).toEqual([
      ["Eluvora_0.2.0_linux-amd64.deb", "deb"],
      ["Eluvora_0.2.0_linux-amd64.tar.xz", "xz"],
    ]);
    expect(buttons()).toEqual(["Download update · 4 MiB", "Check for updates"]);

    await act(async () => container.querySelector("button")!.click());
    expect(status()).toBe("Downloading update… 0%");
    await act(async () => channel!.onmessage(37));
    expect(status()).toBe("Downloading update… 37%");
    expect(container.querySelector("progress")?.getAttribute("value")).toBe("37");
    expect(container.querySelectorAll("button:disabled")).toHaveLength(2);
    await act(async () => download.resolve(null));
    expect(status()).toBe("The update is ready to install.");
    expect(container.querySelector("progress")).toBeNull();

    await act(async () => container.querySelector("button")!.click());
    expect(buttons()[0]).toBe("Install update");
    expect(status()).toBe("Install the downloaded package. /tmp/Eluvora Updates/Eluvora_0.2.0_linux-amd64.deb");
  });

  it("shows the outcome of a check, and native sentences in Amharic", async () => {
    const cases: Array<[UpdateCheck | Error, string, "en" | "am"]> = [
      [{ status: "current" }, "You’re up to date.", "en"],
      [{ status: "noPackage" }, "No update has been published for this installation.", "en"],
      [new Error("The update information could not be verified."), "የዝማኔው መረጃ ሊረጋገጥ አልቻለም።", "am"],
    ];
    for (const [answer, text, language] of cases) {
      host?.remove();
      act(() => root.unmount());
      root = createRoot(container);
      host = installFakeHost({
        check_app_update: async () => (answer instanceof Error ? Promise.reject(answer) : answer),
      });
      const controller = new UpdateController();
      await render(controller, language);
      await act(() => controller.check(true));
      expect(status()).toBe(text);
    }
  });
});
