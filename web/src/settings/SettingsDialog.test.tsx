// The Settings screen from the sidebar, the bridge stubbed.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";
import { settingsCategories, shownRows } from "./settingsSections";

let app: MountedApp;
beforeEach(() => {
  vi.stubGlobal("fetch", async () => new Response(null, { status: 503 }));
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
});

const dialog = () => document.querySelector("[data-settings]");
const row = (title: string) => dialog()!.querySelector(`[data-setting-row="${title}"]`);
async function choose(title: string, value: string) {
  const select = row(title)!.querySelector("select")!;
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await app.settle();
}
const searchField = () => dialog()!.querySelector<HTMLInputElement>("input[type=search]")!;
async function key(target: Element, init: KeyboardEventInit) {
  await act(async () => {
    target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
  });
  await app.settle();
}
const stored = (name: string) => JSON.parse(localStorage.getItem(name) ?? "{}");
const section = () => dialog()!.querySelector("[data-settings-section]")?.getAttribute("data-settings-section");

describe("the settings screen", () => {
  it("draws every indexed row in its own section, under its category's sub-tab", async () => {
    app = await mountApp("#/home", {});
    await app.press(app.button("Settings"));
    expect([...dialog()!.querySelectorAll("nav button")].map((button) => button.textContent)).toEqual(settingsCategories.map((category) => category.name));
    const missing: string[] = [];
    for (const category of settingsCategories) {
      await app.press(app.button(category.name));
      for (const name of category.sections) {
        if (category.sections.length > 1) await app.press(dialog()!.querySelector(`[role=tab]:nth-child(${category.sections.indexOf(name as never) + 1})`));
        expect(section()).toBe(name);
        const drawn = new Set([...dialog()!.querySelectorAll("[data-setting-row]")].map((element) => element.getAttribute("data-setting-row")));
        // The automatic update check is left out when the store manages updates; here it does not.
        for (const entry of shownRows(true).filter((candidate) => candidate.section === name)) if (!drawn.has(entry.title)) missing.push(`${name}: ${entry.title}`);
      }
    }
    expect(missing).toEqual([]);
  });

  it("switches the interface to Amharic, keeps the start page, and resets everything from Advanced", async () => {
    localStorage.setItem("eluvora-reading-preferences", JSON.stringify({ fontSize: 30 }));
    app = await mountApp("#/home", {});
    await app.press(app.button("Settings"));
    await app.press(app.button("Reading"));
    await app.press(app.button("Study tools"));
    for (const title of ["Link Bible passages", "Synchronize scrolling"]) await app.press(row(title)!.querySelector("input"));
    await app.press(app.button("Language & region"));
    await choose("Interface language", "am");
    expect(stored("eluvora-app-preferences").uiLanguage).toBe("am");
    expect(dialog()!.querySelector("h2")?.textContent).toBe("ቅንብሮች");
    expect(document.documentElement.lang).toBe("am");
    await app.press(app.button("መነሻ ማያ"));
    await choose("Open on launch", "Bible");
    expect(stored("eluvora-app-preferences").startPage).toBe("Bible");
    await app.press(app.button("ግላዊነት እና መረጃ"));
    await app.press(dialog()!.querySelector("[role=tab]:nth-child(2)"));
    await app.press(app.button("ሁሉንም ዳግም አስጀምር"));
    expect(stored("eluvora-app-preferences").uiLanguage).toBe("en");
    expect(stored("eluvora-app-preferences").startPage).toBe("Home");
    expect(stored("eluvora-reading-preferences").fontSize).toBe(20);
    expect(localStorage.getItem("vite-ui-theme")).toBe("zen-light");
    await app.press(app.button("Reading"));
    await app.press(app.button("Study tools"));
    expect(["Link Bible passages", "Synchronize scrolling"].map((title) => row(title)!.querySelector("input")!.checked)).toEqual([false, false]);
    expect(dialog()!.querySelector("h2")?.textContent).toBe("Settings");
  });

  it("finds settings by a word, opens the chosen row focused, and clears the search with Escape without closing", async () => {
    app = await mountApp("#/home", {});
    await app.press(app.button("Settings"));
    await key(dialog()!, { key: "f", ctrlKey: true });
    expect(document.activeElement).toBe(searchField());
    await app.type(searchField(), "Audio");
    expect(dialog()!.querySelector("[data-settings-results] [role=status]")?.textContent).toBe("11 settings found");
    await app.press(app.button(["Playback speed", "Audio & video"].join("")));
    expect(searchField().value).toBe("");
    expect(section()).toBe("Audio & video");
    expect(document.activeElement).toBe(row("Playback speed")!.querySelector("select"));

    await app.type(searchField(), "zzqx");
    expect(dialog()!.textContent).toContain("No settings found");
    await app.press(app.button("Clear search"));
    expect(searchField().value).toBe("");

    await app.type(searchField(), "font");
    await key(searchField(), { key: "Escape" });
    expect(searchField().value).toBe("");
    expect(dialog()).not.toBeNull();
  });

  it("lists the installed Bibles and opens the catalog from Browse Bibles", async () => {
    const books = [{ code: "JHN", name: "John", chapters: 21 }];
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [{ id: 1, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr", books }], position: null }),
    });
    await app.press(app.button("Settings"));
    await app.press(app.button("Bible versions"));
    expect(row("Installed on this device")!.textContent).toContain("World English Bible");
    expect(row("Installed on this device")!.textContent).toContain("WEB · en · 1 books");
    await choose("Default Bible", "en/WEB");
    expect(stored("eluvora-app-preferences").defaultBible).toBe("en/WEB");
    await app.press(row("Browse Bibles")!.querySelector("button"));
    expect(dialog()).toBeNull();
    expect(window.location.hash).toBe("#/catalog");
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
    expect(dialog()!.textContent).toContain("Installed version 0.1.6");
    await app.press(app.button("Check for updates"));
    expect(checks).toBe(1);
    expect(dialog()!.querySelector("[role=status]")?.textContent).toBe("Eluvora 0.2.0 is available.");
    expect(app.button("Download update · 4 MiB")).toBeDefined();
    const automatic = row("Check automatically")!.querySelector("input")!;
    expect(automatic.checked).toBe(true);
    await app.press(automatic);
    expect(stored("eluvora-app-preferences").autoCheckUpdates).toBe(false);
  });
});
