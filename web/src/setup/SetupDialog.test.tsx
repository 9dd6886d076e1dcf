// First-run setup in the main window, the bridge stubbed at its one seam.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Translation } from "../native/types";
import { mountApp, type MountedApp } from "../test/mountApp";
import type { Handler, Handlers } from "../test/fakeHost";

const kjv: Translation = {
  id: 4, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "Public domain.", direction: "ltr",
  books: [
    { code: "GEN", name: "Genesis", chapters: [1, 2] },
    { code: "JHN", name: "John", chapters: [1, 2] },
  ],
};
const chapter = async (args: Record<string, unknown>) => {
  const { chapter: number } = args.position as { chapter: number };
  return { number, content: [] };
};

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
});

const dialog = () => document.querySelector("[data-setup]");
const stored = () => JSON.parse(localStorage.getItem("eluvora-app-preferences") ?? "{}");
const calls = (command: string) => app.host.calls.filter((call) => call.command === command);

/** A library that is empty until the catalog install succeeds. */
function installing(download: Handler): Handlers {
  let installed = false;
  return {
    get_library: async () => ({ translations: installed ? [kjv] : [], position: null }),
    get_chapter: chapter,
    download_catalog_bible: async (args) => {
      const id = await download(args);
      installed = true;
      return id;
    },
  };
}

describe("first-run setup", () => {
  it("walks the three steps in the chosen language, installs the starting Bible and opens John 1", async () => {
    app = await mountApp("#/home", installing(async () => 4), { firstRun: true });
    expect(dialog()?.textContent).toContain("Welcome to Eluvora");
    expect(dialog()?.querySelector("[data-testid=setup-status]")?.textContent).toBe("1 / 3 · Language");

    await app.press(app.button("አማርኛ"));
    expect(dialog()?.textContent).toContain("ወደ Eluvora እንኳን ደህና መጡ");
    expect(stored()).toMatchObject({ uiLanguage: "am", dateLocale: "am" });

    await app.press(app.button("ቀጣይ"));
    expect(dialog()?.querySelector("[data-testid=setup-bible]")?.textContent).toContain("King James Version");
    expect(dialog()?.querySelector("[data-testid=setup-bible]")?.textContent).toContain("66 መጻሕፍት");
    await app.press(app.button("ቀጣይ"));
    await app.press([...dialog()!.querySelectorAll("[role=radio]")].find((radio) => radio.textContent?.includes("ኮኮዋ")));
    expect(localStorage.getItem("vite-ui-theme")).toBe("cocoa");

    await app.press(app.button("ንባብ ጀምር"));
    const download = calls("download_catalog_bible");
    expect(download).toHaveLength(1);
    expect(download[0].args).toMatchObject({ catalogId: "kjv" });
    expect(typeof download[0].args.operationId).toBe("string");
    expect(download[0].args.onProgress).toBeDefined();
    expect(dialog()).toBeNull();
    expect(stored()).toMatchObject({ setupComplete: true, defaultBible: "en/KJV", bibleLanguage: "en" });
    expect(window.location.hash).toBe("#/bible");
    // The first chapter asked for in the new Bible (its neighbours are fetched ahead after it).
    expect(calls("get_chapter").find((call) => (call.args.position as { translationId: number }).translationId === 4)?.args.position).toMatchObject({ translationId: 4, bookCode: "JHN", chapter: 1 });
  });

  it("shows a failed install on the last step and lets the user try again", async () => {
    let attempts = 0;
    app = await mountApp(
      "#/home",
      installing(async () => {
        attempts += 1;
        if (attempts === 1) throw "The Bible download failed. Check your connection and try again.";
        return 4;
      }),
      { firstRun: true },
    );
    await app.press(app.button("Next"));
    await app.press(app.button("Next"));
    await app.press(app.button("Start reading"));
    expect(dialog()?.querySelector("[role=alert]")?.textContent).toBe("The Bible download failed. Check your connection and try again.");
    expect(dialog()?.querySelector("[data-testid=setup-status]")?.textContent).toBe("3 / 3 · Appearance");
    expect(stored().setupComplete).not.toBe(true);
    expect(app.button("Start reading")?.disabled).toBe(false);
    await app.press(app.button("Start reading"));
    expect(dialog()).toBeNull();
    expect(stored().setupComplete).toBe(true);
  });

  it.each([
    ["Set up later", async () => app.press(app.button("Set up later"))],
    [
      "Escape on the desktop",
      async () => {
        await app.press(app.button("Next"));
        await app.press(app.button("Next"));
        await act(async () => {
          document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
        });
        await app.settle();
      },
    ],
  ])("%s marks setup done without installing, and it is not offered again", async (_name, leave) => {
    app = await mountApp("#/home", installing(async () => 4), { firstRun: true });
    await leave();
    expect(dialog()).toBeNull();
    expect(stored().setupComplete).toBe(true);
    expect(calls("download_catalog_bible")).toHaveLength(0);
    await app.unmount();
    app = await mountApp("#/home", installing(async () => 4), { firstRun: true });
    expect(dialog()).toBeNull();
  });

  // A new library comes with the built-in Bibles installed: setup is offered until a Bible of
  // the user's own is in.
  it.each([
    ["the built-in Bibles alone", [kjv, { ...kjv, id: 5, name: "World English Bible", abbreviation: "WEB" }], true],
    ["a built-in Bible in another case", [{ ...kjv, abbreviation: "kjv", language: "EN" }], true],
    ["a Bible the user added beside them", [kjv, { ...kjv, id: 9, name: "Amharic 1954", abbreviation: "AMH54", language: "am" }], false],
    ["a built-in abbreviation in another language", [{ ...kjv, language: "am" }], false],
  ])("with %s is offered: %s", async (_name, translations, offered) => {
    app = await mountApp("#/home", { get_library: async () => ({ translations, position: null }), get_chapter: chapter }, { firstRun: true });
    expect(dialog() !== null).toBe(offered);
  });
});
