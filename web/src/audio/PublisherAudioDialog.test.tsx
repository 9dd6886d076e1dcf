// The publisher audio dialog in the real shell on a stubbed bridge, for an edition hosted in the
// content catalog: opened from the Audio page's further editions and from a catalog card, a book
// ZIP imported chapter by chapter (linked to the matching installed Bible, stoppable, a refusal
// before anything is saved, the count kept on a failure part-way), and a whole book downloaded.
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { zipSync } from "fflate";
import type { ContentAudioEdition, MediaItem, Translation } from "../native/types";
import { deferred } from "../test/fakeHost";
import { mountApp, type MountedApp } from "../test/mountApp";

const edition: ContentAudioEdition = {
  id: "pub-audio",
  name: "Publisher Audio",
  abbreviation: "PUB",
  language: "en",
  translation: "Bible pub",
  narrator: "Publisher recording",
  timing: "",
  directory: "",
  provider: "Loopback Audio",
  sourceUrl: "https://publisher.test/audio",
  bookCount: 2,
  textEditionIds: ["pub-text"],
  licenseUrl: "https://publisher.test/terms",
  attribution: "Read by the test publisher.",
  books: ["GEN", "EXO"].map((code, index) => ({
    number: index + 1,
    code,
    name: code === "GEN" ? "Genesis" : "Exodus",
    sourceUrl: `https://publisher.test/audio/${code}`,
    chapterCount: 10,
    downloadUrl: `https://publisher.test/audio/${code}.zip`,
    downloadBytes: 10_000,
    sha256: "0".repeat(64),
    chapters: Array.from({ length: 10 }, (_, chapter) => ({ chapter: chapter + 1, url: `https://publisher.test/audio/${code}/${chapter + 1}.mp3`, bytes: 1_000, sha256: "0".repeat(64) })),
  })),
};
const catalog = { schema: 1, revision: "loopback", bibles: [{ id: "pub-text", name: "Bible pub", abbreviation: "PUB", language: "en" }], audio: [edition] };
const installed: Translation = {
  id: 7,
  name: "Bible pub",
  abbreviation: "PUB",
  language: "en",
  attribution: "",
  direction: "ltr",
  books: [{ code: "GEN", name: "Genesis", chapters: Array.from({ length: 10 }, (_, index) => index + 1) }],
};
const mp3 = () => new Uint8Array([0x49, 0x44, 0x33, 4, 0, 0, 0, 0]);
const bookZip = (count: number) => zipSync(Object.fromEntries(Array.from({ length: count }, (_, index) => [`01_Genesis/${index + 1}.mp3`, mp3()])), { level: 0 });
const savedItem = (name: string): MediaItem => ({ id: name, kind: "audio", name, fileName: name, mimeType: "audio/mpeg", bytes: 8, source: "", attribution: "", createdAt: 1, passage: null, verseTimings: [], available: true });

let app: MountedApp | null = null;
afterEach(async () => {
  await app?.unmount();
  app = null;
  localStorage.clear();
  vi.unstubAllGlobals();
});

const dialog = () => document.querySelector<HTMLElement>("[data-publisher-audio]")!;
const inDialog = (text: string) => [...dialog().querySelectorAll<HTMLButtonElement>("button")].find((button) => button.textContent?.trim() === text);

async function openFromAudioPage(handlers: Parameters<typeof mountApp>[1]) {
  app = await mountApp("#/audio", {
    get_public_content_catalog: async () => catalog,
    get_library: async () => ({ translations: [installed], position: null }),
    get_media_library: async () => [],
    ...handlers,
  });
  await app.press([...document.querySelectorAll("[role=tab]")].find((tab) => tab.textContent === "Browse audio"));
  await app.press(document.querySelector("[data-audio-edition='pub-audio'] button"));
  expect(dialog().querySelector("h2")?.textContent).toBe("Publisher Audio");
  return app;
}

async function choose(file: File) {
  const input = dialog().querySelector<HTMLInputElement>("input[type=file]")!;
  Object.defineProperty(input, "files", { configurable: true, value: [file] });
  await act(async () => void input.dispatchEvent(new Event("change", { bubbles: true })));
  await app!.settle();
}

const imports = () => app!.host.calls.filter((call) => call.command === "import_media_file").map((call) => call.args.input as { name: string; passage: unknown; attribution: string });

describe("importing a book ZIP", () => {
  it("saves each chapter linked to the matching Bible, and stopping after 3 of 10 says so", async () => {
    const third = deferred<MediaItem>();
    let count = 0;
    await openFromAudioPage({
      import_media_file: ({ input }) => {
        count += 1;
        return count === 3 ? third.promise : savedItem((input as { name: string }).name);
      },
    });
    expect(dialog().textContent).toContain("Loopback Audio · 2 audio books");
    const link = dialog().querySelector<HTMLSelectElement>("label:nth-of-type(2) select")!;
    expect(link.selectedOptions[0].textContent).toBe("Bible pub");

    await choose(new File([bookZip(10)], "book.zip"));
    expect(dialog().querySelector("[data-import-progress]")?.textContent).toContain("Saving recordings · 2 / 10");
    await app!.press(inDialog("Stop after this recording"));
    await act(async () => third.resolve(savedItem("3.mp3")));
    await app!.settle();

    expect(imports().map((input) => input.name)).toEqual(["1.mp3", "2.mp3", "3.mp3"]);
    expect(imports()[0]).toMatchObject({
      passage: { abbreviation: "PUB", language: "en", bookCode: "GEN", bookName: "Genesis", chapter: 1, verses: [] },
      attribution: "Read by the test publisher. Book: Genesis. Chapter: 1.",
    });
    expect(dialog().querySelector("[role=status]")?.textContent).toBe("3 recordings saved for offline playback. Import stopped.");
  });

  it("refuses another book's ZIP before saving anything, and counts what was saved before a failure", async () => {
    let count = 0;
    await openFromAudioPage({
      import_media_file: ({ input }) => {
        count += 1;
        if (count === 3) throw new Error("The media library could not be written.");
        return savedItem((input as { name: string }).name);
      },
    });
    await choose(new File([bookZip(2)], "01_02.zip"));
    expect(dialog().querySelector("[role=alert]")?.textContent).toBe("This ZIP belongs to another Bible book. Select its matching book before importing.");
    expect(imports()).toEqual([]);

    await choose(new File([bookZip(4)], "01_01.zip"));
    expect(dialog().querySelector("[role=alert]")?.textContent).toBe("The media library could not be written. 2 recordings were saved before the error.");
    expect(imports()).toHaveLength(3);
  });
});

it("downloads the chosen book of a hosted edition linked to the Bible and says how many chapters it saved", async () => {
  await openFromAudioPage({
    download_wordproject_audio_book: async () => Array.from({ length: 10 }, (_, index) => savedItem(`Genesis ${index + 1}`)),
  });
  await app!.press(inDialog("Download audio book"));
  const call = app!.host.calls.find((entry) => entry.command === "download_wordproject_audio_book")!;
  expect(call.args).toMatchObject({ editionId: "pub-audio", bookCode: "GEN", translationId: 7 });
  expect(dialog().querySelector("[role=status]")?.textContent).toBe("10 chapters saved for offline playback.");
});

it("a catalog card offers Browse audio only for a row that names a listed edition", async () => {
  const row = (id: string, extra: Record<string, unknown> = {}) => ({
    id, name: `Bible ${id}`, abbreviation: id.toUpperCase(), language: "en", languageName: "English", direction: "ltr", description: "", attribution: "Public domain.",
    license: "Public domain", licenseUrl: "", sourceUrl: "", downloadUrl: `https://publisher.test/${id}.zip`, format: "usx", bookCount: 66, downloadBytes: 4_200_000, installedId: null, ...extra,
  });
  app = await mountApp("#/catalog", {
    get_public_content_catalog: async () => catalog,
    get_bible_catalog: async () => [row("pub-text", { audioEditionIds: ["elsewhere", "pub-audio"] }), row("plain", { audioEditionIds: ["elsewhere"] })],
  });
  const card = (id: string) => document.querySelector(`[data-catalog-id="${id}"]`)!;
  const browse = (id: string) => [...card(id).querySelectorAll("button")].find((button) => button.textContent === "Browse audio");
  expect(browse("plain")).toBeUndefined();
  await app.press(browse("pub-text"));
  expect(dialog().querySelector("h2")?.textContent).toBe("Publisher Audio");
});
