// @vitest-environment node
// Reading a cross reference's verses from the installed Bibles: which edition wins, where a range
// is cut, when a passage counts as incomplete, and the chapter cache.
import { describe, expect, it } from "vitest";
import type { Translation } from "../../native/types";
import type { Chapter } from "../../reader/content";
import { para, verse, verseEnd } from "../../reader/testNodes";
import { chapterCache, loadReferencePassage, type ReadChapter } from "./referencePassage";

const bible = (id: number, abbreviation: string, books: Array<[string, number[]]>): Translation => ({
  id,
  name: abbreviation,
  abbreviation,
  language: "en",
  attribution: "",
  direction: "ltr",
  books: books.map(([code, chapters]) => ({ code, name: code, chapters })),
});

const chapterOf = (labels: string[]): Chapter =>
  ({ number: 1, content: [para("p", ...labels.flatMap((label) => [verse(label), `text ${label}`, verseEnd(label)]))] }) as unknown as Chapter;

const numbered = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => String(from + i));

/** Chapters by "id/book/chapter"; a missing key fails the read. */
function reader(chapters: Record<string, string[]>): ReadChapter & { reads: string[] } {
  const reads: string[] = [];
  const read = async (translationId: number, bookCode: string, chapter: number) => {
    const key = `${translationId}/${bookCode}/${chapter}`;
    reads.push(key);
    const labels = chapters[key];
    if (!labels) throw new Error(`no chapter ${key}`);
    return chapterOf(labels);
  };
  return Object.assign(read, { reads });
}

const at = (bookCode: string, chapter: number, verse: string) => ({ bookCode, chapter, verse });
const ref = (start: ReturnType<typeof at>, end = start) => ({ start, end });

describe("reference passages", () => {
  const kjv = bible(1, "KJV", [["JHN", [1, 2, 3, 21]], ["ACT", [1]]]);
  const web = bible(2, "WEB", [["JHN", [1, 2, 3, 4, 21]], ["ACT", [1]]]);
  const chapters = {
    "1/JHN/3": ["16", "17", "19"],
    "2/JHN/3": numbered(1, 36),
    "2/JHN/4": numbered(1, 54),
    "2/JHN/21": numbered(1, 25),
    "2/ACT/1": numbered(1, 26),
    "1/JHN/21": numbered(1, 25),
    "1/ACT/1": ["1", "2-3", "4"],
  };

  it("takes the first edition that holds the whole range, source first", async () => {
    const cases: Array<{ name: string; reference: ReturnType<typeof ref>; source: number; edition: string; shown: string[]; incomplete?: boolean }> = [
      { name: "the source holds it", reference: ref(at("JHN", 3, "16"), at("JHN", 3, "17")), source: 1, edition: "KJV", shown: ["3:16", "3:17"] },
      { name: "a gap in the source moves on", reference: ref(at("JHN", 3, "16"), at("JHN", 3, "19")), source: 1, edition: "WEB", shown: ["3:16", "3:17", "3:18", "3:19"] },
      { name: "the source is tried first even when listed later", reference: ref(at("JHN", 3, "17")), source: 2, edition: "WEB", shown: ["3:17"] },
      { name: "a range label covers the numbers it spans", reference: ref(at("ACT", 1, "3"), at("ACT", 1, "4")), source: 1, edition: "KJV", shown: ["1:2-3", "1:4"] },
      { name: "a chapter missing from the source moves on", reference: ref(at("JHN", 3, "36"), at("JHN", 4, "1")), source: 1, edition: "WEB", shown: ["3:36", "4:1"] },
      { name: "across books", reference: ref(at("JHN", 21, "25"), at("ACT", 1, "1")), source: 1, edition: "KJV", shown: ["21:25", "1:1"] },
    ];
    for (const { name, reference, source, edition, shown, incomplete = false } of cases) {
      const passage = await loadReferencePassage(reference, [kjv, web], source, reader(chapters));
      expect(passage.translation.abbreviation, name).toBe(edition);
      expect(passage.verses.map((v) => `${v.chapter}:${v.label}`), name).toEqual(shown);
      expect(passage.incomplete, name).toBe(incomplete);
    }
  });

  it("gives a partial passage, a read failure or the not-available sentence when nothing holds it whole", async () => {
    const partial = await loadReferencePassage(ref(at("JHN", 3, "16"), at("JHN", 3, "19")), [kjv], 1, reader(chapters));
    expect(partial.incomplete).toBe(true);
    expect(partial.verses.map((v) => v.label)).toEqual(["16", "17", "19"]);

    // A jump between two chapters of one book is incomplete too (WEB lacks nothing, KJV lacks 4).
    const gapBible = bible(3, "GAP", [["JHN", [3, 5]]]);
    const jumped = await loadReferencePassage(ref(at("JHN", 3, "36"), at("JHN", 5, "1")), [gapBible], 3, reader({ "3/JHN/3": numbered(1, 36), "3/JHN/5": numbered(1, 47) }));
    expect(jumped.incomplete).toBe(true);

    await expect(loadReferencePassage(ref(at("JHN", 3, "16")), [bible(4, "X", [["JHN", [3]]])], 4, reader({}))).rejects.toThrow("no chapter 4/JHN/3");
    await expect(loadReferencePassage(ref(at("ROM", 1, "1")), [kjv, web], 1, reader(chapters))).rejects.toThrow("This passage is not available in your installed Bibles.");
    // The end book before the start book holds nothing.
    await expect(loadReferencePassage(ref(at("ACT", 1, "1"), at("JHN", 3, "16")), [kjv], 1, reader(chapters))).rejects.toThrow("This passage is not available in your installed Bibles.");
    for (const reference of [ref(at("JHN", 3, "16a")), ref(at("JHN", 3, "16"), at("JHN", 3, "17-18"))]) {
      await expect(loadReferencePassage(reference, [kjv], 1, reader(chapters))).rejects.toThrow("This reference numbering is not supported.");
    }
  });

  it("cuts a long range at thirty verses until the whole range is asked for", async () => {
    const long = ref(at("JHN", 3, "30"), at("JHN", 4, "40"));
    const cut = await loadReferencePassage(long, [web], 2, reader(chapters));
    expect(cut.verses).toHaveLength(30);
    expect(cut.hasMore).toBe(true);
    expect(cut.incomplete).toBe(false);
    expect(cut.spansChapters).toBe(true);
    const whole = await loadReferencePassage(long, [web], 2, reader(chapters), true);
    expect(whole.verses).toHaveLength(47);
    expect(whole.hasMore).toBe(false);
    expect(whole.verses.at(-1)).toMatchObject({ chapter: 4, label: "40", text: "text 40" });

    const exactly = await loadReferencePassage(ref(at("JHN", 4, "1"), at("JHN", 4, "30")), [web], 2, reader(chapters));
    expect([exactly.verses.length, exactly.hasMore]).toEqual([30, false]);
  });

  it("reads each chapter once and tries a failed read again", async () => {
    let fail = true;
    const inner = reader(chapters);
    const cached = chapterCache((id, book, chapter) => (fail ? Promise.reject(new Error("busy")) : inner(id, book, chapter)));
    await expect(cached(1, "JHN", 3)).rejects.toThrow("busy");
    fail = false;
    await cached(1, "JHN", 3);
    await cached(1, "JHN", 3);
    expect(inner.reads).toEqual(["1/JHN/3"]);
  });
});
