// The command menu's study results inside the host, the bridge stubbed: the hits come before the
// commands, a chosen hit opens its verse, and "Keep results open" moves the search to the panel.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Translation } from "../native/types";
import { para, verse } from "../reader/testNodes";
import { mountApp, type MountedApp } from "../test/mountApp";

const web: Translation = {
  id: 1, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr",
  books: [{ code: "ROM", name: "Romans", chapters: [5] }],
};
const reply = {
  verses: [{ translationId: 1, bookCode: "ROM", chapter: 5, bookName: "Romans", abbreviation: "WEB", language: "en", direction: "ltr", verse: "2", text: "faith and hope of glory" }],
  hasMore: false, hasTranslations: true,
  notes: [{ id: 7, title: "", text: "hope notes", notebook: "Study" }], moreNotes: false,
  resources: [], moreResources: false,
};

let app: MountedApp;
beforeEach(() => {
  // The menu's list is virtualised: it draws rows only for a list with a size, which jsdom never lays out.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(420);
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(560);
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const field = () => document.querySelector<HTMLInputElement>("input[aria-label='Search study and commands']");
const status = () => document.querySelector("[data-palette-status]")?.textContent;

async function openAndType(text: string) {
  await app.press(app.button("Commands") ?? [...document.querySelectorAll("button")].find((button) => button.textContent?.includes("Commands")));
  expect(field()).not.toBeNull();
  await app.type(field(), text);
  await wait(450);
  await app.settle();
}

describe("the command menu's study results", () => {
  it("lists the hits by section before the commands and opens a chosen verse in the reader", async () => {
    const searches: unknown[] = [];
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [web], position: null }),
      get_chapter: async () => ({ number: 5, content: [para("p", verse("2"), "faith and hope of glory")] }),
      search_study: async (args) => {
        searches.push(args);
        return reply;
      },
    });
    await openAndType("h");
    expect(searches).toEqual([]);
    expect(status()).toBe("Search your Bibles, notes and resources with two or more characters, or choose a command.");
    await app.type(field(), "hope");
    await wait(450);
    await app.settle();
    expect(searches).toEqual([{ query: "hope", options: { scope: "all", translationId: null, bookCode: null } }]);
    expect(status()).toBe("Results loaded: 1 Bible · 1 Notes · 0 Resources");
    expect(document.querySelector("[data-palette-entry]")?.getAttribute("data-palette-entry")).toBe("study");
    const entries = [...document.querySelectorAll("[data-palette-entry=study]")];
    expect(entries.map((entry) => entry.querySelector("span")?.textContent)).toEqual(["Romans 5:2", "Untitled note"]);
    expect([...entries[0].querySelectorAll("mark")].map((mark) => mark.textContent)).toEqual(["hope"]);
    await app.press(entries[0]);
    await wait(50);
    await app.settle();
    expect(field()).toBeNull();
    expect(app.container.querySelector("[data-page]")?.getAttribute("data-page")).toBe("Bible");
    expect(app.container.querySelector("[data-page-screen=Bible] [data-chapter-heading]")?.textContent).toBe("Romans 5");
  });

  it("keeps the highlighted entry under a resting pointer and moves it with a real pointer move", async () => {
    app = await mountApp("#/home", { get_library: async () => ({ translations: [web], position: null }), search_study: async () => reply });
    await openAndType("hope");
    const entries = () => [...document.querySelectorAll("[data-palette-entry]")];
    const highlighted = () => entries().findIndex((entry) => entry.classList.contains("bg-accent"));
    expect(highlighted()).toBe(0);
    const move = async (x: number, y: number) => {
      entries()[1].dispatchEvent(new MouseEvent("pointermove", { bubbles: true, clientX: x, clientY: y }));
      await app.settle();
    };
    // The list drawn under the pointer: the web view's moves report the same place.
    await move(40, 200);
    await move(40, 200);
    expect(highlighted()).toBe(0);
    await move(42, 204);
    await move(44, 208);
    expect(highlighted()).toBe(1);
    expect(document.querySelector("[data-palette-keys]")?.textContent).toBe("↑ ↓ Navigate↵ SelectEsc Close");
  });

  it("Import Bible opens the import dialog over the Bible page", async () => {
    app = await mountApp("#/home", { get_library: async () => ({ translations: [web], position: null }), search_study: async () => reply });
    await openAndType("Import Bible");
    const entry = [...document.querySelectorAll<HTMLElement>("[data-palette-entry]")].find((element) => element.textContent?.includes("Import Bible"));
    await app.press(entry);
    expect(field()).toBeNull();
    expect(window.location.hash).toBe("#/bible");
    const dialog = document.querySelector<HTMLElement>("[role=dialog]");
    expect(dialog?.textContent).toContain("Add a Bible");
    expect(dialog?.querySelector("input[type=file]")).not.toBeNull();
  });

  it("does not open over another dialog", async () => {
    app = await mountApp("#/home", { get_library: async () => ({ translations: [web], position: null }) });
    const other = document.createElement("div");
    other.setAttribute("role", "dialog");
    document.body.append(other);
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true }));
    await app.settle();
    expect(field()).toBeNull();
    other.remove();
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true }));
    await app.settle();
    expect(field()).not.toBeNull();
  });

  it("Keep results open moves the query and the scope to the study search panel and closes the menu", async () => {
    const searches: unknown[] = [];
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [web], position: null }),
      search_study: async (args) => {
        searches.push(args);
        return reply;
      },
    });
    await openAndType("faith");
    await app.press([...document.querySelectorAll("[data-palette-filters] button")].find((button) => button.textContent === "Notes"));
    await wait(450);
    await app.settle();
    await app.press(app.button("Keep results open"));
    await wait(450);
    await app.settle();
    expect(field()).toBeNull();
    const panel = document.getElementById("study-search-panel")!;
    expect(panel.querySelector<HTMLInputElement>("input[aria-label='Search study library']")?.value).toBe("faith");
    const filters = panel.querySelector("button[aria-label='Search filters']")!;
    expect(filters.hasAttribute("data-emphasised")).toBe(true);
    await app.press(filters);
    expect(panel.querySelector("button[aria-pressed=true]")?.textContent).toBe("Notes");
    expect(searches.at(-1)).toEqual({ query: "faith", options: { scope: "notes", translationId: null, bookCode: null } });
    expect([...panel.querySelectorAll("h3")].map((heading) => heading.textContent)).toEqual(["Notes · 1"]);
  });

  const romans = (verse: string) => ({ ...reply.verses[0], verse, text: `hope ${verse}` });
  const firstPage = { ...reply, verses: [romans("1"), romans("2")], hasMore: true, notes: [], moreNotes: false };

  it("loads more verses from the collection's offset, lists each verse once, and passes over the load-more row with the arrows", async () => {
    const searches: Array<{ options: { offset?: number } }> = [];
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [web], position: null }),
      search_study: async (args) => {
        searches.push(args as never);
        return (args as { options: { offset?: number } }).options.offset === undefined ? firstPage : { ...firstPage, verses: [romans("2"), romans("3")], hasMore: false };
      },
    });
    // "home" also matches a command, which follows the study results.
    await openAndType("home");
    const titles = () => [...document.querySelectorAll("[data-palette-entry=study]")].map((entry) => entry.querySelector("span")?.textContent);
    expect(titles()).toEqual(["Romans 5:1", "Romans 5:2"]);
    const selected = () => document.querySelector("[role=option][aria-selected=true] [data-palette-entry]")?.textContent ?? "";
    for (let press = 0; press < 2; press += 1) {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true }));
      await app.settle();
    }
    // From the second verse the next entry is the first command, not the load-more row.
    expect(selected()).toContain("Home");
    await app.press(document.querySelector("[data-palette-more=bible] button"));
    expect(searches.at(-1)).toEqual({ query: "home", options: { scope: "bible", translationId: null, bookCode: null, offset: 2 } });
    expect(titles()).toEqual(["Romans 5:1", "Romans 5:2", "Romans 5:3"]);
    expect(document.querySelector("[data-palette-more]")).toBeNull();
    expect(document.activeElement).toBe(field());
    expect(status()).toBe("Results loaded: 3 Bible · 0 Notes · 0 Resources");
  });

  it("shows a failed load-more beside its button and keeps the loaded verses", async () => {
    app = await mountApp("#/home", {
      get_library: async () => ({ translations: [web], position: null }),
      search_study: async (args) => {
        if ((args as { options: { offset?: number } }).options.offset !== undefined) throw new Error("Keep your search to 200 characters or fewer.");
        return firstPage;
      },
    });
    await openAndType("hope");
    await app.press(document.querySelector("[data-palette-more=bible] button"));
    expect(document.querySelector("[data-palette-more=bible] [role=alert]")?.textContent).toBe("Keep your search to 200 characters or fewer.");
    expect(document.querySelector<HTMLButtonElement>("[data-palette-more=bible] button")?.disabled).toBe(false);
    expect(document.querySelectorAll("[data-palette-entry=study]")).toHaveLength(2);
  });
});
