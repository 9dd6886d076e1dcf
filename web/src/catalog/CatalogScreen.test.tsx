// The catalog page's downloads and removals in the real interface, the bridge stubbed: a
// card's download runs through the one controller with its progress on the card, opens the new
// Bible, hides a cancellation and shows other failures; removal asks first and shows failures
// in its dialog.
import type { CatalogRow } from "../native/catalogRows";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Translation } from "../native/types";
import { para, verse } from "../reader/testNodes";
import { deferred } from "../test/fakeHost";
import { mountApp, type MountedApp } from "../test/mountApp";
import type { DownloadProgress } from "../downloads/downloadController";

const row = (id: string, extra: Record<string, unknown> = {}) => ({
  id, name: `Bible ${id}`, abbreviation: id.toUpperCase(), language: "en", languageName: "English", direction: "ltr",
  description: "", attribution: "Public domain.", license: "Public domain", licenseUrl: "", sourceUrl: "",
  downloadUrl: `https://publisher.test/${id}.zip`, format: "usx", bookCount: 66, downloadBytes: 4_200_000, installedId: null, ...extra,
});
const installed: Translation = {
  id: 7, name: "Bible pub", abbreviation: "PUB", language: "en", attribution: "Public domain.", direction: "ltr",
  books: [{ code: "GEN", name: "Genesis", chapters: [1, 2] }],
};

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
});

const card = (id: string) => document.querySelector<HTMLElement>(`[data-catalog-id="${id}"]`)!;
const within = (element: Element, text: string) =>
  [...element.querySelectorAll<HTMLButtonElement>("button")].find((candidate) => candidate.textContent?.trim() === text);

describe("catalog downloads", () => {
  it("checks the installed editions on entry, its buttons waiting until the native catalog answers", async () => {
    const answer = deferred<CatalogRow[]>();
    app = await mountApp("#/catalog", {
      get_library: async () => ({ translations: [], position: null }),
      get_public_content_catalog: async () => { throw new Error("offline"); },
      get_bible_catalog: () => answer.promise,
    });
    const status = () => document.querySelector('[data-page-screen="Catalog"] [aria-live=polite]')?.textContent;
    expect(status()).toBe("Checking your installed editions…");
    const waiting = [...document.querySelectorAll<HTMLButtonElement>('ul[aria-label="Browse Bibles"] button')].filter((button) => button.textContent === "Add to library" || button.textContent === "Download");
    expect(waiting.length).toBeGreaterThan(0);
    expect(waiting.every((button) => button.disabled)).toBe(true);
    await act(async () => answer.resolve([row("pub"), row("other")]));
    await app.settle();
    expect(status()).toBe("2 translations · 1 language");
    expect(within(card("pub"), "Download")?.disabled).toBe(false);
  });

  it("shows progress on the card, then opens the new Bible; failures show unless cancelled", async () => {
    let reply = deferred<number>();
    let channel: { onmessage: ((message: DownloadProgress) => void) | null } | null = null;
    let library: Translation[] = [];
    app = await mountApp("#/catalog", {
      get_library: async () => ({ translations: library, position: null }),
      get_public_content_catalog: async () => { throw new Error("offline"); },
      get_bible_catalog: async () => [row("pub", { installedId: library.length ? 7 : null }), row("other")],
      download_catalog_bible: (args) => {
        channel = args.onProgress as typeof channel;
        return reply.promise;
      },
    });
    expect(card("pub").textContent).toContain("4.2 MB");
    await app.press(within(card("pub"), "Download"));
    expect(app.host.calls.find((call) => call.command === "download_catalog_bible")?.args.catalogId).toBe("pub");
    await act(async () => channel!.onmessage!({ phase: "downloading", received: 2_100_000, total: 4_200_000 }));
    await app.settle();
    expect(card("pub").textContent).toContain("50% downloaded");
    // Every card's buttons wait while a download runs.
    expect(within(card("other"), "Download")?.disabled).toBe(true);

    library = [installed];
    await act(async () => reply.resolve(7));
    await app.settle();
    expect(window.location.hash).not.toBe("#/catalog");

    window.location.hash = "#/catalog";
    await app.settle();
    for (const [failure, shown] of [["Download cancelled.", false], ["Expected 66 books, but the publisher archive contains 65. Nothing was installed.", true]] as const) {
      reply = deferred<number>();
      await app.press(within(card("other"), "Download"));
      await act(async () => reply.reject(new Error(failure)));
      await app.settle();
      const alert = [...document.querySelectorAll("[role=alert]")].some((element) => element.textContent?.includes(failure));
      expect(alert, failure).toBe(shown);
    }
  });

  it("hands the progress to the toast, with its Cancel, when the user leaves the page, and stays on the page they went to when it ends", async () => {
    let reply = deferred<number>();
    let channel: { onmessage: ((message: DownloadProgress) => void) | null } | null = null;
    let library: Translation[] = [];
    app = await mountApp("#/catalog", {
      get_library: async () => ({ translations: library, position: null }),
      get_public_content_catalog: async () => { throw new Error("offline"); },
      get_bible_catalog: async () => [row("pub", { installedId: library.length ? 7 : null })],
      download_catalog_bible: (args) => {
        channel = args.onProgress as typeof channel;
        return reply.promise;
      },
      cancel_download: async () => {
        reply.reject(new Error("Download cancelled."));
        return null;
      },
    });
    const goTo = (route: string) => app.press(document.querySelector(`nav a[href='#/${route}']`));
    // Toasts of earlier tests may still be closing: this download's progress toast names its Bible.
    const toast = () => [...document.querySelectorAll<HTMLElement>("[data-sonner-toast]")].find((element) => element.textContent?.startsWith("Downloading…Bible pub"));
    // The toast library puts a toast up and takes it down a moment after it is asked to.
    const noToast = () => vi.waitFor(() => expect(toast()).toBeUndefined(), { timeout: 3_000 });
    const toastBack = (when: string) => vi.waitFor(() => expect(toast(), when).toBeDefined(), { timeout: 3_000 });
    await app.press(within(card("pub"), "Download"));
    await act(async () => channel!.onmessage!({ phase: "downloading", received: 1_050_000, total: 4_200_000 }));
    await app.settle();
    // On the Catalog page the card shows the progress; no toast repeats it.
    expect(card("pub").textContent).toContain("25% downloaded");
    await noToast();

    await goTo("home");
    await toastBack("after leaving the page");
    expect(toast()?.textContent).toContain("Bible pub · 1.1 MB / 4.2 MB");
    // The wide sidebar reaches the Downloads drawer too.
    await app.press(document.querySelector("[data-sidebar-action=downloads]"));
    expect(document.querySelector("[role=dialog]")?.textContent).toContain("Bible pub");
    await act(async () => document.querySelector("[role=dialog]")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    await app.settle();
    expect(document.querySelector("[role=dialog]")).toBeNull();
    await toastBack("after closing the drawer");

    await app.press(within(toast()!, "Cancel"));
    expect(app.host.calls.some((call) => call.command === "cancel_download")).toBe(true);
    expect(window.location.hash).toBe("#/home");

    // A download that ends while the user reads another page leaves them there.
    await goTo("catalog");
    reply = deferred<number>();
    await app.press(within(card("pub"), "Download"));
    await noToast();
    await goTo("home");
    library = [installed];
    await act(async () => reply.resolve(7));
    await app.settle();
    expect(window.location.hash).toBe("#/home");
    await vi.waitFor(() => expect(document.body.textContent).toContain("Saved to your offline library."), { timeout: 3_000 });
  });

  it("removes an installed Bible after asking, and shows a refusal in the dialog", async () => {
    let refuse = true;
    app = await mountApp("#/catalog", {
      get_library: async () => ({ translations: [installed], position: null }),
      get_public_content_catalog: async () => { throw new Error("offline"); },
      get_bible_catalog: async () => [row("pub", { installedId: 7 })],
      remove_bible: async () => {
        if (refuse) throw new Error("Another download is in progress. Wait for it to finish or cancel it first.");
        return null;
      },
    });
    await app.press(within(card("pub"), "Source & attribution"));
    await app.press(app.button("Remove Bible"));
    expect(document.body.textContent).toContain("Remove this Bible?");
    expect(app.host.calls.some((call) => call.command === "remove_bible")).toBe(false);
    const confirm = () => [...document.querySelectorAll<HTMLButtonElement>("button")].filter((b) => b.textContent === "Remove Bible").at(-1);
    await app.press(confirm());
    expect(document.querySelector("[role=alert]")?.textContent).toBe("Another download is in progress. Wait for it to finish or cancel it first.");
    refuse = false;
    await app.press(confirm());
    expect(app.host.calls.filter((call) => call.command === "remove_bible").map((call) => call.args)).toEqual([{ translationId: 7 }, { translationId: 7 }]);
    expect(document.body.textContent).not.toContain("Remove this Bible?");
  });
});

describe("removing the Bible the reader shows", () => {
  const other: Translation = { ...installed, id: 8, name: "Bible two", abbreviation: "TWO", books: [{ code: "MAT", name: "Matthew", chapters: [1, 2] }] };

  it("waits for the position saves, removes, and moves the reader to the first remaining Bible", async () => {
    let library = [installed, other];
    let position: { translationId: number; bookCode: string; chapter: number } | null = { translationId: 7, bookCode: "GEN", chapter: 2 };
    const pendingSave = deferred<null>();
    app = await mountApp("#/bible", {
      get_library: async () => ({ translations: library, position }),
      get_chapter: async (args) => {
        const { translationId, bookCode, chapter } = args.position as { translationId: number; bookCode: string; chapter: number };
        return { number: chapter, content: [para("p", verse("1"), `${translationId} ${bookCode} ${chapter} text.`)] };
      },
      save_reading_position: () => pendingSave.promise,
      get_public_content_catalog: async () => { throw new Error("offline"); },
      get_bible_catalog: async () => [row("pub", { installedId: library.some((t) => t.id === 7) ? 7 : null })],
      remove_bible: async () => {
        library = [other];
        position = null;
        return null;
      },
    });
    expect(document.body.textContent).toContain("7 GEN 2 text.");
    const go = (label: string) => app.press([...document.querySelectorAll<HTMLElement>("nav a, nav button")].find((element) => element.textContent?.trim() === label));
    await go("Catalog");
    await vi.waitFor(() => expect(card("pub")).not.toBeNull());
    await app.press(within(card("pub"), "Source & attribution"));
    await app.press(app.button("Remove Bible"));
    const confirm = [...document.querySelectorAll<HTMLButtonElement>("button")].filter((b) => b.textContent === "Remove Bible").at(-1);
    await app.press(confirm);
    // The reader's position save is still on its way: the removal waits for it.
    expect(app.host.calls.some((call) => call.command === "remove_bible")).toBe(false);
    await act(async () => pendingSave.resolve(null));
    await app.settle();
    expect(app.host.calls.filter((call) => call.command === "remove_bible").map((call) => call.args)).toEqual([{ translationId: 7 }]);
    await go("Bible");
    expect(document.body.textContent).toContain("8 MAT 1 text.");
    expect(document.body.textContent).not.toContain("7 GEN 2 text.");
  });
});

describe("catalog browsing", () => {
  let opened: string[] = [];
  const stubOpener = () => {
    opened = [];
    const record = async (url: string) => void opened.push(url);
    window.eluvora!.opener = { openUrl: record, openPath: record, revealItemInDir: record } as NonNullable<typeof window.eluvora>["opener"];
  };

  it("narrows the list by a language found in the combobox, and says when none matches", async () => {
    app = await mountApp("#/catalog", {
      get_public_content_catalog: async () => { throw new Error("offline"); },
      get_bible_catalog: async () => [
        row("pub"),
        row("amh", { name: "መጽሐፍ ቅዱስ", language: "am", languageName: "Amharic", nativeLanguageName: "አማርኛ" }),
        row("amh2", { language: "am", languageName: "Amharic", nativeLanguageName: "አማርኛ" }),
      ],
    });
    const field = document.querySelector<HTMLInputElement>('input[aria-label="Catalog language"]');
    // The list opens as a user presses the field, then narrows as they type.
    const openList = () =>
      act(async () => {
        field!.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true }));
        field!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
      });
    const options = () => [...document.querySelectorAll('[role="option"]')].map((option) => option.textContent);
    await openList();
    await app.type(field, "amh");
    expect(options()).toEqual(["Amharic · አማርኛ2"]);
    await app.press(document.querySelector('[role="option"]'));
    expect([...document.querySelectorAll("[data-catalog-id]")].map((card) => card.getAttribute("data-catalog-id"))).toEqual(["amh", "amh2"]);
    expect(document.body.textContent).toContain("2 translations");
    expect(document.body.textContent).not.toContain(" · 1 language");

    await openList();
    await app.type(field, "klingon");
    expect(options()).toEqual([]);
    expect(document.body.textContent).toContain("No matching languages.");
  });

  it("shows a Bible's details and opens its publisher pages with the host's opener", async () => {
    app = await mountApp("#/catalog", {
      get_library: async () => ({ translations: [installed], position: null }),
      get_public_content_catalog: async () => { throw new Error("offline"); },
      get_bible_catalog: async () => [
        row("pub", { installedId: 7, description: "A public edition.", sourceUrl: "https://publisher.test/pub/", licenseUrl: "https://publisher.test/terms" }),
        row("planned", { planned: true, downloadUrl: null, bookCount: 27, languageName: "Greek", language: "el" }),
      ],
    });
    stubOpener();
    await app.press(within(card("pub"), "Source & attribution"));
    const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]')!;
    expect(dialog().textContent).toContain("Your Bible library");
    expect(dialog().textContent).toContain("English · 66 books");
    expect(dialog().textContent).toContain("Saved on this device");
    // No approved cover art is listed for this row, so its credit section stays away.
    expect(dialog().textContent).not.toContain("Cover artwork");
    await app.press(within(dialog(), "Publisher source"));
    await app.press(within(dialog(), "License & permission"));
    expect(opened).toEqual(["https://publisher.test/pub/", "https://publisher.test/terms"]);
    await app.press(within(dialog(), "Close"));

    opened = [];
    await app.press(app.button("Topical verses"));
    await app.press(app.button("Search WordProject"));
    expect(opened).toEqual(["https://www.wordproject.org/bibles/verses/index.htm", "https://www.wordproject.org/bibles/search/index.htm"]);
  });
});
