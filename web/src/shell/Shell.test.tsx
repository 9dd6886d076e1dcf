// The shell with its real providers and stores, the bridge stubbed at its one seam.
import { act } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../app/App";
import { preloadScreens } from "./routes";
import type { HighlightEntry, Library, Translation } from "../native/types";
import { para, verse } from "../reader/testNodes";
import { deferred, installFakeHost, tick, type CommandHandler, type FakeHost, type Handlers } from "../test/fakeHost";
import { quietHandlers } from "../test/mountApp";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function loads(overrides: Handlers = {}): Handlers {
  return { ...quietHandlers, "window.destroy": async () => null, ...overrides };
}

let host: FakeHost;
let root: Root;
let container: HTMLElement;

async function mount(handlers: Handlers) {
  await preloadScreens();
  host = installFakeHost(handlers);
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root.render(<App role={{ kind: "main" }} />));
}

async function settle() {
  for (let round = 0; round < 5; round += 1) await act(async () => await tick());
}

const startupCalls = () =>
  host.calls.filter((call) => call.command === "set_startup_stage" || call.command === "finish_startup").map((call) => `${call.command} ${JSON.stringify(call.args)}`);

beforeEach(() => {
  localStorage.clear();
  window.location.hash = "";
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host.remove();
  vi.unstubAllGlobals();
});

describe("the shell inside the host", () => {
  it("reports library first, then finishes start-up once with failed false", async () => {
    const library = deferred<Library>();
    await mount(loads({ get_library: () => library.promise }));
    await settle();
    expect(startupCalls()).toEqual(['set_startup_stage {"stage":"library"}']);
    library.resolve({ translations: [], position: null });
    await settle();
    expect(startupCalls()).toEqual(['set_startup_stage {"stage":"library"}', 'finish_startup {"failed":false}']);
    expect(window.location.hash).toBe("#/home");
  });

  it("finishes with failed true when a store fails to load, and shows the notes retry", async () => {
    await mount(loads({ get_notes: async () => Promise.reject(new Error("no such table: notes")) }));
    await settle();
    expect(startupCalls().at(-1)).toBe('finish_startup {"failed":true}');
    expect(container.textContent).toContain("Your workspace could not be restored because notes could not be loaded.");
    expect(startupCalls().filter((call) => call.startsWith("finish_startup"))).toHaveLength(1);
  });

  it("opens the stored start page and replaces an unknown route", async () => {
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ startPage: "Plans" }));
    window.location.hash = "#/nowhere";
    await mount(loads());
    await settle();
    expect(window.location.hash).toBe("#/plans");
    expect(container.querySelector("[data-page]")?.getAttribute("data-page")).toBe("Plans");
  });

  it("holds the start page's screen in its very first render, and moves there without a history entry", async () => {
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ startPage: "Plans" }));
    host = installFakeHost(loads());
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    const entries = window.history.length;
    // One synchronous commit, before any effect has run.
    flushSync(() => root.render(<App role={{ kind: "main" }} />));
    expect(container.querySelector("[data-page-screen]")?.getAttribute("data-page-screen")).toBe("Plans");
    await settle();
    expect(window.location.hash).toBe("#/plans");
    expect(window.history.length).toBe(entries);
  });

  it("offers in its navigation only pages that have a screen", async () => {
    await mount(loads());
    await settle();
    const links = [...container.querySelectorAll<HTMLAnchorElement>('nav a[href^="#/"]')];
    expect(links.length).toBeGreaterThan(2);
    for (const link of links) {
      await act(async () => link.click());
      await settle();
      // The empty page is what a page without a screen shows.
      expect(container.querySelector('[data-page-screen]:not([aria-hidden]) [data-empty-page]'), link.getAttribute("href") ?? "").toBeNull();
    }
  });

  it("flushes before the window closes, then destroys it", async () => {
    await mount(loads());
    await settle();
    const closesAtOnce = await host.requestClose();
    await settle();
    expect(closesAtOnce).toBe(false);
    expect(host.calls.some((call) => call.command === "window.destroy")).toBe(true);
  });

  it("keeps the window open when destroying fails, with the reason", async () => {
    await mount(loads({ "window.destroy": async () => Promise.reject(new Error("The window is gone.")) }));
    await settle();
    await host.requestClose();
    await settle();
    expect(document.body.textContent).toContain("The window stayed open because pending reading or study work could not be saved: The window is gone.");
  });

  it("reloads the notes when a note window closes", async () => {
    await mount(loads());
    await settle();
    const before = host.calls.filter((call) => call.command === "get_notes").length;
    await act(async () => host.emit("note-window-closed"));
    await settle();
    expect(host.calls.filter((call) => call.command === "get_notes").length).toBe(before + 1);
  });
});

describe("the start and the highlights", () => {
  const kjv: Translation = {
    id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr",
    books: [{ code: "ROM", name: "Romans", chapters: [8] }],
  };
  const position = { translationId: 1, bookCode: "ROM", chapter: 8 };
  const marked: HighlightEntry = {
    translationId: 1, bookCode: "ROM", chapter: 8, bookName: "Romans", abbreviation: "KJV", language: "en", direction: "ltr",
    verse: "2", text: "For the law of the Spirit of life", color: "yellow",
  };
  const reader = (highlights: CommandHandler<"get_highlights">) =>
    loads({
      get_library: async () => ({ translations: [kjv], position }),
      get_chapter: async () => ({ number: 8, content: [para("p", verse("1"), "There is therefore now no condemnation", verse("2"), "For the law of the Spirit of life")] }),
      save_reading_position: async () => null,
      get_highlights: highlights,
    });
  const asked = (command: string) => host.calls.findIndex((call) => call.command === command);

  it("shows the first chapter and finishes the start without waiting for the highlights, then colours them", async () => {
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ startPage: "Bible", setupComplete: true }));
    const list = deferred<HighlightEntry[]>();
    await mount(reader(() => list.promise));
    await settle();
    expect(container.textContent).toContain("There is therefore now no condemnation");
    expect(startupCalls().filter((call) => call.startsWith("finish_startup"))).toEqual(['finish_startup {"failed":false}']);
    // Asked for only once the start is over.
    expect(asked("get_highlights")).toBeGreaterThan(asked("finish_startup"));
    expect(container.querySelector("[data-highlight]")).toBeNull();
    list.resolve([marked]);
    await settle();
    expect([...container.querySelectorAll("[data-highlight]")].map((mark) => (mark as HTMLElement).dataset.highlight)).toEqual(["2"]);
  });

  it.each([
    ["Highlights", "#/highlights"],
    ["Home", "#/home"],
  ])("asks for them at once when the first page, %s, lists them", async (_name, hash) => {
    localStorage.setItem("eluvora-app-preferences", JSON.stringify({ setupComplete: true }));
    window.location.hash = hash;
    const list = deferred<HighlightEntry[]>();
    await mount(reader(() => list.promise));
    await settle();
    expect(asked("get_highlights")).toBeGreaterThanOrEqual(0);
    // Its page shows them, so the start waits for them.
    expect(startupCalls().some((call) => call.startsWith("finish_startup"))).toBe(false);
    list.resolve([marked]);
    await settle();
    expect(startupCalls().at(-1)).toBe('finish_startup {"failed":false}');
    expect(container.textContent).toContain("For the law of the Spirit of life");
  });
});
