// The "Audio Bibles" page in the real shell on a stubbed bridge: saved audio by collection, book
// and track (playing and removing one), and browsing an edition to listen to a chapter and save it.
import { afterEach, describe, expect, test } from "vitest";
import { act } from "react";
import type { MediaItem, MediaSource } from "../native/types";
import { deferred } from "../test/fakeHost";
import { mountApp, type MountedApp } from "../test/mountApp";

let app: MountedApp | null = null;
afterEach(async () => {
  await app?.unmount();
  app = null;
  localStorage.clear();
});

const saved = (id: string, name: string, changes: Partial<MediaItem> = {}): MediaItem => ({
  id,
  kind: "audio",
  name,
  fileName: `${id}.mp3`,
  mimeType: "audio/mpeg",
  bytes: 2_500_000,
  source: "",
  attribution: "",
  createdAt: 1,
  passage: null,
  verseTimings: [],
  available: true,
  ...changes,
});
const source = (id: string): MediaSource => ({ id, kind: "audio", name: id, url: "https://files.example/a.mp3", localPath: null, attribution: "", position: 0, passage: null, verseTimings: [] });
const text = (selector: string) => [...document.querySelectorAll(selector)].map((element) => element.textContent?.trim());

describe("saved audio", () => {
  test("shows collections, then books, then tracks; a track plays and a removal is confirmed first", async () => {
    let items = [saved("kjv-elwyth-JHN-3", "John 3 · KJV"), saved("kjv-elwyth-GEN-1", "Genesis 1 · KJV"), saved("talk", "A talk", { available: false })];
    app = await mountApp("#/audio", {
      get_media_library: () => items,
      get_media_source: ({ id }) => source(String(id)),
      delete_media_file: ({ id }) => {
        items = items.filter((entry) => entry.id !== id);
        return null;
      },
      save_media_position: () => null,
    });
    expect(text("[data-saved-collection]")).toEqual(["King James VersionElwyth2 recordings", "Other recordings1 recording"]);
    await app.press(document.querySelector("[data-saved-collection='edition:kjv-elwyth']"));
    expect(text("[data-saved-count]")).toEqual(["2 books · 2 recordings"]);
    await app.type(document.querySelector("input[aria-label='Search saved books']"), "gen");
    expect(text("[data-audio-page] ul button")).toEqual(["Genesis1 recording"]);
    await app.press(app.button("Genesis1 recording"));
    expect(text("[data-saved-track]")).toEqual(["1Genesis 1 · KJV2.5 MB"]);
    // The row says it plays: a play mark inside the row's own button.
    expect(document.querySelector("[data-saved-track] button [data-play-icon] svg")).not.toBeNull();
    await app.press(document.querySelector("[data-saved-track] button"));
    expect(app.host.calls.some((call) => call.command === "get_media_source" && call.args.id === "kjv-elwyth-GEN-1")).toBe(true);

    await app.press(document.querySelector("button[aria-label='Remove Genesis 1 · KJV']"));
    expect(app.host.calls.some((call) => call.command === "delete_media_file")).toBe(false);
    await app.press(app.button("Remove"));
    expect(app.host.calls.filter((call) => call.command === "delete_media_file").map((call) => call.args)).toEqual([{ id: "kjv-elwyth-GEN-1" }]);
    // The removed recording was playing: the player was closed with it.
    expect(document.querySelector("[data-media-player]")).toBeNull();
  });

  test("nothing saved offers browsing", async () => {
    app = await mountApp("#/audio", {});
    expect(document.querySelector("[data-audio-page]")?.textContent).toContain("Download a Bible or import recordings to listen offline.");
    await app.press(document.querySelector("[data-audio-page] [role=tabpanel] button, [data-audio-page] button.bg-primary"));
    expect(document.querySelector("[data-browse-audio]")).not.toBeNull();
  });
});

describe("browse audio", () => {
  test("Listen plays the chosen chapter of the chosen narration, and Download chapter saves it", async () => {
    let items: MediaItem[] = [];
    app = await mountApp("#/audio", {
      get_media_library: () => items,
      get_audio_chapter: (args) => source(`${args.editionId}-${args.bookCode}-${args.chapter}`),
      download_audio_chapter: (args) => {
        items = [saved(`${args.editionId}-${args.bookCode}-${args.chapter}`, "Saved")];
        return items[0];
      },
      save_media_position: () => null,
    });
    await app.press(app.button("Browse audio"));
    const change = async (label: string, value: string) => {
      const select = document.querySelector<HTMLSelectElement>(`select[aria-label='${label}']`)!;
      await act(async () => {
        select.value = value;
        select.dispatchEvent(new Event("change", { bubbles: true }));
      });
      await app!.settle();
    };
    await change("Audio Bible translation", "en:kjv");
    expect(document.querySelector<HTMLSelectElement>("select[aria-label='Book']")!.value).toBe("JHN");
    await change("Chapter", "3");
    await app.press(app.button("Listen"));
    expect(app.host.calls.filter((call) => call.command === "get_audio_chapter").at(-1)?.args).toMatchObject({ bookCode: "JHN", chapter: 3, editionId: "kjv-elwyth" });
    await app.press(app.button("Next chapter"));
    expect(app.host.calls.filter((call) => call.command === "get_audio_chapter").at(-1)?.args).toMatchObject({ chapter: 4 });

    await app.press(app.button("Download chapter"));
    expect(app.host.calls.find((call) => call.command === "download_audio_chapter")?.args).toMatchObject({ bookCode: "JHN", chapter: 4, editionId: "kjv-elwyth" });
    expect(document.querySelector("[data-browse-audio]")?.textContent).toContain("Chapter saved");
    expect(app.button("Download chapter")).toBeUndefined();
  });
});

describe("whole-edition download", () => {
  test("confirms the remaining chapters, shows the chapters saved in the page header, and a cancel keeps the saved ones without an error", async () => {
    let items = [saved("kjv-elwyth-GEN-1", "Genesis 1 · KJV")];
    const reply = deferred<unknown>();
    let channel: { onmessage?: (message: unknown) => void } | undefined;
    app = await mountApp("#/audio", {
      get_media_library: () => items,
      download_audio_edition: (args) => {
        channel = args.onProgress as typeof channel;
        return reply.promise;
      },
      cancel_download: () => {
        items = [...items, saved("kjv-elwyth-GEN-2", "Genesis 2 · KJV")];
        reply.reject(new Error("Download cancelled."));
        return null;
      },
    });
    await app.press(app.button("Browse audio"));
    const select = document.querySelector<HTMLSelectElement>("select[aria-label='Audio Bible translation']")!;
    await act(async () => {
      select.value = "en:kjv";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await app.settle();
    await app.press(app.button("Download full Bible"));
    const dialog = document.querySelector("[role=alertdialog]")!;
    expect(dialog.textContent).toContain("King James Version · Elwyth. 1188 of 1189 chapters to download. Audio is saved to this device. You can stop the download and continue later.");
    await app.press(app.button("Download remaining chapters"));
    expect(app.host.calls.find((call) => call.command === "download_audio_edition")?.args).toMatchObject({ editionId: "kjv-elwyth" });

    await act(async () => channel!.onmessage!({ phase: "downloading", received: 1, total: 1188 }));
    await app.settle();
    const header = () => document.querySelector("[data-audio-page] > section[aria-label='Download progress']");
    expect(header()?.textContent).toContain("1 / 1188 chapters saved");
    expect(app.button("Download full Bible")?.disabled).toBe(true);

    await app.press(header()!.querySelector("button"));
    expect(header()).toBeNull();
    expect(document.querySelector("[data-browse-audio] [role=alert]")).toBeNull();
    // The list was read again: the chapter saved before the cancel counts as saved.
    await app.press(app.button("Download full Bible"));
    expect(document.querySelector("[role=alertdialog]")!.textContent).toContain("1187 of 1189 chapters to download.");
  });
});

test("Import chapter recording saves the file with the chosen chapter of an installed Bible and its attribution", async () => {
  const web = { id: 3, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr", books: [{ code: "GEN", name: "Genesis", chapters: [1, 2] }, { code: "PHM", name: "Philemon", chapters: [0, 1] }] };
  app = await mountApp("#/audio", {
    get_library: async () => ({ translations: [web], position: null }),
    get_media_library: () => [],
    import_media_file: ({ input }) => saved("x", (input as { name: string }).name),
  });
  await app.press(app.button("Import chapter recording"));
  const dialog = document.querySelector("[data-import-chapter]")!;
  const choose = async (label: string, value: string) => {
    const select = dialog.querySelector<HTMLSelectElement>(`select[aria-label='${label}']`)!;
    await act(async () => {
      select.value = value;
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await app!.settle();
  };
  await choose("Book", "PHM");
  // The book's introduction (chapter 0) is no recording target.
  expect([...dialog.querySelectorAll<HTMLOptionElement>("select[aria-label='Chapter'] option")].map((option) => option.value)).toEqual(["1"]);
  const file = new File([new Uint8Array([0x49, 0x44, 0x33, 4])], "philemon.mp3", { type: "audio/mpeg" });
  const input = dialog.querySelector<HTMLInputElement>("input[type=file]")!;
  Object.defineProperty(input, "files", { configurable: true, value: [file] });
  await act(async () => void input.dispatchEvent(new Event("change", { bubbles: true })));
  await app.type(dialog.querySelector("textarea"), "Read by a friend.");
  await app.press([...dialog.querySelectorAll("button")].find((button) => button.textContent === "Import audio")!);
  const call = app.host.calls.find((entry) => entry.command === "import_media_file")!;
  expect(call.args.input).toMatchObject({
    name: "philemon.mp3",
    data: "SUQzBA==",
    passage: { abbreviation: "WEB", language: "en", bookCode: "PHM", bookName: "Philemon", chapter: 1, verses: [] },
    attribution: "Read by a friend.",
  });
  expect(document.querySelector("[data-import-chapter]")).toBeNull();
  expect(document.querySelector("[data-audio-page] [role=status]")?.textContent).toBe("philemon.mp3 was added for offline playback.");
});
