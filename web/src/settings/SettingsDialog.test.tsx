// The Settings screen from the sidebar, the bridge stubbed.
import type { Chapter } from "../reader/content";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";
import { feedbackUrl } from "../shared/site";
import { updateService } from "../updates/updateController";
import { settingsCategories, shownRows } from "./settingsSections";
import { findTheme, themes } from "../preferences/themes";
import { forgetPreviewLines } from "./previewLines";

let app: MountedApp;
let opened: string[] = [];
beforeEach(() => {
  localStorage.clear();
  forgetPreviewLines();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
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
async function key(target: EventTarget, init: KeyboardEventInit) {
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
    const unindexed: string[] = [];
    for (const category of settingsCategories) {
      await app.press(app.button(category.name));
      for (const name of category.sections) {
        if (category.sections.length > 1) await app.press(dialog()!.querySelector(`[role=tab]:nth-child(${category.sections.indexOf(name as never) + 1})`));
        expect(section()).toBe(name);
        const drawn = new Set([...dialog()!.querySelectorAll("[data-setting-row]")].map((element) => element.getAttribute("data-setting-row")));
        // The automatic update check is left out when the store manages updates; here it does not.
        for (const entry of shownRows(true).filter((candidate) => candidate.section === name)) if (!drawn.has(entry.title)) missing.push(`${name}: ${entry.title}`);
        // And every drawn row is in the index, or the search could not find it.
        for (const title of drawn) if (!shownRows(true).some((entry) => entry.section === name && entry.title === title)) unindexed.push(`${name}: ${title}`);
      }
    }
    expect(missing).toEqual([]);
    expect(unindexed).toEqual([]);
  });

  it("draws each theme of the gallery as a miniature in its own palette, System in the one it resolves to", async () => {
    app = await mountApp("#/home", {});
    await app.press(app.button("Settings"));
    const options = [...dialog()!.querySelectorAll<HTMLLabelElement>("[role=radiogroup] label")];
    expect(options.map((option) => option.querySelector("input")!.value)).toEqual(themes.map((theme) => theme.value));
    for (const theme of themes) {
      const option = options.find((candidate) => candidate.querySelector("input")!.value === theme.value)!;
      const palette = theme.palette ?? findTheme("zen-light")!.palette!;
      const miniature = option.querySelector<HTMLElement>("[data-theme-miniature]");
      // The colour as the page's style holds it.
      const drawn = document.createElement("span");
      drawn.style.background = palette.background;
      expect(miniature?.style.background, theme.value).toBe(drawn.style.background);
    }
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
    expect(dialog()!.querySelector("[data-settings-results] [role=status]")?.textContent).toBe("12 settings found");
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
    const books = [{ code: "JHN", name: "John", chapters: Array.from({ length: 21 }, (_, index) => index + 1) }];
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
        return { status: "available", release: { version: "0.2.0", assets: [{ name: "Eluvora_0.2.0_linux-amd64.deb", bytes: 3 * 1_048_576 + 1, sha256: "a".repeat(64) }] } };
      },
    });
    await app.press(app.button("Settings"));
    await app.press(app.button("Help & feedback"));
    expect(dialog()!.textContent).toContain("Installed version 0.1.6");
    // The automatic first check runs a few seconds after start, which a slow machine can reach here.
    const before = checks;
    await app.press(app.button("Check for updates"));
    expect(checks).toBe(before + 1);
    expect(dialog()!.querySelector("[role=status]")?.textContent).toBe("Eluvora 0.2.0 is available.");
    expect(app.button("Download update · 4 MiB")).toBeDefined();
    const automatic = row("Check automatically")!.querySelector("input")!;
    expect(automatic.checked).toBe(true);
    await app.press(automatic);
    expect(stored("eluvora-app-preferences").autoCheckUpdates).toBe(false);
  });

  it("offers no feedback page and no update checks while the build's site and update service are placeholders", async () => {
    const realService = updateService.base;
    updateService.base = "https://updates.eluvora.invalid";
    try {
      app = await mountApp("#/home", {});
      await app.press(app.button("Settings"));
      await app.press(app.button("Help & feedback"));
      expect([...dialog()!.querySelectorAll("[data-setting-row]")].map((element) => element.getAttribute("data-setting-row"))).toEqual(["Open-source licences", "App version"]);
      expect(app.button("Check for updates")).toBeUndefined();
      const titles = () => shownRows(true).map((entry) => entry.title);
      expect(titles()).not.toContain("Report a problem");
      expect(titles()).not.toContain("Check automatically");
      vi.stubEnv("VITE_ELUVORA_SITE", "https://eluvora.example");
      updateService.base = "https://updates.eluvora.example";
      expect(titles()).toEqual(expect.arrayContaining(["Report a problem", "App updates", "Check automatically"]));
      expect(titles()).not.toContain("App version");
    } finally {
      updateService.base = realService;
    }
  });

  describe("rows that act on the reader and the rest of the application", () => {
    // A build that names its site: the feedback row is offered.
    beforeEach(() => vi.stubEnv("VITE_ELUVORA_SITE", "https://eluvora.example"));
    const rootStyle = (name: string) => document.documentElement.style.getPropertyValue(name);
    const pressChoice = async (title: string, label: string) => app.press([...row(title)!.querySelectorAll("button")].find((button) => button.textContent === label));
    const openAt = async (category: string, tab?: string) => {
      await app.press(app.button("Settings"));
      await app.press(app.button(category));
      if (tab) await app.press([...dialog()!.querySelectorAll("[role=tab]")].find((button) => button.textContent === tab));
    };

    it.each<[string, string, string | undefined, () => Promise<void>, () => void]>([
      [
        "paragraph spacing sets the spacing the chapter text reads",
        "Reading",
        undefined,
        () => pressChoice("Paragraph spacing", "Spacious"),
        () => {
          expect(stored("eluvora-reading-preferences").paragraphSpacing).toBe(1.5);
          expect(rootStyle("--reading-paragraph-spacing")).toBe("1.5em");
          expect(row("Paragraph spacing")!.querySelector("[aria-pressed=true]")?.textContent).toBe("Spacious");
        },
      ],
      [
        "reading width sets the column width",
        "Reading",
        undefined,
        () => pressChoice("Reading width", "Wide"),
        () => {
          expect(stored("eluvora-reading-preferences").width).toBe("wide");
          expect(rootStyle("--reading-width")).toBe("60rem");
        },
      ],
      [
        "text alignment justifies the text",
        "Reading",
        undefined,
        () => pressChoice("Text alignment", "Justified"),
        () => {
          expect(stored("eluvora-reading-preferences").alignment).toBe("justify");
          expect(rootStyle("--reading-alignment")).toBe("justify");
        },
      ],
      [
        "a font card sets the reading font, drawn in its own family",
        "Reading",
        undefined,
        async () => {
          await pressChoice("Amharic font", "ቃልAbyssinica SIL");
        },
        () => {
          expect(stored("eluvora-reading-preferences").amharicFont).toBe("abyssinica-sil");
          expect(rootStyle("--reading-amharic-font-family")).toBe('"Abyssinica SIL", serif');
          expect(row("Amharic font")!.querySelector("[aria-checked=true] [aria-hidden]")?.getAttribute("style")).toContain("Abyssinica SIL");
        },
      ],
      [
        "text size steps by one pixel and stops at its largest size",
        "Reading",
        undefined,
        async () => {
          for (let press = 0; press < 17; press += 1) await app.press(row("Text size")!.querySelector("button[aria-label='Increase font size']"));
        },
        () => {
          expect(stored("eluvora-reading-preferences").fontSize).toBe(36);
          expect(row("Text size")!.querySelector<HTMLButtonElement>("button[aria-label='Increase font size']")!.disabled).toBe(true);
          expect(row("Text size")!.querySelector<HTMLButtonElement>("button[aria-label='Decrease font size']")!.disabled).toBe(false);
        },
      ],
      [
        "line spacing is one of five choices",
        "Reading",
        undefined,
        () => pressChoice("Line spacing", "2.1×"),
        () => {
          expect([...row("Line spacing")!.querySelectorAll("button")].map((button) => button.textContent)).toEqual(["1.4×", "1.6×", "1.9×", "2.1×", "2.4×"]);
          expect(rootStyle("--reading-line-height")).toBe("2.1");
        },
      ],
      [
        "reader mode switches to Study",
        "Reading",
        "Study tools",
        () => pressChoice("Reader mode", "Study"),
        () => expect(stored("eluvora-reading-preferences").mode).toBe("study"),
      ],
      [
        "the player layout is kept for the media player",
        "Audio & video",
        undefined,
        () => pressChoice("Player layout", "Expanded"),
        () => expect(stored("eluvora-app-preferences").audioPlayerLayout).toBe("expanded"),
      ],
      [
        "the daily card of Home can be turned off",
        "Home screen",
        undefined,
        () => app.press(row("Verse of the Day & devotional")!.querySelector("input")),
        () => expect(stored("eluvora-app-preferences").homeDaily).toBe(false),
      ],
      [
        "the licences the program carries open in the window",
        "Help & feedback",
        undefined,
        () => app.press(app.button("View licences")),
        () => expect(document.querySelector("[data-licences] iframe")?.getAttribute("src")).toBe("/licenses/index.html"),
      ],
      [
        "the Bible recording is the audio page's edition",
        "Audio & video",
        undefined,
        () => choose("Bible recording", "kjv-elwyth"),
        () => expect(stored("eluvora-app-preferences").audioEdition).toBe("kjv-elwyth"),
      ],
      [
        "the reminder time can be chosen once the reminder is on",
        "Home screen",
        "Reminders",
        async () => {
          expect(row("Reminder time")!.querySelector("input")!.disabled).toBe(true);
          await app.press(row("Daily reading reminder")!.querySelector("input"));
          await app.type(row("Reminder time")!.querySelector("input"), "21:30");
        },
        () => {
          expect(stored("eluvora-app-preferences")).toMatchObject({ reminder: true, reminderTime: "21:30" });
          expect(row("Reminder time")!.querySelector("input")!.disabled).toBe(false);
        },
      ],
      [
        "View plans opens the plans page",
        "Home screen",
        "Progress",
        () => app.press(app.button("View plans")),
        () => {
          expect(dialog()).toBeNull();
          expect(window.location.hash).toBe("#/plans");
        },
      ],
      ...(
        [
          ["Open study", "Reading", "Study tools", "#/bible/split"],
          ["Notes", "Reading", "Study tools", "#/notes"],
          ["Bookmarks", "Reading", "Study tools", "#/bookmarks"],
          ["Sermons", "Reading", "Study tools", "#/notes/sermons"],
          ["View daily", "Home screen", "Progress", "#/home/daily"],
        ] as const
      ).map(([button, category, tab, hash]): [string, string, string | undefined, () => Promise<void>, () => void] => [
        `${button} closes the dialog and opens its page`,
        category,
        tab,
        () => app.press([...dialog()!.querySelectorAll("[data-setting-row] button")].find((candidate) => candidate.textContent === button)),
        () => {
          expect(dialog()).toBeNull();
          expect(window.location.hash).toBe(hash);
        },
      ]),
      [
        "Manage audio opens the audio page",
        "Audio & video",
        undefined,
        () => app.press(app.button("Manage audio")),
        () => {
          expect(dialog()).toBeNull();
          expect(window.location.hash).toBe("#/audio");
        },
      ],
      [
        "Clear history opens the history page's confirmation",
        "Privacy & data",
        undefined,
        () => app.press(row("Clear recent reading")!.querySelector("button")),
        () => {
          expect(dialog()).toBeNull();
          expect(window.location.hash).toBe("#/history");
          expect(document.querySelector("[role=alertdialog]")?.textContent).toContain("Clear reading history?");
        },
      ],
      [
        "the command menu stays closed while that confirmation is open",
        "Privacy & data",
        undefined,
        async () => {
          await app.press(row("Clear recent reading")!.querySelector("button"));
          await key(window, { key: "k", ctrlKey: true });
        },
        () => expect(document.querySelector("input[aria-label='Search study and commands']")).toBeNull(),
      ],
      [
        "Import USX opens the Bible import",
        "Bible versions",
        undefined,
        () => app.press(app.button("Import USX")),
        () => {
          expect(dialog()).toBeNull();
          expect(document.querySelector("[role=dialog]")?.textContent).toContain("USX");
        },
      ],
      [
        "Preview startup screen asks the host for the start-up window",
        "Privacy & data",
        "Advanced",
        () => app.press(app.button("Preview startup screen")),
        () => expect(app.host.calls.map((call) => call.command)).toContain("preview_startup_screen"),
      ],
      [
        "Report a problem opens the feedback page for this version with the link opener",
        "Help & feedback",
        undefined,
        () => app.press(app.button("Report a problem")),
        () => expect(opened).toEqual([feedbackUrl("0.1.6")]),
      ],
    ])("%s", async (_, category, tab, act, check) => {
      app = await mountApp("#/home", {
        get_reading_history: async () => [{ translationId: 1, abbreviation: "WEB", language: "en", direction: "ltr", bookCode: "JHN", bookName: "John", chapter: 3, visitedAt: 1 }],
        preview_startup_screen: async () => null,
      });
      opened = [];
      window.eluvora!.opener = { openUrl: async (url: string) => opened.push(url), openPath: async () => null, revealItemInDir: async () => null };
      await openAt(category, tab);
      await act();
      check();
    });

    it("previews the installed Bibles' verses with the verse-number and red-letter switches", async () => {
      const books = [{ code: "JHN", name: "John", chapters: Array.from({ length: 21 }, (_, index) => index + 1) }];
      app = await mountApp("#/home", {
        get_library: async () => ({ translations: [{ id: 4, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr", books }], position: null }),
        get_chapter: async () => ({
          number: 14,
          content: [{ type: "element", tag: "para", attributes: { style: "p" }, children: [{ type: "element", tag: "verse", attributes: { number: "27", style: "v" }, children: [] }, { type: "text", text: "Verse twenty-seven." }] }],
        }),
      });
      await openAt("Reading");
      const line = (caption: string) => dialog()!.querySelector(`[data-preview-line="${caption}"]`);
      expect(line("Preview · Genesis 1:1 · KJV")?.querySelector("sup")?.textContent).toBe("1");
      expect(line("ዘፍጥረት 1:1 · AMH54")).toBeNull();
      const red = line("John 14:27 · WEB · Red-letter preview")!;
      expect(red.textContent).toContain("27Verse twenty-seven.");
      expect(red.querySelector("[data-red]")).not.toBeNull();
      await app.press(row("Words of Jesus in red")!.querySelector("input"));
      await app.press(row("Verse numbers")!.querySelector("input"));
      expect(red.querySelector("[data-red]")).toBeNull();
      expect(dialog()!.querySelector("[data-reading-preview] sup")).toBeNull();
    });

    it("reads the preview's verses once for the installed Bibles, and again after a failed read", async () => {
      const books = [{ code: "JHN", name: "John", chapters: Array.from({ length: 21 }, (_, index) => index + 1) }];
      const library = [{ id: 4, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr", books }];
      let failing = true;
      const verse = (text: string): Chapter => ({
        number: 14,
        content: [{ type: "element", tag: "para", attributes: { style: "p" }, children: [{ type: "element", tag: "verse", attributes: { number: "27", style: "v" }, children: [] }, { type: "text", text }] }],
      });
      app = await mountApp("#/home", {
        get_library: async () => ({ translations: library, position: null }),
        get_chapter: async () => {
          if (failing) throw new Error("The chapter could not be read.");
          return verse("Peace I leave with you.");
        },
      });
      const reads = () => app.host.calls.filter((call) => call.command === "get_chapter").length;
      const redLine = () => dialog()?.querySelector('[data-preview-line="John 14:27 · WEB · Red-letter preview"]')?.textContent ?? null;
      const reopen = async () => {
        if (dialog()) await app.press(app.button("Done"));
        await openAt("Reading");
      };
      await openAt("Reading");
      expect(redLine()).toBeNull();
      failing = false;
      await reopen();
      expect(redLine()).toContain("Peace I leave with you.");
      const afterRead = reads();
      await reopen();
      expect(redLine()).toContain("Peace I leave with you.");
      expect(reads()).toBe(afterRead);
    });
  });
});
