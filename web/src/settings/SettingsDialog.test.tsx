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
    expect([...dialog().querySelectorAll("nav button")].map((button) => button.textContent)).toEqual(["Appearance", "Language", "Reading", "Start page", "Privacy & data", "Reset"]);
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
});
