// The Settings screen from the sidebar, the bridge stubbed.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";

let app: MountedApp;
beforeEach(() => {
  vi.stubGlobal("fetch", async () => new Response(null, { status: 503 }));
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
});

const dialog = () => document.querySelector("[data-settings]")!;
async function choose(label: string, value: string) {
  const select = [...dialog().querySelectorAll("label")].find((candidate) => candidate.textContent?.startsWith(label))!.querySelector("select")!;
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await app.settle();
}
const stored = () => JSON.parse(localStorage.getItem("eluvora-app-preferences") ?? "{}");

describe("the settings screen", () => {
  it("shows only this version's sections, switches the interface to Amharic, and resets", async () => {
    app = await mountApp("#/home", {});
    await app.press(app.button("Settings"));
    expect([...dialog().querySelectorAll("nav button")].map((button) => button.textContent)).toEqual(["Appearance", "Language", "Reading", "Start page", "Privacy & data", "Help & feedback", "Reset"]);
    await app.press(app.button("Language"));
    await choose("Interface language", "am");
    expect(stored().uiLanguage).toBe("am");
    expect(dialog().querySelector("h2")?.textContent).toBe("ቅንብሮች");
    expect(document.documentElement.lang).toBe("am");
    await app.press(app.button("መነሻ ገጽ"));
    await choose("Eluvora ሲከፈት የሚታየው", "Bible");
    expect(stored().startPage).toBe("Bible");
    await app.press(app.button("ዳግም አስጀምር"));
    await app.press(app.button("ቅንብሮችን ዳግም አስጀምር"));
    expect(stored().uiLanguage).toBe("en");
    expect(stored().startPage).toBe("Home");
    expect(dialog().querySelector("h2")?.textContent).toBe("Settings");
  });

  it("opens the section the reader asks for", async () => {
    app = await mountApp("#/home", {});
    await app.press(app.button("Settings"));
    await app.press(app.button("Reading"));
    expect(dialog().querySelector("[data-settings-section]")?.getAttribute("data-settings-section")).toBe("Reading");
    expect(dialog().textContent).toContain("Remember reading history");
  });

  it("checks for an update from Help & feedback and turns the automatic check off", async () => {
    let checks = 0;
    app = await mountApp("#/home", {
      check_app_update: async () => {
        checks += 1;
        return { status: "available", release: { version: "0.2.0", assets: [{ name: "Eluvora_0.2.0_linux-amd64.deb", bytes: 3 * 1_048_576 + 1 }] } };
      },
    });
    await app.press(app.button("Settings"));
    await app.press(app.button("Help & feedback"));
    expect(dialog().textContent).toContain("Installed version 0.1.6");
    await app.press(app.button("Check for updates"));
    expect(checks).toBe(1);
    expect(dialog().querySelector("[role=status]")?.textContent).toBe("Eluvora 0.2.0 is available.");
    expect(app.button("Download update · 4 MiB")).toBeDefined();
    const automatic = [...dialog().querySelectorAll("label")].find((label) => label.textContent?.startsWith("Check automatically"))!.querySelector("input")!;
    expect(automatic.checked).toBe(true);
    await app.press(automatic);
    expect(stored().autoCheckUpdates).toBe(false);
  });
});
