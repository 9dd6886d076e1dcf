// @vitest-environment node
import { describe, expect, test } from "vitest";
import type { MediaItem } from "../native/types";
import { builtInAudioEditions, type AudioEdition } from "../native/contentCatalog";
import { downloadsWhole, editionPlan, editionPlanText, itemBook, matches, savedCollections } from "./audioLibrary";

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
  passage: null,
  verseTimings: [],
  available: true,
  ...changes,
});
const passage = (bookCode: string, bookName: string, chapter: number, abbreviation = "WEB") => ({ abbreviation, language: "en", bookCode, bookName, chapter, verses: [] });
const kjv = builtInAudioEditions.find((edition) => edition.id === "kjv-elwyth")!;

describe("the book of a saved recording", () => {
  test.each([
    ["the passage", item("x", { passage: passage("ROM", "Romans", 8) }), { code: "ROM", name: "Romans", chapter: 8 }],
    ["the attribution's tail", item("upload-1", { attribution: "Publisher audio. Book: 1 John. Chapter: 4." }), { code: "1JN", name: "1 John", chapter: 4 }],
    ["the id's tail", item("kjv-elwyth-JHN-3"), { code: "JHN", name: "John", chapter: 3 }],
    ["an id tail that is no book", item("kjv-elwyth-XYZ-3"), null],
    ["nothing at all", item("sermon-recording"), null],
  ])("from %s", (_, entry, book) => {
    expect(itemBook(entry)).toEqual(book);
  });
});

describe("saved audio collections", () => {
  test("edition, then installed translation, then other recordings last; books in canon order, tracks by chapter then newest", () => {
    const items = [
      item("kjv-elwyth-JHN-3", { createdAt: 1 }),
      item("kjv-elwyth-GEN-2"),
      item("kjv-elwyth-JHN-1"),
      item("imported-a", { passage: passage("PSA", "Psalms", 23), createdAt: 1 }),
      item("imported-b", { passage: passage("PSA", "Psalms", 23), createdAt: 5 }),
      item("loose-talk", { createdAt: 3 }),
      item("a-video", { kind: "video", passage: passage("PSA", "Psalms", 23) }),
      item("imported-c", { passage: passage("PSA", "Psalms", 1, "NONE") }),
    ];
    const collections = savedCollections(items, [kjv], [{ abbreviation: "web", language: "en", name: "World English Bible" }]);
    expect(collections.map((entry) => [entry.key, entry.name, entry.count])).toEqual([
      [`edition:${kjv.id}`, kjv.translation, 3],
      ["en:web", "World English Bible", 2],
      ["other", "Other recordings", 2],
    ]);
    expect(collections[0].books.map((book) => [book.code, book.tracks.map((track) => track.item.id)])).toEqual([
      ["GEN", ["kjv-elwyth-GEN-2"]],
      ["JHN", ["kjv-elwyth-JHN-1", "kjv-elwyth-JHN-3"]],
    ]);
    expect(collections[1].books[0].tracks.map((track) => track.item.id)).toEqual(["imported-b", "imported-a"]);
    expect(collections[2].loose.map((track) => track.item.id)).toEqual(["loose-talk"]);
    expect(collections[2].books.map((book) => book.code)).toEqual(["PSA"]);
  });

  test("a publisher edition gathers its downloads by id (\"_\" read as \"-\") and its imports by attribution, ahead of the passage's translation", () => {
    const publisher = [{ id: "pub_audio", name: "Publisher Audio", sourceUrl: "", language: "en", bookCount: 1, books: [], textEditionIds: [], licenseUrl: "", attribution: "Read by the publisher.", provider: "" }];
    const items = [
      item("pub-audio-GEN-1"),
      item("random-uuid", { attribution: "Read by the publisher. Book: Genesis. Chapter: 2.", passage: passage("GEN", "Genesis", 2) }),
      item("other-uuid", { attribution: "Read by the publisher, abridged. Book: Genesis. Chapter: 3.", passage: passage("GEN", "Genesis", 3) }),
    ];
    const collections = savedCollections(items, [], [{ abbreviation: "web", language: "en", name: "World English Bible" }], publisher);
    expect(collections.map((entry) => [entry.key, entry.name, entry.detail, entry.count])).toEqual([
      ["edition:pub_audio", "Publisher Audio", "WordProject", 2],
      ["en:web", "World English Bible", "web", 1],
    ]);
    expect(collections[0].books[0].tracks.map((track) => track.chapter)).toEqual([1, 2]);
  });

  test("an edition whose id begins another edition's id does not take its recordings", () => {
    const short: AudioEdition = { ...kjv, id: "kjv", translation: "Short" };
    const collections = savedCollections([item("kjv-elwyth-JHN-3"), item("kjv-JHN-3")], [short, kjv], []);
    expect(collections.map((entry) => [entry.name, entry.count])).toEqual([
      ["King James Version", 1],
      ["Short", 1],
    ]);
  });
});

test.each([
  ["", "anything", true],
  ["genese", "Genèse", true],
  ["  JOHN ", "John 3", true],
  ["mark", "John", false],
])("the search %j in %j matches: %s", (query, text, expected) => {
  expect(matches(query, text)).toBe(expected);
});

describe("the whole-edition download plan", () => {
  const chapter = (number: number, bytes: number) => ({ chapter: number, url: "", bytes, sha256: "" });
  const hosted = (bytes: number[]): AudioEdition => ({
    ...kjv,
    id: "hosted",
    timing: "none",
    books: [{ number: 57, code: "PHM", name: "Philemon", sourceUrl: "", chapterCount: 1, downloadUrl: "", downloadBytes: 0, sha256: "", chapters: [chapter(1, bytes[0])] }, { number: 64, code: "3JN", name: "3 John", sourceUrl: "", chapterCount: 1, downloadUrl: "", downloadBytes: 0, sha256: "", chapters: [chapter(1, bytes[1])] }],
  });
  const english = (text: string) => text;
  test.each([
    ["the 66 books without sizes, a saved chapter and an unavailable one", kjv, [item("kjv-elwyth-GEN-1"), item("kjv-elwyth-GEN-2", { available: false })], { total: 1189, remaining: 1188, bytes: null },
      "KJV. 1188 of 1189 chapters to download. Audio is saved to this device. You can stop the download and continue later."],
    ["hosted chapters with sizes, in MB", hosted([1_200_000, 2_345_678]), [], { total: 2, remaining: 2, bytes: 3_545_678 },
      "KJV. 2 of 2 chapters to download. About 3.5 MB of audio to save. You can stop the download and continue later."],
    ["only the unsaved chapters count, in GB from 1,000,000,000 bytes", hosted([1_000_000_000, 1_234_567_890]), [item("hosted-PHM-1")], { total: 2, remaining: 1, bytes: 1_234_567_890 },
      "KJV. 1 of 2 chapters to download. About 1.23 GB of audio to save. You can stop the download and continue later."],
    ["a chapter without a size makes the size unknown", hosted([1_000_000, 0]), [], { total: 2, remaining: 2, bytes: null },
      "KJV. 2 of 2 chapters to download. Audio is saved to this device. You can stop the download and continue later."],
  ])("%s", (_, edition, items, plan, text) => {
    expect(editionPlan(edition, items)).toEqual(plan);
    expect(editionPlanText("KJV", plan, english)).toBe(text);
  });

  test("only editions hosted in the catalog or with timings download whole", () => {
    expect([downloadsWhole(kjv), downloadsWhole({ ...kjv, timing: "none" }), downloadsWhole(hosted([1, 1]))]).toEqual([true, false, true]);
  });
});
