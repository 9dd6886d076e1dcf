import { afterEach, describe, expect, test } from "vitest";
import { deferred, installFakeHost, type FakeHost } from "../test/fakeHost";
import type { MediaItem, MediaSource } from "../native/types";
import { builtInAudioEditions } from "../native/contentCatalog";
import { chapterEditions, chapterRecordings } from "./ListenButton";
import { PlaybackStore } from "../stores/playbackStore";

const timings = [
  { verse: "1", start: 0, end: 3.4 },
  { verse: "2", start: 3.4, end: 12.5 },
];
const source = (id: string, position = 7): MediaSource => ({
  id,
  kind: "audio",
  name: "John 3 · KJV · Elwyth",
  url: "https://files.example/audio/kjv/John_3.mp3",
  localPath: null,
  attribution: "",
  position,
  passage: { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: [] },
  verseTimings: timings,
});

let host: FakeHost | null = null;
afterEach(() => host?.remove());

describe("opening a chapter", () => {
  test("asks for the chapter of a known edition and starts at the verse asked for", async () => {
    host = installFakeHost({ get_audio_chapter: (args) => source(`${args.editionId}-${args.bookCode}-${args.chapter}`) });
    const store = new PlaybackStore();
    await store.playChapter({ bookCode: "JHN", chapter: 3, editionId: "kjv-elwyth", startVerse: "2" });
    expect(host.calls.at(-1)).toEqual({ command: "get_audio_chapter", args: { bookCode: "JHN", chapter: 3, editionId: "kjv-elwyth", refreshTimings: false } });
    const playing = store.getSnapshot().nowPlaying;
    expect(playing?.id).toBe("kjv-elwyth-JHN-3");
    expect(playing?.position).toBe(3.4);
    expect(playing?.editionId).toBe("kjv-elwyth");
  });

  test("an unknown edition falls back to the first one, and only the newest request lands", async () => {
    const first = deferred<MediaSource>();
    host = installFakeHost({ get_audio_chapter: (args) => (args.chapter === 1 ? first.promise : source(`${args.editionId}-JHN-2`, 5)) });
    const store = new PlaybackStore();
    const older = store.playChapter({ bookCode: "JHN", chapter: 1, editionId: "nobody" });
    await store.playChapter({ bookCode: "JHN", chapter: 2, editionId: "nobody" });
    first.resolve(source("late"));
    await older;
    expect(host.calls[0].args.editionId).toBe(builtInAudioEditions[0].id);
    expect(store.getSnapshot().nowPlaying?.id).toBe(`${builtInAudioEditions[0].id}-JHN-2`);
    expect(store.getSnapshot().nowPlaying?.position).toBe(5);
  });

  test("a failure is kept as the error and the player's position is saved first", async () => {
    host = installFakeHost({ get_audio_chapter: () => Promise.reject(new Error("Unsupported audio book.")) });
    const store = new PlaybackStore();
    const flushed: string[] = [];
    store.flushPlayer = async () => void flushed.push("flushed");
    await store.playChapter({ bookCode: "XYZ", chapter: 1, editionId: "kjv-elwyth" });
    expect(flushed).toEqual(["flushed"]);
    expect(store.getSnapshot()).toMatchObject({ nowPlaying: null, opening: false, error: "Unsupported audio book." });
  });
});

describe("what Listen offers", () => {
  const kjv = { abbreviation: "kjv", language: "en" };
  test.each([
    ["JHN", 3, ["kjv-elwyth"]],
    ["JHN", 22, []],
    ["JHN", 0, []],
    ["TOB", 1, []],
  ] as const)("%s %s of a KJV offers %j", (book, chapter, ids) => {
    expect(chapterEditions(builtInAudioEditions, kjv, book, chapter).map((edition) => edition.id)).toEqual(ids);
  });
  test("saved recordings of this chapter and translation whose file is there", () => {
    const item = (id: string, changes: Partial<MediaItem> = {}): MediaItem => ({
      id,
      kind: "audio",
      name: id,
      fileName: `${id}.mp3`,
      mimeType: "audio/mpeg",
      bytes: 1,
      source: "",
      attribution: "",
      createdAt: 0,
      passage: { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: [] },
      verseTimings: [],
      available: true,
      ...changes,
    });
    const media = [
      item("here"),
      item("gone", { available: false }),
      item("video", { kind: "video" }),
      item("other", { passage: { abbreviation: "KJV", language: "am", bookCode: "JHN", bookName: "John", chapter: 3, verses: [] } }),
      item("loose", { passage: null }),
    ];
    expect(chapterRecordings(media, kjv, "JHN", 3).map((entry) => entry.id)).toEqual(["here"]);
  });
});
