// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { SavedPassage, Translation } from "../native/types";
import { buildCustomPlan, markPassage, planProgress, todaysTarget, type ReadingPlan } from "./plans";
import { reminderDue } from "./reminder";
import type { SelectedVerse } from "../reader/verseActions";
import type { CatalogRow } from "../native/catalogRows";
import { buildQuotation, cardFileBase, cardLayout, cardTemplates, contrastColor, drawCard, mapVerseLabels, photoFileProblem, photoOverlay, quotationAttribution, wrapLines, type CardDesign, type Quotation } from "./verseCard";
import { addDays, dayNumber, passageLabel, resolvePassage } from "./savedPassage";

const passage = (verses: string[], chapter = 3): SavedPassage => ({ abbreviation: "WEB", language: "en", bookCode: "JHN", bookName: "John", chapter, verses });

const bible: Translation = {
  id: 7, name: "World English Bible", abbreviation: "web", language: "EN", attribution: "", direction: "ltr",
  books: [
    { code: "GEN", name: "Genesis", chapters: [1, 2] },
    { code: "MRK", name: "Mark", chapters: [0, 1, 2, 3] },
    { code: "JHN", name: "John", chapters: [1, 2, 3] },
  ],
};

describe("saved passages", () => {
  it.each([
    [[], "John 3"],
    [["16"], "John 3:16"],
    [["1", "2", "3", "5"], "John 3:1–3, 5"],
    [["1", "2", "4", "5", "7"], "John 3:1–2, 4–5, 7"],
    [["3a", "4", "5"], "John 3:3a, 4–5"],
  ])("labels %j as %s", (verses, label) => expect(passageLabel(passage(verses))).toBe(label));

  it.each([
    ["another letter case of abbreviation and language", passage(["16", "17"]), { translationId: 7, bookCode: "JHN", chapter: 3, verse: "16" }],
    ["a whole chapter has no verse", passage([]), { translationId: 7, bookCode: "JHN", chapter: 3 }],
    ["a chapter the Bible lacks", passage([], 22), null],
    ["another Bible", { ...passage([]), abbreviation: "KJV" }, null],
  ])("resolves %s", (_what, p, expected) => expect(resolvePassage(p, [bible])).toEqual(expected));

  it.each([
    ["1970-01-01", 0],
    ["1969-12-31", -1],
    ["2024-02-29", 19782],
    ["2023-02-29", null],
    ["2024-13-01", null],
    ["2024-1-01", null],
  ])("day number of %s", (date, n) => expect(dayNumber(date)).toBe(n));
});

function plan(completed: (number | null)[][], startDate = "2026-03-01", archived = false): ReadingPlan {
  return { id: "p", title: "Plan", startDate, archived, days: completed.map((c) => ({ passages: c.map(() => passage([])), completed: c })) };
}

describe("plan schedule", () => {
  // An unread passage, typed for the case tables.
  const u: number | null = null;
  it.each([
    ["before the start", plan([[u]]), "2026-02-28", null],
    ["first day", plan([[u], [u]]), "2026-03-01", { day: 0, passage: 0 }],
    ["catch-up: a missed day comes before today's", plan([[1, u], [u], [u]]), "2026-03-03", { day: 0, passage: 1 }],
    ["today's reading once earlier days are done", plan([[1], [2], [u]]), "2026-03-03", { day: 2, passage: 0 }],
    ["reading ahead leaves nothing due", plan([[1], [u]]), "2026-03-01", null],
    ["after the last day the last day counts", plan([[1], [u]]), "2027-01-01", { day: 1, passage: 0 }],
    ["paused", plan([[u]], "2026-03-01", true), "2026-03-05", null],
    ["all read", plan([[1], [2]]), "2026-03-09", null],
  ])("target: %s", (_what, p, today, expected) => expect(todaysTarget(p, today)).toEqual(expected));

  it.each([
    [[[null, null]], { complete: 0, total: 2, percent: 0 }],
    [[[1, null, null]], { complete: 1, total: 3, percent: 33 }],
    [[Array.from({ length: 200 }, (_, i): number | null => (i < 199 ? 1 : null))], { complete: 199, total: 200, percent: 99 }],
    [[[1], [2]], { complete: 2, total: 2, percent: 100 }],
    [[], { complete: 0, total: 0, percent: 0 }],
  ])("progress of %j", (completed, expected) => expect(planProgress(plan(completed as (number | null)[][]))).toEqual(expected));

  it("marking keeps an earlier completion time and unmarking clears it", () => {
    const p = plan([[5, null]]);
    expect(markPassage(p, 0, 0, true, 99).days[0].completed).toEqual([5, null]);
    expect(markPassage(p, 0, 1, true, 99).days[0].completed).toEqual([5, 99]);
    expect(markPassage(p, 0, 0, false, 99).days[0].completed).toEqual([null, null]);
  });

  it("builds custom plans from chapters above 0 in book order, the last day shorter", () => {
    const built = buildCustomPlan({ title: "  Gospels  ", startDate: "2026-03-01", bible, set: "gospels", chaptersPerDay: 2 }, () => "id-1");
    if (typeof built === "string") throw new Error(built);
    expect(built.title).toBe("Gospels");
    expect(built.days.map((d) => d.passages.map(passageLabel))).toEqual([["Mark 1", "Mark 2"], ["Mark 3", "John 1"], ["John 2", "John 3"]]);
    expect(built.days.every((d) => d.completed.every((c) => c === null))).toBe(true);
    expect(built.days[0].passages[0]).toMatchObject({ abbreviation: "web", language: "EN" });
  });

  it.each([
    [{ chaptersPerDay: 0 }, "Choose between 1 and 10 chapters per day."],
    [{ chaptersPerDay: 11 }, "Choose between 1 and 10 chapters per day."],
    [{ set: "REV" }, "This Bible has no chapters for the selected reading plan."],
    [{ title: "   " }, "Enter a plan name and a valid start date."],
    [{ title: "x".repeat(121) }, "Enter a plan name and a valid start date."],
    [{ startDate: "2026-02-30" }, "Enter a plan name and a valid start date."],
  ])("refuses %j", (change, message) => {
    expect(buildCustomPlan({ title: "Mine", startDate: "2026-03-01", bible, set: "all", chaptersPerDay: 1, ...change }, () => "x")).toBe(message);
  });

  it("a 7-day plan's dates follow the start date", () => expect(addDays("2026-02-26", 6)).toBe("2026-03-04"));
});

describe("reading reminder", () => {
  // A fake clock: local times on two consecutive days.
  const at = (day: number, hours: number, minutes: number) => new Date(2026, 2, day, hours, minutes);
  const base = { enabled: true, time: "07:30", dismissedOn: null, readerShown: false };
  it.each([
    ["just before the time", at(1, 7, 29), "2026-03-01", base, false],
    ["at the time", at(1, 7, 30), "2026-03-01", base, true],
    ["late in the evening", at(1, 23, 59), "2026-03-01", base, true],
    ["dismissed today", at(1, 9, 0), "2026-03-01", { ...base, dismissedOn: "2026-03-01" }, false],
    ["the next day before the time", at(2, 7, 0), "2026-03-02", { ...base, dismissedOn: "2026-03-01" }, false],
    ["the next day at the time again", at(2, 7, 30), "2026-03-02", { ...base, dismissedOn: "2026-03-01" }, true],
    ["off", at(1, 9, 0), "2026-03-01", { ...base, enabled: false }, false],
    ["over the reader", at(1, 9, 0), "2026-03-01", { ...base, readerShown: true }, false],
    ["a broken time falls back to 08:00", at(1, 7, 59), "2026-03-01", { ...base, time: "7:30" }, false],
  ])("%s", (_what, now, today, input, due) => expect(reminderDue({ ...input, now, today })).toBe(due));
});

describe("verse card text", () => {
  // One unit of width per character, so the limits are easy to read.
  const measure = (s: string) => [...s].length;
  it.each([
    ["words fill lines greedily", "aa bb cc dd", 5, ["aa bb", "cc dd"]],
    ["a source line break ends the line", "aa\nbb cc", 5, ["aa", "bb cc"]],
    ["a word wider than the limit is broken", "abcdefgh ij", 3, ["abc", "def", "gh", "ij"]],
    ["an empty source line stays", "aa\n\nbb", 5, ["aa", "", "bb"]],
  ])("%s", (_what, text, limit, lines) => expect(wrapLines(text, measure, limit)).toEqual(lines));

  const verse = (label: string, extra: Partial<SelectedVerse> = {}): SelectedVerse => ({
    translationId: 1, bookCode: "JHN", chapter: 3, bookName: "John", abbreviation: "WEB", direction: "ltr", language: "en", verse: label, text: `text ${label}`, ...extra,
  });
  it("builds the quotation and the file name of several verses", () => {
    const q = buildQuotation([verse("16"), verse("17")], "  Public domain.  ");
    expect(q).toEqual({
      reference: "John 3:16–17 (WEB)", text: "16 text 16\n\n17 text 17", attribution: "Public domain.", language: "en", direction: "ltr",
      quotation: "16 text 16\n\n17 text 17\n\n— John 3:16–17 (WEB)\n\nPublic domain.",
    });
    expect(cardFileBase([verse("1a"), verse("2")])).toBe("eluvora-JHN-3-1a-2");
    expect(cardFileBase([verse("1", { bookCode: "J/N" })])).toBe("eluvora-JN-3-1");
  });
  // The catalog rows here are the build's own hosted ones (KJV public domain, the 1954 Amharic Bible).
  const kjvNotice = "King James Version (1769 standardized text), public domain. Text from the SWORD module engKJV2006eb (eBible.org), as packaged in Debian's sword-text-kjv.";
  it.each([
    ["a public-domain catalog Bible's own notice is left off", { abbreviation: "kjv", language: "EN", attribution: ` ${kjvNotice} ` }, [], ""],
    ["a changed notice of that Bible stays", { abbreviation: "KJV", language: "en", attribution: "KJV, printed by me." }, [], "KJV, printed by me."],
    ["the 1954 Amharic Bible's notice is left off whatever the translation", { abbreviation: "AMH", language: "am", attribution: "1954 Amharic Bible." }, [], ""],
    ["a Bible the catalogs do not know keeps its notice", { abbreviation: "ZZZ", language: "en", attribution: " Mine. " }, [], "Mine."],
    ["a content-catalog row under publisher terms keeps the notice", { abbreviation: "PUB", language: "en", attribution: "Pub." }, [{ id: "pub", abbreviation: "PUB", language: "en", license: "Publisher terms apply", attribution: "Pub." }], "Pub."],
    ["a content-catalog row in the public domain leaves it off", { abbreviation: "PUB", language: "en", attribution: "Pub." }, [{ id: "pub", abbreviation: "PUB", language: "en", license: "Public domain", attribution: "Pub." }], ""],
  ])("quotation attribution: %s", (_case, translation, content, expected) => {
    expect(quotationAttribution(translation, content as CatalogRow[])).toBe(expected);
  });
  it("refuses verses of two chapters", () => {
    expect(buildQuotation([verse("16"), verse("1", { chapter: 4 })], "")).toBe("Choose verses from one Bible chapter to share.");
    expect(buildQuotation([], "")).toBe("Choose verses from one Bible chapter to share.");
  });
});

describe("verse card photos", () => {
  it.each([
    ["#ffffff", "#181818"],
    ["#f2e8d8", "#181818"],
    ["#777777", "#181818"],
    ["#757575", "#ffffff"],
    ["#22232a", "#ffffff"],
    ["#000000", "#ffffff"],
  ])("text on %s is %s", (background, text) => expect(contrastColor(background)).toBe(text));

  it.each([
    ["light text gets the dark veil", "#fff8e8", "rgba(13, 20, 17, 0.72)"],
    ["dark text gets the light veil", "#2c2920", "rgba(255, 253, 245, 0.82)"],
  ])("%s", (_what, text, overlay) => expect(photoOverlay(text)).toBe(overlay));

  it.each([
    ["a JPEG of exactly 12 MB", { type: "image/jpeg", size: 12_000_000 }, null],
    ["a WebP", { type: "image/webp", size: 10 }, null],
    ["one byte too many", { type: "image/png", size: 12_000_001 }, "Choose a JPG, PNG, or WebP photo under 12 MB."],
    ["a GIF", { type: "image/gif", size: 10 }, "Choose a JPG, PNG, or WebP photo under 12 MB."],
    ["an unknown type", { type: "", size: 10 }, "Choose a JPG, PNG, or WebP photo under 12 MB."],
  ])("%s", (_what, file, problem) => expect(photoFileProblem(file)).toBe(problem));

  // A canvas whose 2-D context records what is drawn.
  function recordingCanvas() {
    const calls: string[] = [];
    const context = {
      fillStyle: "",
      font: "",
      globalAlpha: 1,
      measureText: (text: string) => ({ width: text.length * 10 }),
      fillRect: (...args: number[]) => calls.push(`fillRect ${context.fillStyle} ${args.join(",")}`),
      drawImage: (_image: unknown, ...args: number[]) => calls.push(`drawImage ${args.join(",")}`),
      fillText: () => {},
      strokeRect: () => {},
      createLinearGradient: () => ({ addColorStop: () => {} }),
    };
    return { calls, canvas: { width: 0, height: 0, getContext: () => context } as unknown as HTMLCanvasElement };
  }
  const q: Quotation = { reference: "John 3:16 (WEB)", text: "For God so loved the world", attribution: "", language: "en", direction: "ltr", quotation: "" };
  const stillness = cardTemplates.find((design) => design.name === "Stillness")!;

  it.each([
    ["a wide photo is cut at the sides", "square", { width: 2000, height: 1000 }, "drawImage -540,0,2160,1080"],
    ["a tall photo is cut at top and bottom", "square", { width: 1000, height: 2000 }, "drawImage 0,-540,1080,2160"],
    ["a landscape photo on a story card", "story", { width: 1080, height: 810 }, "drawImage -740,0,2560,1920"],
  ] as const)("%s, then veiled", (_what, format, size, drawn) => {
    const { calls, canvas } = recordingCanvas();
    expect(drawCard(canvas, q, stillness, format, size as unknown as HTMLImageElement)).toBe(true);
    const height = format === "story" ? 1920 : 1080;
    expect(calls.slice(0, 3)).toEqual([`fillRect #181818 0,0,1080,${height}`, drawn, `fillRect rgba(13, 20, 17, 0.72) 0,0,1080,${height}`]);
  });
});

describe("verse card layout", () => {
  // Every character is half the font size wide, so widths follow from the text and the font.
  const measure = (font: string, text: string) => [...text].length * (Number(/(\d+)px/.exec(font)![1]) / 2);
  const linen = cardTemplates[0];
  const card = (text: string, extra: Partial<Quotation> = {}): Quotation => ({ reference: "John 3:16 (WEB)", text, attribution: "", language: "en", direction: "ltr", quotation: "", ...extra });
  const shortLines = (n: number) => Array.from({ length: n }, () => "a").join("\n");

  it("wraps at 864 px, centres the text in the room left by the margins and places the reference 34 px below", () => {
    const layout = cardLayout(card("For God so loved the world"), linen, "square", measure);
    expect(layout).toEqual({
      height: 1080, size: 68, x: 540, direction: "ltr", alignment: "center",
      // Room 1080 − 104 − 104 − 43 − 34 = 795; two lines of ceil(68 × 1.27) = 87 start at 414.5.
      lines: [
        { text: "For God so loved the", y: 458, font: '68px "EB Garamond Variable", "Noto Sans Ethiopic", Georgia, serif' },
        { text: "world", y: 545, font: '68px "EB Garamond Variable", "Noto Sans Ethiopic", Georgia, serif' },
        { text: "John 3:16 (WEB)", y: 644, font: '600 30px "Inter Variable", "Noto Sans Ethiopic", sans-serif' },
      ],
      frame: { x: 50, y: 50, width: 980, height: 980, lineWidth: 2, alpha: 0.32 },
    });
  });

  it("leaves 20 px and 32 px lines for the attribution, in the clean Ethiopic face for Amharic", () => {
    const design: CardDesign = { ...linen, style: "bold", frame: false };
    const layout = cardLayout(card("ቃል", { attribution: "Public domain.", language: "am" }), design, "portrait", measure);
    if (typeof layout === "string") throw new Error(layout);
    // Room 1350 − 120 − 116 − (43 + 20 + 32) − 34 = 985; one line of 87 starts at 569.
    expect(layout.lines.map((line) => [line.text, line.y, line.font])).toEqual([
      ["ቃል", 612.5, '700 68px "Noto Serif Ethiopic Variable", "Noto Sans Ethiopic", serif'],
      ["John 3:16 (WEB)", 711.5, '600 30px "Noto Sans Ethiopic", sans-serif'],
      ["Public domain.", 769, '23px "Noto Sans Ethiopic", sans-serif'],
    ]);
    expect(layout.frame).toBeNull();
  });

  it.each([
    ["ten lines shrink a square card to 62", 10, "square", 62],
    ["eighteen lines just fit a square card at 34", 18, "square", 34],
    ["twenty-four lines fit a story card at 46", 24, "story", 46],
    ["twenty-four lines do not fit a square card", 24, "square", "Choose a taller format or fewer verses. You can still copy the full quotation."],
  ] as const)("%s", (_what, lines, format, size) => {
    const layout = cardLayout(card(shortLines(lines)), linen, format, measure);
    expect(typeof layout === "string" ? layout : layout.size).toBe(size);
  });

  it.each([
    ["center", "ltr", 540],
    ["start", "ltr", 108],
    ["end", "ltr", 972],
    ["start", "rtl", 972],
    ["end", "rtl", 108],
  ] as const)("%s alignment in %s text is anchored at %i", (alignment, direction, x) => {
    const layout = cardLayout(card("a", { direction }), { ...linen, alignment }, "square", measure);
    expect(typeof layout !== "string" && [layout.x, layout.direction]).toEqual([x, direction]);
  });
});

describe("verse labels in another Bible version", () => {
  const chapter = (...labels: string[]) => ({ order: labels, texts: new Map(labels.map((label) => [label, label === "7" ? " " : `text ${label}`])) });
  it.each([
    ["the same labels", ["16", "17"], chapter("15", "16", "17"), ["16", "17"]],
    ["a verse inside a joined range", ["4"], chapter("3", "4-5", "6"), ["4-5"]],
    ["a range over single verses", ["4-6"], chapter("3", "4", "5", "6"), ["4", "5", "6"]],
    ["an en-dash range", ["4–5"], chapter("4", "5"), ["4", "5"]],
    ["two verses of one joined range taken once", ["4", "5"], chapter("4-5"), ["4-5"]],
    ["a range with a missing verse", ["4-6"], chapter("4", "6"), null],
    ["a missing verse", ["40"], chapter("39"), null],
    ["a lettered verse that is not there", ["1a"], chapter("1", "2"), null],
    ["a verse without text", ["7"], chapter("6", "7"), null],
  ])("%s", (_what, chosen, target, mapped) => expect(mapVerseLabels(chosen, target)).toEqual(mapped));
});
