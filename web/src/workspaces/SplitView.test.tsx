// The split view with its real providers, stores and shell, the bridge stubbed at its one seam:
// comparing translations, linked passages, synchronised scrolling, and stored snapshots read back.
import type { StudyResourceItem } from "../documents/studyResource";
import type { PassageStudy } from "../study/passage/studyData";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Translation } from "../native/types";
import { para, verse } from "../reader/testNodes";
import { mountApp, type MountedApp } from "../test/mountApp";
import { savedNote } from "../test/notes";
import type { CommandHandler, Handlers } from "../test/fakeHost";
import { workspaceControl } from "./workspaceControl";
import { resetWorkspaceStore } from "./workspaceStore";
import type * as ReaderViewModule from "../reader/ReaderView";

// Counts the renders of the pane readers by the translation each opened with; each real reader
// renders inside its counting wrapper.
const paneRenders = vi.hoisted(() => new Map<number, number>());
vi.mock("../reader/ReaderView", async (importOriginal) => {
  const actual = await importOriginal<typeof ReaderViewModule>();
  return {
    ...actual,
    ReaderView: (props: ReaderViewModule.ReaderViewProps) => {
      const id = props.pane ? props.initialPosition?.translationId : undefined;
      if (id !== undefined) paneRenders.set(id, (paneRenders.get(id) ?? 0) + 1);
      return actual.ReaderView(props);
    },
  };
});

const books = [{ code: "JHN", name: "John", chapters: [1, 2, 3, 4, 5] }];
const kjv: Translation = { id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books };
const web: Translation = { ...kjv, id: 2, name: "World English Bible", abbreviation: "WEB" };
const mark: Translation = { ...kjv, id: 3, name: "Mark Only", abbreviation: "MRK", books: [{ code: "MRK", name: "Mark", chapters: [1, 2] }] };

function handlers(translations: Translation[] = [kjv, web], extra: Handlers = {}): Handlers {
  return {
    get_library: async () => ({ translations, position: { translationId: 1, bookCode: "JHN", chapter: 3 } }),
    get_chapter: async (args) => {
      const { translationId, bookCode, chapter } = args.position as { translationId: number; bookCode: string; chapter: number };
      return { number: chapter, content: [para("p", verse("1"), `${translationId} ${bookCode} ${chapter} first.`, verse("2"), "Second.")] };
    },
    ...extra,
  };
}

/** A passage study whose one cross reference is John 5:2. */
const studyOfVerse = async (): Promise<PassageStudy> => ({
  installed: true,
  attribution: "",
  tagged: null,
  entries: [],
  references: [{ start: { bookCode: "JHN", chapter: 5, verse: "2" }, end: { bookCode: "JHN", chapter: 5, verse: "2" } }],
  installedEditions: [],
  treasury: [],
  referencesInstalled: true,
});

let app: MountedApp;
const pane = (n: number) => app.container.querySelector(`[data-pane-index="${n}"]`)!;
const heading = (n: number) => pane(n)?.querySelector("[data-chapter-heading]")?.textContent;
const abbreviations: Record<string, string> = { "1": "KJV", "2": "WEB", "3": "MRK" };
const translation = (n: number) => abbreviations[pane(n)?.querySelector<HTMLSelectElement>("select[aria-label^='Bible translation']")?.value ?? ""];
const place = (n: number) => `${translation(n)} ${heading(n)}`;
const scroller = (n: number) => pane(n).querySelector<HTMLElement>("[data-reader-scroll]")!;

beforeEach(() => {
  localStorage.clear();
  resetWorkspaceStore();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
});

/** The two split-view toggles as Settings stores them, for tests of the panes following each other. */
const linkedAndSynced = () => {
  localStorage.setItem("eluvora-linked-passages", "true");
  localStorage.setItem("eluvora-sync-scrolling", "true");
};

describe("a new profile", () => {
  it("a profile that never set the toggles starts with the panes neither linked nor scrolling together", async () => {
    app = await mountApp("#/bible/split", handlers());
    await app.press(pane(1).querySelector("[data-next-chapter]"));
    expect([place(1), place(2)]).toEqual(["KJV John 4", "WEB John 3"]);
    await app.press(pane(1).querySelector("button[aria-label='Pane and tab actions']"));
    const checks = [...document.querySelectorAll("[role=menuitemcheckbox]")].map((item) => [item.textContent, item.getAttribute("aria-checked")]);
    expect(checks).toEqual([
      ["Link passages", "false"],
      ["Sync scrolling", "false"],
    ]);
    await act(async () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    await app.settle();
    await app.press(app.button("Settings"));
    await app.press(app.button("Reading"));
    await app.press(app.button("Study tools"));
    const toggle = (label: string) => [...document.querySelectorAll("[data-settings] label")].find((row) => row.textContent?.startsWith(label))!.querySelector("input")!;
    expect([toggle("Link Bible passages").checked, toggle("Synchronize scrolling").checked]).toEqual([false, false]);
  });
});

describe("a chapter change in a pane", () => {
  it("keeps the chapter and its tab title until the new chapter is in, then changes them together, and leaves the other pane's reader alone", async () => {
    // John 5 is not a neighbour of John 3: it is fetched when asked for, and answers when let.
    let answer: () => void = () => {};
    const later = new Promise<void>((resolve) => (answer = resolve));
    const chapters = handlers().get_chapter!;
    app = await mountApp("#/bible/split", handlers([kjv, web], { get_chapter: async (args) => {
      const { translationId, chapter } = args.position as { translationId: number; chapter: number };
      if (translationId === 1 && chapter === 5) await later;
      return chapters(args);
    } }));
    const text = (n: number) => pane(n).querySelector("[data-chapter-text]")?.textContent ?? null;
    const title = (n: number) => pane(n).querySelector("[role=tab][aria-selected=true]")?.textContent;
    const shows = (n: number) => [heading(n), text(n), title(n)];
    expect(shows(1)).toEqual(["John 3", "11 JHN 3 first.2Second.", "KJV · John 3"]);
    const otherRenders = paneRenders.get(2);

    await act(async () => {
      const select = pane(1).querySelector<HTMLSelectElement>("select[aria-label=Chapter]")!;
      select.value = "5";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await app.settle();
    expect(shows(1)).toEqual(["John 3", "11 JHN 3 first.2Second.", "KJV · John 3"]);
    await act(async () => answer());
    await app.settle();
    expect(shows(1)).toEqual(["John 5", "11 JHN 5 first.2Second.", "KJV · John 5"]);
    expect(place(2)).toBe("WEB John 3");
    expect(paneRenders.get(2)).toBe(otherRenders);
  });
});

describe("the split view", () => {
  beforeEach(linkedAndSynced);

  it("compares the reader's passage in a second translation, and linked panes follow each other", async () => {
    app = await mountApp("#/bible/split", handlers());
    expect([place(1), place(2)]).toEqual(["KJV John 3", "WEB John 3"]);
    await app.press(pane(1).querySelector("[data-next-chapter]"));
    expect([place(1), place(2)]).toEqual(["KJV John 4", "WEB John 4"]);
    await app.press(pane(2).querySelector("[data-previous-chapter]"));
    expect([place(1), place(2)]).toEqual(["KJV John 3", "WEB John 3"]);
    // The panes never save reading positions of their own.
    expect(app.host.calls.filter((call) => call.command === "save_reading_position")).toEqual([]);
  });

  it("takes passages asked for from outside in its Bible tabs while it shows, and leaves them to the reader page once hidden", async () => {
    app = await mountApp("#/bible/split", handlers());
    const tabs = () => [...app.container.querySelectorAll("[data-pane-index] [role=tab]")].map((tab) => tab.textContent);
    const ask = async (run: () => void) => {
      await act(async () => run());
      await app.settle();
    };
    // A search hit: the focused pane's Bible tab moves, and the linked pane follows.
    await ask(() => workspaceControl()!.focusBible({ translationId: 1, bookCode: "JHN", chapter: 5, verse: "2" }));
    expect([place(1), place(2)]).toEqual(["KJV John 5", "WEB John 5"]);
    // The audio player's chapter: a tab already at it is shown; another chapter opens a tab.
    await ask(() => workspaceControl()!.revealAudioBible({ translationId: 2, bookCode: "JHN", chapter: 5 }));
    expect(tabs()).toEqual(["KJV · John 5", "WEB · John 5"]);
    await ask(() => workspaceControl()!.revealAudioBible({ translationId: 2, bookCode: "JHN", chapter: 1 }));
    expect(tabs()).toEqual(["KJV · John 5", "WEB · John 5", "WEB · John 1"]);
    expect(pane(2).querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("WEB · John 1");
    await app.press(app.container.querySelector("nav a[href='#/home']"));
    expect(workspaceControl()).toBeNull();
  });

  it("a pane whose translation lacks the passage opens its first chapter", async () => {
    app = await mountApp("#/bible/split", handlers([kjv, mark]));
    expect([place(1), place(2)]).toEqual(["KJV John 3", "MRK Mark 1"]);
    await app.press(pane(1).querySelector("[data-next-chapter]"));
    expect([place(1), place(2)]).toEqual(["KJV John 4", "MRK Mark 1"]);
  });

  it("stepping back through a pane's history unlinks the panes", async () => {
    app = await mountApp("#/bible/split", handlers());
    await app.press(pane(1).querySelector("[data-next-chapter]"));
    await app.press(pane(2).querySelector("button[aria-label='Go back']"));
    expect([place(1), place(2)]).toEqual(["KJV John 4", "WEB John 3"]);
    await app.press(pane(1).querySelector("[data-next-chapter]"));
    expect([place(1), place(2)]).toEqual(["KJV John 5", "WEB John 3"]);
  });

  it("scrolls a Bible pane of another chapter to the same fraction of its range", async () => {
    app = await mountApp("#/bible/split", handlers());
    // Unlinked, pane 1 moves on to John 4 while pane 2 stays at John 3: no verse to match.
    await app.press(pane(1).querySelector("button[aria-label='Pane and tab actions']"));
    await app.press([...document.querySelectorAll("[role=menuitemcheckbox]")].find((item) => item.textContent?.includes("Link passages")));
    await app.press(pane(1).querySelector("[data-next-chapter]"));
    expect([place(1), place(2)]).toEqual(["KJV John 4", "WEB John 3"]);
    const sizes = [
      [2000, 500],
      [1000, 400],
    ];
    sizes.forEach(([height, client], index) => {
      Object.defineProperty(scroller(index + 1), "scrollHeight", { configurable: true, value: height });
      Object.defineProperty(scroller(index + 1), "clientHeight", { configurable: true, value: client });
    });
    const follower = scroller(2);
    const writes: number[] = [];
    let top = 0;
    Object.defineProperty(follower, "scrollTop", {
      configurable: true,
      get: () => top,
      set: (value: number) => {
        top = value;
        writes.push(value);
        follower.dispatchEvent(new Event("scroll"));
      },
    });
    await act(async () => {
      scroller(1).scrollTop = 750;
      scroller(1).dispatchEvent(new Event("scroll"));
    });
    await vi.waitFor(() => expect(top).toBe(300));
    await new Promise((resolve) => setTimeout(resolve, 100));
    // The follower's own scroll event leaves the leader where it is, and the follower is set once.
    expect(scroller(1).scrollTop).toBe(750);
    expect(writes).toEqual([300]);
  });

  describe("a verse asked for while the panes scroll together is shown, not the top of its chapter", () => {
    // The page has no layout here: the panes hold 2000 and 3000 px of text in 500 px, and bringing
    // a verse into view puts it 300 px per verse number down, with the scroll event a browser sends.
    // A verse so stands at a different fraction in each pane.
    const verseTop = (element: Element) => 300 * Number(element.getAttribute("data-verse-number"));
    let arrivals: string[];
    beforeEach(() => {
      arrivals = [];
      // Verse numbers stand where bringing them into view puts them; panes of one chapter follow
      // each other by them.
      const rect = Element.prototype.getBoundingClientRect;
      vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
        const scroll = this.closest<HTMLElement>("[data-reader-scroll]");
        if (!scroll || !this.hasAttribute("data-verse-number")) return rect.call(this);
        const top = verseTop(this) - scroll.scrollTop;
        return { top, bottom: top + 16, left: 0, right: 0, width: 0, height: 16, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
      });
      vi.spyOn(Element.prototype, "scrollIntoView").mockImplementation(function (this: Element) {
        const scroll = this.closest<HTMLElement>("[data-reader-scroll]");
        if (!scroll) return;
        arrivals.push(this.getAttribute("data-verse-number") ?? "");
        scroll.scrollTop = verseTop(this);
        requestAnimationFrame(() => scroll.dispatchEvent(new Event("scroll")));
      });
    });
    afterEach(() => vi.restoreAllMocks());
    const sized = () => {
      for (const n of [1, 2]) {
        Object.defineProperty(scroller(n), "scrollHeight", { configurable: true, value: 1000 * (n + 1) });
        Object.defineProperty(scroller(n), "clientHeight", { configurable: true, value: 500 });
      }
    };
    const frames = async () => {
      for (let round = 0; round < 8; round += 1) await act(async () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));
    };
    const ask = async (run: () => void) => {
      await act(async () => run());
      await app.settle();
      await frames();
    };

    it.each([
      ["linked", true],
      ["not linked", false],
    ])("a search hit moves the focused pane's Bible tab to the verse (%s)", async (_name, linked) => {
      app = await mountApp("#/bible/split", handlers());
      sized();
      if (!linked) {
        await app.press(pane(1).querySelector("button[aria-label='Pane and tab actions']"));
        await app.press([...document.querySelectorAll("[role=menuitemcheckbox]")].find((item) => item.textContent?.includes("Link passages")));
      }
      // The tab's kept progress is reset by the move and must not win over the verse either.
      await ask(() => {
        scroller(1).scrollTop = 1200;
        scroller(1).dispatchEvent(new Event("scroll"));
      });
      await ask(() => workspaceControl()!.focusBible({ translationId: 1, bookCode: "JHN", chapter: 4, verse: "2" }));
      expect([place(1), place(2)]).toEqual(["KJV John 4", linked ? "WEB John 4" : "WEB John 3"]);
      // Each pane shows its verse: the panes putting themselves at it do not drive each other.
      // Unlinked, the other pane stays where the scrolling before left it: past its verse 2, two
      // thirds of the way to its end, as pane 1 was.
      expect(scroller(1).scrollTop).toBe(600);
      expect(scroller(2).scrollTop).toBeCloseTo(linked ? 600 : 600 + (2 / 3) * 1900, 6);
      expect([...new Set(arrivals)]).toEqual(["2"]);
    });

    it("going back to a verse visit gives back the place it was left at", async () => {
      app = await mountApp("#/bible/split", handlers());
      sized();
      await ask(() => workspaceControl()!.focusBible({ translationId: 1, bookCode: "JHN", chapter: 4, verse: "2" }));
      expect(scroller(1).scrollTop).toBe(600);
      await ask(() => {
        scroller(1).scrollTop = 1200;
        scroller(1).dispatchEvent(new Event("scroll"));
      });
      await app.press(pane(1).querySelector("[data-next-chapter]"));
      expect([place(1), scroller(1).scrollTop]).toEqual(["KJV John 5", 0]);
      await app.press(pane(1).querySelector("button[aria-label='Go back']"));
      await frames();
      expect([place(1), scroller(1).scrollTop]).toEqual(["KJV John 4", 1200]);
    });
  });

  it("a tab's own menu acts on that tab: it moves into the other pane, which then holds both", async () => {
    app = await mountApp("#/bible/split", handlers());
    const tab = pane(2).querySelector("[role=tab]")!;
    await act(async () => {
      tab.parentElement!.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 40, clientY: 20 }));
    });
    await app.settle();
    const menu = document.querySelector("[role=menu][aria-label='Tab actions']")!;
    const item = (text: string) => [...menu.querySelectorAll("[role=menuitem]")].find((entry) => entry.textContent === text);
    // Alone in its pane, the tab cannot split off from it.
    expect(item("Move tab to right split")?.hasAttribute("data-disabled")).toBe(true);
    await app.press(item("Move tab to pane 1"));
    expect(app.container.querySelectorAll("[data-pane-index]")).toHaveLength(1);
    expect([...pane(1).querySelectorAll("[role=tab]")].map((entry) => entry.textContent)).toEqual(["KJV · John 3", "WEB · John 3"]);
  });

  it("the Settings toggles reach the workspace showing, and a first workspace keeps them", async () => {
    app = await mountApp("#/bible/split", handlers());
    await app.press(app.button("Settings"));
    await app.press(app.button("Reading"));
    await app.press(app.button("Study tools"));
    const toggle = (label: string) => [...document.querySelectorAll("[data-settings] label")].find((row) => row.textContent?.startsWith(label))!.querySelector("input")!;
    expect([toggle("Link Bible passages").checked, toggle("Synchronize scrolling").checked]).toEqual([true, true]);
    await app.press(toggle("Link Bible passages"));
    expect(toggle("Link Bible passages").checked).toBe(false);
    expect([localStorage.getItem("eluvora-linked-passages"), localStorage.getItem("eluvora-sync-scrolling")]).toEqual(["false", "true"]);
    await act(async () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    await app.settle();
    await app.press(pane(1).querySelector("[data-next-chapter]"));
    expect([place(1), place(2)]).toEqual(["KJV John 4", "WEB John 3"]);
    // Turning linking back on aligns the other pane at once.
    await app.press(app.button("Settings"));
    await app.press(app.button("Reading"));
    await app.press(app.button("Study tools"));
    await app.press(toggle("Link Bible passages"));
    await act(async () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    await app.settle();
    expect([place(1), place(2)]).toEqual(["KJV John 4", "WEB John 4"]);
    await app.press(app.button("Settings"));
    await app.press(app.button("Reading"));
    await app.press(app.button("Study tools"));
    await app.press(toggle("Link Bible passages"));
    await act(async () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    await app.settle();

    await app.unmount();
    localStorage.removeItem("eluvora-last-workspace");
    resetWorkspaceStore();
    app = await mountApp("#/bible/split", handlers());
    await app.press(pane(1).querySelector("[data-next-chapter]"));
    expect([place(1), place(2)]).toEqual(["KJV John 4", "WEB John 3"]);
  });

  it.each([
    ["unreadable JSON", "{not json", "Your last workspace could not be read. A new workspace was opened."],
    ["a snapshot whose Bible was removed", JSON.stringify({ version: 1, open: true, pane: "Bible", primary: { translationId: 9, bookCode: "JHN", chapter: 3 } }), "A saved Bible passage is unavailable. This workspace uses an available passage instead."],
  ])("a remembered %s gives a working workspace and a notice", async (_name, stored, notice) => {
    localStorage.setItem("eluvora-last-workspace", stored);
    app = await mountApp("#/bible/split", handlers());
    expect(app.container.querySelector("[data-tab-workspace] [role=status]")?.textContent).toContain(notice);
    expect(place(1)).toBe("KJV John 3");
  });

  it("adds a Bible from the picker, and a Bible already open in that pane is focused without a notice", async () => {
    app = await mountApp("#/bible/split", handlers());
    const tabs = () => [...app.container.querySelectorAll("[data-pane-index] [role=tab]")].map((tab) => tab.textContent);
    const pick = async (abbreviation: string) => {
      await app.press(pane(1).querySelector("button[aria-label='Add to workspace']"));
      await app.press(document.querySelector(`[data-pick-translation="${abbreviation}"]`));
    };
    await pick("KJV");
    expect(tabs()).toEqual(["KJV · John 3", "WEB · John 3"]);
    expect(app.container.querySelector("[data-tab-workspace] [role=status]")).toBeNull();
    await pick("WEB");
    expect(tabs()).toEqual(["KJV · John 3", "WEB · John 3", "WEB · John 3"]);
    expect(pane(1).querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("WEB · John 3");
  });

  it("the picker opens with the focus in its search, and Escape closes it with the focus back on its button", async () => {
    app = await mountApp("#/bible/split", handlers());
    const add = pane(1).querySelector<HTMLButtonElement>("button[aria-label='Add to workspace']")!;
    await app.press(add);
    expect(document.activeElement).toBe(document.querySelector("[role=dialog] input"));
    await act(async () => void document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));
    await app.settle();
    expect(document.querySelector("[role=dialog]")).toBeNull();
    expect(document.activeElement).toBe(add);
  });

  it("the Bibles list opens a translation's books, and a search for a book lists only its books", async () => {
    const library = [kjv, { ...web, books: [...books, { code: "ROM", name: "Romans", chapters: [0, 1, 2] }] }, mark];
    app = await mountApp("#/bible/split", handlers(library));
    const rows = () => [...document.querySelectorAll<HTMLElement>("[role=dialog] li button:not([aria-label])")].flatMap((button) => button.firstElementChild?.textContent ?? []);
    await app.press(pane(1).querySelector("button[aria-label='Add to workspace']"));
    expect(rows()).toEqual(["King James Version", "World English Bible", "Mark Only"]);
    await app.press(document.querySelector("[role=dialog] button[aria-label='Books · World English Bible']"));
    expect(rows()).toEqual(["King James Version", "World English Bible", "WEB · John", "WEB · Romans", "Mark Only"]);
    await app.type(document.querySelector("[role=dialog] input"), "rom");
    expect(rows()).toEqual(["World English Bible", "WEB · Romans"]);
    await app.type(document.querySelector("[role=dialog] input"), "john");
    expect(rows()).toEqual(["King James Version", "KJV · John", "World English Bible", "WEB · John"]);
    // A book opens at its first chapter above 0.
    await app.type(document.querySelector("[role=dialog] input"), "rom");
    await app.press([...document.querySelectorAll<HTMLElement>("[role=dialog] li button")].find((button) => button.firstElementChild?.textContent === "WEB · Romans"));
    expect(pane(1).querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("WEB · Romans 1");
  });

  it("closes the focused pane's tab and reopens it with the window keys", async () => {
    app = await mountApp("#/bible/split", handlers());
    const tabs = () => [...app.container.querySelectorAll("[data-pane-index] [role=tab]")].map((tab) => tab.textContent);
    expect(tabs()).toEqual(["KJV · John 3", "WEB · John 3"]);
    await act(async () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "w", ctrlKey: true })));
    await app.settle();
    // Closing the focused pane's only tab removes that pane.
    expect(tabs()).toEqual(["WEB · John 3"]);
    expect(app.container.querySelectorAll("[data-pane-index]")).toHaveLength(1);
    await act(async () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "T", ctrlKey: true, shiftKey: true })));
    await app.settle();
    expect(tabs()).toEqual(["WEB · John 3", "KJV · John 3"]);
    expect(pane(1).querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("KJV · John 3");
  });
});

describe("study, resource and notes tabs", () => {
  const guide: StudyResourceItem = { id: 5, name: "Gospel guide.md", createdAt: 0, format: "text" };
  const resourceHandlers = {
    get_study_resources: async () => [guide],
    get_study_resource: async () => ({ ...guide, text: "Born again means born from above." }),
    get_passage_study: studyOfVerse,
  };
  const tabs = () => [...app.container.querySelectorAll("[data-pane-index] [aria-label='Open study items'] [role=tab]")].map((tab) => tab.textContent);
  const pickerList = async (list: string) => {
    await app.press(pane(1).querySelector("button[aria-label='Add to workspace']"));
    await app.press([...document.querySelectorAll<HTMLElement>("[role=dialog] [role=tab]")].find((tab) => tab.textContent === list));
  };
  const row = (title: string) => [...document.querySelectorAll<HTMLElement>("[role=dialog] li button")].find((button) => button.firstElementChild?.textContent === title);
  const paneOfPanel = (element: Element) => element.closest("[data-pane-index]");
  const panel = (label: string) => {
    const tab = [...app.container.querySelectorAll("[aria-label='Open study items'] [role=tab]")].find((candidate) => candidate.textContent === label)!;
    return document.getElementById(tab.getAttribute("aria-controls")!)!;
  };

  it("opens a resource and a study tool at the pane's passage, each in its own panel", async () => {
    app = await mountApp("#/bible/split", handlers([kjv, web], resourceHandlers));
    await pickerList("Resources");
    expect(document.querySelector("[role=dialog] input")?.getAttribute("placeholder")).toBe("Search resources");
    expect(document.querySelector("[role=dialog]")?.textContent).toContain("TEXT");
    await app.press(row("Gospel guide.md"));
    expect(tabs()).toEqual(["KJV · John 3", "Gospel guide.md", "WEB · John 3"]);
    expect(panel("Gospel guide.md").textContent).toContain("Born again means born from above.");

    await pickerList("Study tools");
    await app.press(row("Cross-references"));
    expect(tabs()).toEqual(["KJV · John 3", "Gospel guide.md", "Cross-references · John 3", "WEB · John 3"]);
    expect(panel("Cross-references · John 3").querySelector("[aria-label='Passage study'] [role=tab][aria-selected=true]")?.textContent).toBe("Cross-references");

    // A tab that is open again is focused, not copied; the remembered snapshot keeps the new tabs.
    await pickerList("Resources");
    await app.press(row("Gospel guide.md"));
    expect(tabs()).toHaveLength(4);
    await act(async () => window.dispatchEvent(new Event("pagehide")));
    const stored = JSON.parse(localStorage.getItem("eluvora-last-workspace")!);
    const items = stored.tabs.root.first.tabs.map((tab: { item: unknown }) => tab.item);
    expect(items).toEqual([
      { kind: "bible", position: { translationId: 1, bookCode: "JHN", chapter: 3 } },
      { kind: "resource", resourceId: 5, section: 0 },
      { kind: "study", position: { translationId: 1, bookCode: "JHN", chapter: 3 }, tool: "references" },
    ]);
  });

  it("a cross reference and a compared version read from a study tab open as citations in the other pane", async () => {
    app = await mountApp("#/bible/split", handlers([kjv, web], { get_passage_study: studyOfVerse }));
    await pickerList("Study tools");
    await app.press(row("Cross-references"));
    // The tab's panel stays the same element while its tool and label change.
    const studyElement = panel("Cross-references · John 3");
    const studyPanel = () => studyElement;
    const buttonIn = (root: ParentNode | null, text: string) => [...(root?.querySelectorAll<HTMLElement>("button") ?? [])].find((button) => button.textContent === text);
    await vi.waitFor(() => expect(buttonIn(studyPanel(), "John 5:2 · KJV")).toBeDefined());
    // No KJV tab outside the study's pane: a new one opens in the other pane.
    await app.press(buttonIn(studyPanel(), "John 5:2 · KJV"));
    await vi.waitFor(() => expect(tabs()).toEqual(["KJV · John 3", "Cross-references · John 3", "WEB · John 3", "KJV · John 5"]));
    expect(pane(2).querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("KJV · John 5");

    // A compared version moves the other pane's Bible tab of that translation, not a new one.
    await app.press(buttonIn(studyPanel(), "Compare versions"));
    await vi.waitFor(() => expect(buttonIn(studyPanel().querySelector("[data-compare-translation='WEB']"), "Read passage")).toBeDefined());
    await app.press(buttonIn(studyPanel().querySelector("[data-compare-translation='WEB']"), "Read passage"));
    await vi.waitFor(() => expect(pane(2).querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("WEB · John 3"));
    expect(tabs()).toHaveLength(4);
  });

  it("a verse's study tool opens as a study tab beside its reader", async () => {
    app = await mountApp("#/bible/split", handlers());
    for (const body of app.container.querySelectorAll("[data-pane-body]"))
      Object.defineProperty(body, "getBoundingClientRect", { configurable: true, value: () => ({ left: 0, top: 0, width: 1000, height: 800, right: 1000, bottom: 800, x: 0, y: 0 }) });
    await app.press(pane(2).querySelector("button[aria-label='Select John 3:2']"));
    await app.press([...document.querySelectorAll("button")].find((button) => button.textContent === "Strong’s"));
    expect(app.container.querySelectorAll("[data-pane-index]")).toHaveLength(3);
    expect(tabs()).toEqual(["KJV · John 3", "WEB · John 3", "Strong’s · John 3"]);
    expect(pane(3).querySelector("[aria-label='Passage study'] [role=tab][aria-selected=true]")?.textContent).toBe("Strong’s");

    // The switcher opens the tool at its verse alone in a tab beside: a heading, no switcher.
    await app.press(pane(3).querySelector("button[aria-label='Open study tool in its own tab']"));
    expect(tabs()).toEqual(["KJV · John 3", "Strong’s · John 3", "WEB · John 3", "Strong’s · John 3"]);
    const standalone = document.getElementById(pane(1).querySelector("[role=tab][aria-selected=true]")!.getAttribute("aria-controls")!)!;
    expect(standalone.querySelector("[aria-label='Passage study'] h2")?.textContent).toBe("Strong’s");
    expect(standalone.querySelector("[role=tablist], button[aria-label='Open study tool in its own tab']")).toBeNull();
    await act(async () => window.dispatchEvent(new Event("pagehide")));
    const stored = JSON.parse(localStorage.getItem("eluvora-last-workspace")!);
    expect(stored.tabs.root.first.tabs[1].item).toEqual({ kind: "study", position: { translationId: 2, bookCode: "JHN", chapter: 3, verse: "2" }, tool: "strongs", standalone: true });
  });

  // The library's study data decides: a package without cross references (this build's) gets
  // no "Cross-references" in the Bible page's selection bar, the study tab's tools or the
  // picker's study tools; one holding references gets it in each.
  it.each([
    ["holds no cross references", false],
    ["holds cross references", true],
  ])("when the installed study data %s, Cross-references is offered accordingly", async (_case, holds) => {
    localStorage.setItem("eluvora-reading-preferences", JSON.stringify({ mode: "study" }));
    const study = async () => ({ ...(await studyOfVerse()), referencesInstalled: holds });
    app = await mountApp("#/bible", handlers([kjv, web], { ...resourceHandlers, get_passage_study: study }));
    const bible = app.container.querySelector("[data-page-screen=Bible]")!;
    const names = (root: ParentNode | null | undefined, css: string) => [...(root?.querySelectorAll(css) ?? [])].map((node) => node.textContent);
    await app.press(bible.querySelector("button[aria-label='Select John 3:1']"));
    const bar = names(bible.querySelector("[data-selection-bar]"), "button");
    expect(bar).toEqual(expect.arrayContaining(["Strong’s", "Commentaries", "Compare versions"]));
    expect(bar.includes("Cross-references")).toBe(holds);
    await app.press([...bible.querySelectorAll<HTMLElement>("[data-selection-bar] button")].find((button) => button.textContent === "Strong’s"));
    const studyTab = panel("Strong’s · John 3");
    await vi.waitFor(() => expect(names(studyTab, "[aria-label='Passage study'] > div [role=tab]")).toEqual(holds ? ["Strong’s", "Cross-references", "Commentaries", "Compare versions"] : ["Strong’s", "Commentaries", "Compare versions"]));
    await pickerList("Study tools");
    expect(names(document, "[role=dialog] li button > :first-child")).toEqual(holds ? ["Commentaries", "Cross-references", "Strong’s", "Compare versions"] : ["Commentaries", "Strong’s", "Compare versions"]);
  });

  it("a verse's study tool chosen on the Bible page opens in a study tab beside the reader in the split view", async () => {
    localStorage.setItem("eluvora-reading-preferences", JSON.stringify({ mode: "study" }));
    app = await mountApp("#/bible", handlers([kjv, web], { get_passage_study: studyOfVerse, get_passage_commentaries: async () => ({ sources: [], entries: [] }), get_commentary_sources: async () => [], get_downloaded_commentary_books: async () => ({}) }));
    const bible = app.container.querySelector("[data-page-screen=Bible]")!;
    const buttonIn = (root: ParentNode | null, text: string) => [...(root?.querySelectorAll<HTMLElement>("button") ?? [])].find((button) => button.textContent === text);
    for (const [verse, tool, label] of [
      ["1", "Cross-references", "Cross-references · John 3"],
      ["2", "Commentaries", "Commentaries · John 3"],
    ]) {
      await app.press(app.container.querySelector("nav a[href='#/bible']"));
      await app.press(bible.querySelector(`button[aria-label='Select John 3:${verse}']`));
      await app.press(buttonIn(bible.querySelector("[data-selection-bar]")!, tool));
      expect(app.container.querySelector("[data-page]")?.getAttribute("data-page")).toBe("Split view");
      // The reader's Bible tab is at the verse's chapter, the tool beside it at the verse.
      expect(pane(1).querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("KJV · John 3");
      const study = panel(label);
      await vi.waitFor(() => expect(study.querySelector("[aria-label='Passage study'] [role=tab][aria-selected=true]")?.textContent).toBe(tool));
      expect(study.querySelector<HTMLSelectElement>("select")?.value).toBe(verse);
      expect(paneOfPanel(study)).not.toBe(pane(1));
    }
    expect(tabs()).toEqual(["KJV · John 3", "WEB · John 3", "Cross-references · John 3", "Commentaries · John 3"]);
  });

  it.each([
    ["Notes", "study", "No matches."],
    ["Study tools", "strong", "Strong’s"],
    ["Resources", "gospel guide", "Gospel guide.md"],
  ])("the %s list matches every word of the query", async (list, query, first) => {
    app = await mountApp("#/bible/split", handlers([kjv, web], resourceHandlers));
    await pickerList(list);
    await app.type(document.querySelector("[role=dialog] input"), query);
    const rows = [...document.querySelectorAll("[role=dialog] li button:first-of-type")].map((button) => button.firstElementChild?.textContent);
    expect(rows[0] ?? document.querySelector("[role=dialog]")?.textContent).toContain(first);
  });
});

/** A stand-in for the browser's drag data, which the test DOM lacks. */
function transfer() {
  const data = new Map<string, string>();
  return {
    get types() {
      return [...data.keys()];
    },
    getData: (type: string) => data.get(type) ?? "",
    setData: (type: string, value: string) => void data.set(type, value),
    effectAllowed: "",
    dropEffect: "",
  };
}

describe("drag and drop in the tab workspace", () => {
  const tabs = (n: number) => [...pane(n).querySelectorAll("[role=tab]")].map((tab) => tab.textContent);
  const panes = () => app.container.querySelectorAll("[data-pane-index]").length;
  // Every pane body measures 1000 × 800 at the origin.
  const sizeBodies = () => {
    for (const body of app.container.querySelectorAll("[data-pane-body]"))
      Object.defineProperty(body, "getBoundingClientRect", { configurable: true, value: () => ({ left: 0, top: 0, width: 1000, height: 800, right: 1000, bottom: 800, x: 0, y: 0 }) });
  };
  const fire = async (target: Element, type: string, data: ReturnType<typeof transfer>, x = 500, y = 400) => {
    sizeBodies();
    const event = new Event(type, { bubbles: true, cancelable: true });
    Object.assign(event, { dataTransfer: data, clientX: x, clientY: y });
    await act(async () => target.dispatchEvent(event));
    await app.settle();
  };
  const dragTab = async (label: string) => {
    const data = transfer();
    const tab = [...app.container.querySelectorAll("[role=tab]")].find((candidate) => candidate.textContent === label)!;
    await fire(tab.parentElement!, "dragstart", data);
    return data;
  };
  const body = (n: number) => pane(n).querySelector("[data-pane-body]")!;
  const notice = () => app.container.querySelector("[data-tab-workspace] [role=status]")?.textContent ?? "";

  it("moves a tab onto another pane's strip, before the tab under the pointer", async () => {
    app = await mountApp("#/bible/split", handlers());
    const data = await dragTab("WEB · John 3");
    expect(JSON.parse(data.getData("application/x-eluvora-workspace"))).toHaveProperty("tabId");
    expect(data.getData("text/plain")).toBe("WEB · John 3");
    await fire(pane(1).querySelector("[role=tab]")!, "drop", data);
    // The emptied pane disappears.
    expect(panes()).toBe(1);
    expect(tabs(1)).toEqual(["WEB · John 3", "KJV · John 3"]);
    expect(pane(1).querySelector("[role=tab][aria-selected=true]")?.textContent).toBe("WEB · John 3");
  });

  it.each([
    ["right", 990, 400, "Split right", ["KJV · John 3"], ["WEB · John 3"]],
    ["bottom", 500, 790, "Split below", ["KJV · John 3"], ["WEB · John 3"]],
    ["left", 5, 400, "Split left", ["WEB · John 3"], ["KJV · John 3"]],
    ["middle", 500, 400, "Open as a tab", ["KJV · John 3", "WEB · John 3"], null],
  ])("a tab dropped at the %s of a pane's body previews and lands there", async (_edge, x, y, previewText, first, second) => {
    app = await mountApp("#/bible/split", handlers());
    const data = await dragTab("WEB · John 3");
    await fire(body(1), "dragover", data, x, y);
    expect(body(1).textContent).toContain(previewText);
    await fire(body(1), "drop", data, x, y);
    expect(tabs(1)).toEqual(first);
    if (second) expect(tabs(2)).toEqual(second);
    expect(panes()).toBe(second ? 2 : 1);
    expect(body(1).textContent).not.toContain(previewText);
  });

  it("a picker row dropped at an edge opens beside; with three panes the edge is blocked and said so", async () => {
    app = await mountApp("#/bible/split", handlers());
    await app.press(pane(1).querySelector("button[aria-label='Add to workspace']"));
    const grip = document.querySelector("[role=dialog] [aria-label='Drag into workspace · King James Version']")!;
    const data = transfer();
    await fire(grip, "dragstart", data);
    expect(data.effectAllowed).toBe("copy");
    await fire(body(1), "drop", data, 500, 790);
    expect(panes()).toBe(3);
    expect(tabs(2)).toEqual(["KJV · John 3"]);

    await fire(body(1), "dragover", data, 990, 400);
    expect(body(1).textContent).toContain("No room for another pane");
    await fire(body(1), "drop", data, 990, 400);
    expect(panes()).toBe(3);
    expect(notice()).toContain("Merge panes or move this tab into an existing pane to make room for another split.");
  });

  it("drag data that cannot be read opens nothing and says so", async () => {
    app = await mountApp("#/bible/split", handlers());
    const data = transfer();
    data.setData("application/x-eluvora-workspace", JSON.stringify({ item: { kind: "bible", position: { translationId: 1, bookCode: "John", chapter: 3 } }, title: "x" }));
    await fire(body(1), "drop", data);
    expect(tabs(1)).toEqual(["KJV · John 3"]);
    expect(notice()).toContain("That item could not be opened in this workspace.");
  });
});

describe("a PDF citation followed from another page", () => {
  const letters: StudyResourceItem = { id: 6, name: "Letters.epub", createdAt: 0, format: "epub" };
  const sections = [
    { title: "Opening", text: "Opening\n\nGrace to you." },
    { title: "Middle", text: "Middle\n\nWalk in love." },
  ];
  const citationHandlers: Handlers = {
    get_study_resources: async () => [letters],
    get_study_resource: async () => ({ ...letters, text: sections.map((entry) => entry.text).join("\n\n"), document: { format: "epub", data: null, sections } }),
    find_cited_pdf: async () => 6,
  };
  it.each([
    // layout, where the resource shows
    ["wide", () => [...app.container.querySelectorAll("[aria-label='Open study items'] [role=tab][aria-selected=true]")].map((tab) => tab.textContent).find((title) => title === "Letters.epub")],
    ["mobile", () => app.container.querySelector<HTMLSelectElement>("select[aria-label='Second pane']")?.value],
  ] as const)("on the %s layout opens in the split view, not the resources dialog", async (layout, shownIn) => {
    if (layout === "mobile") vi.stubGlobal("matchMedia", (query: string) => ({ matches: query === "(max-width: 767px)", media: query, addEventListener() {}, removeEventListener() {} }));
    app = await mountApp("#/notes", handlers([kjv, web], citationHandlers));
    const citation = document.createElement("button");
    citation.setAttribute("data-pdf-citation", JSON.stringify({ title: "Letters", firstPage: 2, lastPage: 2, top: 0, sha256: "ab".repeat(32) }));
    document.body.append(citation);
    try {
      await app.press(citation);
      await vi.waitFor(() => expect(app.container.querySelector("[data-page]")?.getAttribute("data-page")).toBe("Split view"));
      await vi.waitFor(() => expect(shownIn()).toBe(layout === "wide" ? "Letters.epub" : "Resources"));
      const shown = () => [...app.container.querySelectorAll("[data-page-screen='Split view'] [data-resource-scroll]")].filter((element) => !element.closest("[hidden]")).map((element) => element.textContent);
      await vi.waitFor(() => expect(shown()).toContain("MiddleWalk in love."));
      expect([...document.querySelectorAll("[role=dialog] h2")].map((title) => title.textContent)).not.toContain("Study resources");
    } finally {
      citation.remove();
    }
  });
});

describe("the two-pane split of the mobile layout", () => {
  beforeEach(linkedAndSynced);
  beforeEach(() => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: query === "(max-width: 767px)", media: query, addEventListener() {}, removeEventListener() {} }));
  });
  const primary = () => app.container.querySelector("[data-split-primary]")!;
  const secondary = () => app.container.querySelector("[data-split-secondary]")!;
  const headingIn = (element: Element) => element.querySelector("[data-chapter-heading]")?.textContent;

  it("links the second Bible to the first, and says when its translation lacks the passage", async () => {
    app = await mountApp("#/bible/split", handlers([kjv, web, mark]));
    expect([headingIn(primary()), headingIn(secondary())]).toEqual(["John 3", "John 3"]);
    await app.press(primary().querySelector("[data-next-chapter]"));
    expect([headingIn(primary()), headingIn(secondary())]).toEqual(["John 4", "John 4"]);

    // The second pane on a Bible without John: linking cannot follow and says so.
    const select = secondary().querySelector<HTMLSelectElement>("select[aria-label^='Bible translation']")!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!.call(select, "3");
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await app.settle();
    expect(headingIn(secondary())).toBe("Mark 1");
    expect(app.container.textContent).toContain("This passage is not available in KJV.");

    // Back on a Bible with John: unlinked, the panes part; linking again aligns the second pane at once.
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!.call(select, "2");
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await app.settle();
    await app.press(app.button("Passages linked"));
    await app.press(primary().querySelector("[data-next-chapter]"));
    const [moved, stayed] = [headingIn(primary()), headingIn(secondary())];
    expect(moved).not.toBe(stayed);
    await app.press(app.button("Link passages"));
    expect([headingIn(primary()), headingIn(secondary())]).toEqual([moved, moved]);

    const separator = app.container.querySelector("[role=separator]")!;
    expect(separator.getAttribute("aria-valuetext")).toBe("52 percent Bible pane");
    await act(async () => separator.dispatchEvent(new KeyboardEvent("keydown", { key: "End", bubbles: true })));
    expect(separator.getAttribute("aria-valuenow")).toBe("70");
  });

  // Each way a passage reaches the secondary pane, from the view it starts in; every one of them
  // first parts the panes and stores both toggles off.
  const citing = savedNote(4, {
    title: "Bethesda notes",
    // A heading keeps the note on the advanced surface, whose citations are buttons.
    content: {
      type: "doc",
      content: [
        { type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: "Bethesda" }] },
        { type: "paragraph", content: [{ type: "passageCitation", attrs: { abbreviation: "WEB", language: "en", bookCode: "JHN", bookName: "John", chapter: 5, verses: ["2"] } }] },
      ],
    },
    plainText: "Bethesda",
  });
  const chooseSecondView = async (view: string) => {
    const select = app.container.querySelector<HTMLSelectElement>("select[aria-label='Second pane']")!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!.call(select, view);
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await app.settle();
  };
  const buttonIn = (root: ParentNode | null | undefined, text: string) => [...(root?.querySelectorAll<HTMLElement>("button") ?? [])].find((button) => button.textContent === text);
  const secondaryPlace = () => {
    const view = secondary().querySelector("[data-secondary-view='Bible']");
    if (!view || view.hasAttribute("hidden")) return null;
    return `${abbreviations[view.querySelector<HTMLSelectElement>("select[aria-label^='Bible translation']")?.value ?? ""]} ${headingIn(view)}`;
  };
  const stored = () => [localStorage.getItem("eluvora-linked-passages"), localStorage.getItem("eluvora-sync-scrolling")];

  it.each<[string, string, (() => Promise<void>), string]>([
    [
      "a version compared in the word study",
      "Word study",
      async () => {
        await app.press(buttonIn(secondary(), "Compare versions"));
        await vi.waitFor(() => expect(buttonIn(secondary().querySelector("[data-compare-translation='WEB']"), "Read passage")).toBeDefined());
        await app.press(buttonIn(secondary().querySelector("[data-compare-translation='WEB']"), "Read passage"));
      },
      "WEB John 3",
    ],
    [
      "a cross reference of the word study",
      "Word study",
      async () => {
        await app.press(buttonIn(secondary(), "Cross-references"));
        await vi.waitFor(() => expect(buttonIn(secondary(), "John 5:2 · KJV")).toBeDefined());
        await app.press(buttonIn(secondary(), "John 5:2 · KJV"));
      },
      "KJV John 5",
    ],
    [
      "a citation in a note opened from the notes view",
      "Notes",
      async () => {
        const row = [...secondary().querySelectorAll("[data-testid=notes-list] li button")].find((button) => button.querySelector("span")?.textContent === "Bethesda notes");
        await app.press(row);
        const citation = () => buttonIn(document.querySelector("[data-note-sheet]"), "John 5:2 (WEB)");
        await vi.waitFor(() => expect(citation()).toBeDefined(), { timeout: 8000 });
        await app.press(citation());
      },
      "WEB John 5",
    ],
    [
      "the audio player's chapter",
      "Notes",
      async () => {
        await act(async () => workspaceControl()!.revealAudioBible({ translationId: 1, bookCode: "JHN", chapter: 4 }));
        await app.settle();
      },
      "KJV John 4",
    ],
    [
      "a step back through the second reader's history",
      "Bible",
      async () => {
        await app.press(primary().querySelector("[data-next-chapter]"));
        expect(secondaryPlace()).toBe("KJV John 4");
        await app.press(secondary().querySelector("button[aria-label='Go back']"));
        // The pane stepped back alone: the primary reader did not follow it.
        expect(headingIn(primary())).toBe("John 4");
      },
      "KJV John 3",
    ],
  ])("%s shows its passage in the secondary pane and turns linking off", async (_name, view, open, expected) => {
    app = await mountApp("#/bible/split", handlers([kjv, web], { get_notes: async () => [citing], get_passage_study: studyOfVerse }));
    expect(stored()).toEqual(["true", "true"]);
    await chooseSecondView(view);
    await open();
    await vi.waitFor(() => expect(secondaryPlace()).toBe(expected));
    expect(stored()).toEqual(["false", "false"]);
    expect(app.container.querySelector<HTMLSelectElement>("select[aria-label='Second pane']")!.value).toBe("Bible");
    expect(app.button("Link passages")?.getAttribute("aria-pressed")).toBe("false");
    expect(app.button("Sync scrolling")?.getAttribute("aria-pressed")).toBe("false");
    // Unlinked, the primary reader moves on alone.
    const before = secondaryPlace();
    await app.press(primary().querySelector("[data-next-chapter]"));
    expect(secondaryPlace()).toBe(before);
  });

  it("a cross reference that resolves after a newer one was followed is dropped", async () => {
    let release = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const base = handlers([kjv, web]);
    const twoReferences = async () => ({
      ...(await studyOfVerse()),
      references: [
        { start: { bookCode: "JHN", chapter: 5, verse: "2" }, end: { bookCode: "JHN", chapter: 5, verse: "2" } },
        { start: { bookCode: "JHN", chapter: 4, verse: "1" }, end: { bookCode: "JHN", chapter: 4, verse: "1" } },
      ],
    });
    // John 5 is slow to read: following it is still resolving when John 4 is followed.
    const slowFive: CommandHandler<"get_chapter"> = async (args) => {
      if ((args.position as { chapter: number }).chapter === 5) await gate;
      return base.get_chapter!(args);
    };
    app = await mountApp("#/bible/split", { ...base, get_chapter: slowFive, get_passage_study: twoReferences });
    await chooseSecondView("Word study");
    await app.press(buttonIn(secondary(), "Cross-references"));
    await vi.waitFor(() => expect(buttonIn(secondary(), "John 4:1 · KJV")).toBeDefined());
    await app.press(buttonIn(secondary(), "John 5:2"));
    await app.press(buttonIn(secondary(), "John 4:1 · KJV"));
    await vi.waitFor(() => expect(secondaryPlace()).toBe("KJV John 4"));
    await act(async () => release());
    await app.settle();
    expect(secondaryPlace()).toBe("KJV John 4");
  });

  // The resources view: a Markdown guide and an EPUB of three chapters.
  const guide: StudyResourceItem = { id: 5, name: "Gospel guide.md", createdAt: 0, format: "text" };
  const chapters = [
    { title: "Opening", text: "Opening\n\nGrace to you." },
    { title: "Middle", text: "Middle\n\nWalk in love." },
    { title: "Closing", text: "Closing\n\nFarewell." },
  ];
  const letters: StudyResourceItem = { id: 6, name: "Letters.epub", createdAt: 0, format: "epub" };
  const resourceHandlers: Handlers = {
    get_study_resources: async () => [guide, letters],
    get_study_resource: async (args) =>
      args.id === 6
        ? { ...letters, text: chapters.map((entry) => entry.text).join("\n\n"), document: { format: "epub", data: null, sections: chapters } }
        : { ...guide, text: "Born again means born from above." },
  };
  const resourcesView = () => secondary().querySelector("[data-secondary-view='Resources']");
  const shownResource = () => resourcesView()?.querySelector("[data-resource-scroll]");
  const choose = async (select: HTMLSelectElement | null | undefined, value: string) => {
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!.call(select, value);
      select!.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await app.settle();
  };
  const storedSnapshot = async () => {
    await act(async () => window.dispatchEvent(new Event("pagehide")));
    return JSON.parse(localStorage.getItem("eluvora-last-workspace")!);
  };

  it("the resources view opens the resource last read, and what the user moves to is written back and stored", async () => {
    localStorage.setItem("eluvora-reading-resource", "6");
    localStorage.setItem("eluvora-resource-section-6", "1");
    app = await mountApp("#/bible/split", handlers([kjv, web], resourceHandlers));
    await chooseSecondView("Resources");
    await vi.waitFor(() => expect(shownResource()?.textContent).toBe("MiddleWalk in love."));
    expect(resourcesView()!.querySelector<HTMLSelectElement>("select[aria-label='Reading resource']")!.value).toBe("6");
    expect(await storedSnapshot()).toMatchObject({ pane: "Resources", resourceId: 6, resourceSection: 1 });

    // Another chapter, then another resource: each lands in the snapshot, the resource in storage.
    await app.press(resourcesView()!.querySelector("button[aria-label='Next resource section']"));
    expect(shownResource()?.textContent).toBe("ClosingFarewell.");
    expect(await storedSnapshot()).toMatchObject({ resourceId: 6, resourceSection: 2 });
    await choose(resourcesView()!.querySelector<HTMLSelectElement>("select[aria-label='Reading resource']"), "5");
    await vi.waitFor(() => expect(shownResource()?.textContent?.trim()).toBe("Born again means born from above."));
    expect(localStorage.getItem("eluvora-reading-resource")).toBe("5");
    expect(await storedSnapshot()).toMatchObject({ resourceId: 5, resourceSection: 0 });

    // The text's reading progress is the snapshot's resource progress, not a Bible pane's.
    const text = shownResource() as HTMLElement;
    Object.defineProperty(text, "scrollHeight", { configurable: true, value: 1200 });
    Object.defineProperty(text, "clientHeight", { configurable: true, value: 200 });
    await act(async () => {
      text.scrollTop = 250;
      text.dispatchEvent(new Event("scroll", { bubbles: true }));
      await new Promise((resolve) => setTimeout(resolve, 300));
    });
    expect((await storedSnapshot()).scroll).toEqual({ primary: 0, secondary: 0, resource: 0.25 });

    // Shown again later, the view is the one left, not built anew.
    const reads = () => app.host.calls.filter((call) => call.command === "get_study_resource").length;
    const before = reads();
    await chooseSecondView("Bible");
    await chooseSecondView("Resources");
    expect(shownResource()).toBe(text);
    expect(reads()).toBe(before);
  });

  it("a PDF citation followed while the split shows opens in its resources view, not the resources dialog", async () => {
    app = await mountApp("#/bible/split", handlers([kjv, web], { ...resourceHandlers, find_cited_pdf: async () => 6 }));
    expect(resourcesView()).toBeNull();
    const citation = document.createElement("button");
    citation.setAttribute("data-pdf-citation", JSON.stringify({ title: "Letters", firstPage: 2, lastPage: 2, top: 0, sha256: "ab".repeat(32) }));
    document.body.append(citation);
    try {
      await app.press(citation);
      await vi.waitFor(() => expect(shownResource()?.textContent).toBe("MiddleWalk in love."));
      expect(app.container.querySelector<HTMLSelectElement>("select[aria-label='Second pane']")!.value).toBe("Resources");
      expect([...document.querySelectorAll("[role=dialog] h2")].map((title) => title.textContent)).not.toContain("Study resources");
      expect(await storedSnapshot()).toMatchObject({ pane: "Resources", resourceId: 6, resourceSection: 1 });
    } finally {
      citation.remove();
    }
  });

  it("a resumed snapshot opens its own resource at its section and progress, over the one last read", async () => {
    localStorage.setItem("eluvora-reading-resource", "5");
    localStorage.setItem(
      "eluvora-last-workspace",
      JSON.stringify({ version: 1, open: true, pane: "Resources", resourceId: 6, resourceSection: 2, scroll: { primary: 0, secondary: 0, resource: 0.5 } }),
    );
    // The test page lays nothing out: every resource text is 1000 px tall in a 200 px view.
    const sized = (value: number) => ({ configurable: true, get(this: HTMLElement) { return this.hasAttribute("data-resource-scroll") ? value : 0; } });
    Object.defineProperty(HTMLElement.prototype, "scrollHeight", sized(1000));
    Object.defineProperty(HTMLElement.prototype, "clientHeight", sized(200));
    try {
      app = await mountApp("#/bible/split", handlers([kjv, web], resourceHandlers));
      await vi.waitFor(() => expect(shownResource()?.textContent).toBe("ClosingFarewell."));
      expect(resourcesView()!.querySelector<HTMLSelectElement>("select[aria-label='EPUB chapter']")!.value).toBe("2");
      expect((shownResource() as HTMLElement).scrollTop).toBe(400);
      expect(localStorage.getItem("eluvora-reading-resource")).toBe("6");
      expect(app.host.calls.some((call) => call.command === "get_study_resource" && call.args.id === 5)).toBe(false);
    } finally {
      delete (HTMLElement.prototype as { scrollHeight?: number }).scrollHeight;
      delete (HTMLElement.prototype as { clientHeight?: number }).clientHeight;
    }
  });

  it("a verse of either reader starts a note with it, as on the reader page", async () => {
    app = await mountApp("#/bible/split", handlers([kjv, web]));
    for (const reader of [primary(), secondary()]) expect(reader.querySelector("button[aria-label='Select John 3:2']")).not.toBeNull();
    await app.press(secondary().querySelector("button[aria-label='Select John 3:2']"));
    await app.press(buttonIn(document, "Add note"));
    // The note starts on the selected verse's passage.
    await vi.waitFor(() => expect(document.querySelector("[data-note-sheet] [aria-label='Note title'] + p")?.textContent).toBe("John 3:2 · KJV"));
  });

  it("a verse's study tool opens the word study at that verse, which follows the primary reader again once it moves", async () => {
    app = await mountApp("#/bible/split", handlers([kjv, web], { get_passage_study: studyOfVerse }));
    const view = () => secondary().querySelector("[data-secondary-view='Word study']");
    const studied = () => [view()?.querySelector("[role=tab][aria-selected=true]")?.textContent, view()?.querySelector<HTMLSelectElement>("select")?.value];
    await app.press(primary().querySelector("button[aria-label='Select John 3:2']"));
    await app.press(buttonIn(document, "Cross-references"));
    expect(app.container.querySelector<HTMLSelectElement>("select[aria-label='Second pane']")!.value).toBe("Word study");
    await vi.waitFor(() => expect(studied()).toEqual(["Cross-references", "2"]));
    expect(app.host.calls.filter((call) => call.command === "get_passage_study").at(-1)?.args).toEqual({ bookCode: "JHN", chapter: 3, verse: "2" });

    // The same tool asked for again shows again, though the user had moved on to another.
    await app.press(buttonIn(view(), "Compare versions"));
    await app.press(primary().querySelector("button[aria-label='Select John 3:1']"));
    await app.press(buttonIn(document, "Cross-references"));
    await vi.waitFor(() => expect(studied()).toEqual(["Cross-references", "1"]));
    // The commentaries are the panel's fourth tool.
    await app.press(primary().querySelector("button[aria-label='Select John 3:2']"));
    await app.press(buttonIn(document, "Commentaries"));
    await vi.waitFor(() => expect(studied()).toEqual(["Commentaries", "2"]));
    expect(view()!.querySelector("[aria-label='Passage study'] section[aria-label=Commentaries]")).not.toBeNull();

    await app.press(buttonIn(view(), "Strong’s"));
    await app.press(primary().querySelector("[data-next-chapter]"));
    await vi.waitFor(() => expect(app.host.calls.filter((call) => call.command === "get_passage_study").at(-1)?.args).toEqual({ bookCode: "JHN", chapter: 4, verse: "1" }));
  });

  it("keeps each secondary view as it was left, and takes search hits in the primary reader", async () => {
    app = await mountApp("#/bible/split", handlers([kjv, web], { get_passage_study: studyOfVerse }));
    await chooseSecondView("Word study");
    await app.press(buttonIn(secondary(), "Cross-references"));
    await chooseSecondView("Bible");
    await chooseSecondView("Word study");
    expect(secondary().querySelector("[data-secondary-view='Word study'] [role=tab][aria-selected=true]")?.textContent).toBe("Cross-references");
    // A passage asked for from outside moves the primary reader; the linked pane follows.
    await act(async () => workspaceControl()!.focusBible({ translationId: 1, bookCode: "JHN", chapter: 2 }));
    await app.settle();
    expect(headingIn(primary())).toBe("John 2");
    await chooseSecondView("Bible");
    expect(secondaryPlace()).toBe("KJV John 2");
    expect(stored()).toEqual(["true", "true"]);
    // Another page showing, the split offers nothing.
    await app.press(buttonIn(app.container.querySelector("nav[aria-label='Main navigation']"), "Read"));
    expect(workspaceControl()).toBeNull();
  });
});
