// @vitest-environment node
import { describe, expect, test } from "vitest";
import type { ContentAudioEdition, ContentCatalog, Translation } from "../native/types";
import { linkableTranslations, offeredEdition, publisherEditions, type AudioBookEdition } from "./publisherAudio";

const hosted = (id: string): ContentAudioEdition => ({
  id, name: `Hosted ${id}`, abbreviation: "PUB", language: "en", translation: "", narrator: "", timing: "", directory: "", provider: "Host", sourceUrl: "", bookCount: 0,
  textEditionIds: [], licenseUrl: "", attribution: "", books: [{ number: 43, code: "JHN", name: "John", sourceUrl: "", chapterCount: 21, downloadUrl: "", downloadBytes: 0, sha256: "", chapters: [] }],
});
const listed = (id: string): AudioBookEdition => ({ id, name: `Listed ${id}`, sourceUrl: "", language: "en", bookCount: 66, books: [], textEditionIds: [], licenseUrl: "", attribution: "" });
const catalog = (audio: ContentAudioEdition[]): ContentCatalog => ({ schema: 1, revision: "r", bibles: [], audio });

describe("the publisher audio edition list", () => {
  test("hosted editions first, then listed ones the catalog does not host; a card offers the first listed of its ids", () => {
    const list = publisherEditions(catalog([hosted("b"), hosted("a")]), [listed("a"), listed("c")]);
    expect(list.map((entry) => [entry.id, entry.name, entry.hosted !== null, entry.bookCount])).toEqual([
      ["b", "Hosted b", true, 1],
      ["a", "Hosted a", true, 1],
      ["c", "Listed c", false, 66],
    ]);
    expect(offeredEdition(list, ["x", "c", "a"])?.id).toBe("a");
    expect(offeredEdition(list, ["x"])).toBeNull();
    expect(offeredEdition(list, undefined)).toBeNull();
  });

  test("recordings link to installed Bibles that hold the book and match a named text by language and any of its abbreviations", () => {
    const edition = { ...listed("e"), textEditionIds: ["missing", "text"] };
    const bibles = [{ id: "text", name: "Text", abbreviation: "NEW", legacyAbbreviations: ["OLD"], language: "en" }];
    const translation = (id: number, abbreviation: string, language: string, codes: string[]): Translation => ({ id, name: `${id}`, abbreviation, language, attribution: "", direction: "ltr", books: codes.map((code) => ({ code, name: code, chapters: [1] })) });
    const installed = [translation(1, "new", "en", ["JHN"]), translation(2, "OLD", "EN", ["JHN"]), translation(3, "NEW", "am", ["JHN"]), translation(4, "NEW", "en", ["GEN"]), translation(5, "KJV", "en", ["JHN"])];
    expect(linkableTranslations(edition, "JHN", installed, bibles).map((entry) => entry.id)).toEqual([1, 2]);
  });
});
