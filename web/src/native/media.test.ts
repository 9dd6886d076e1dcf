// @vitest-environment node
import { describe, expect, it } from "vitest";
import { editionOfMedia, isImportableMedia, timedEditionOf } from "./media";
import { toBase64 } from "./uploads";

describe("media import", () => {
  it.each([
    [{ name: "SONG.MP3", size: 100_000_001 }, false],
    [{ name: "SONG.MP3", size: 100_000_000 }, true],
    [{ name: "lesson.MP4", size: 100_000_000 }, true],
    [{ name: "clip.mov", size: 10 }, false],
  ])("%o importable: %s", (file, expected) => {
    expect(isImportableMedia(file)).toBe(expected);
  });

  it("encodes bytes across slice boundaries like one encoding of the whole", () => {
    const bytes = new Uint8Array(70_000).map((_, index) => index % 251);
    expect(toBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});

describe("editions of media items", () => {
  it("gives a chapter recording of bsb-tarvell to that edition", () => {
    expect(editionOfMedia("bsb-tarvell-JHN-3")?.id).toBe("bsb-tarvell");
    expect(editionOfMedia("imported-1234")).toBeUndefined();
  });

  it("supports timings only when the passage matches the edition", () => {
    const passage = { abbreviation: "bsb", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: [] };
    expect(timedEditionOf({ id: "bsb-tarvell-JHN-3", kind: "audio", passage })?.id).toBe("bsb-tarvell");
    expect(timedEditionOf({ id: "bsb-tarvell-JHN-3", kind: "audio", passage: { ...passage, abbreviation: "KJV" } })).toBeUndefined();
    expect(timedEditionOf({ id: "amh-wordproject-JHN-3", kind: "audio", passage: { ...passage, abbreviation: "WP-AM", language: "am" } })).toBeUndefined();
  });
});
