// @vitest-environment node
import { describe, expect, test } from "vitest";
import { DailyProgressStore } from "../../stores/dailyProgressStore";
import type { DailyProgress } from "../../native/types";
import { peaceText, prayerAction, readingDay, reflectionFor, reflections, scripturePrayerFor, scripturePrayers, sourceUrlFor, thanksText } from "./daily";
import { findVerseTexts } from "./dailyVerse";
import { parseLinks } from "./outsideLinks";

describe("the daily reflections", () => {
  test("thirty reflections of one WEB verse, each with the four fixed prayer steps", () => {
    expect(reflections.map((r) => r.id)).toEqual(Array.from({ length: 30 }, (_, i) => `reflection-${String(i + 1).padStart(2, "0")}`));
    for (const r of reflections) {
      expect([r.author, r.passage.abbreviation, r.passage.language, r.passage.verses.length]).toEqual(["Eluvora", "WEB", "en", 1]);
      expect(r.prayer.map((step) => step.title)).toEqual(["Give thanks", "Be honest", "Ask for help", "Go in peace"]);
      expect(r.prayer.map((step) => step.text)).toEqual([
        thanksText,
        "God, I bring you what is difficult, unfinished, or uncertain in my life. " + r.reflection,
        "God, give me wisdom and courage for the next faithful step. " + r.devotional[1],
        peaceText,
      ]);
    }
  });

  test.each([
    ["consecutive days use consecutive reflections", "2026-03-01", "2026-03-02", 1],
    ["thirty days later the same reflection returns", "2026-03-01", "2026-03-31", 0],
    ["across the turn of 1970", "1969-12-31", "1970-01-01", 1],
  ])("%s", (_, a, b, step) => {
    const index = (date: string) => reflections.indexOf(reflectionFor(date));
    expect((index(b) - index(a) + 30) % 30).toBe(step);
  });

  test("dates before 1970 map into both cycles with a non-negative remainder", () => {
    expect(readingDay("1969-12-31")).toBe(-1);
    expect(reflectionFor("1969-12-31")).toBe(reflections[29]);
    expect(scripturePrayerFor("1969-12-31")).toBe(scripturePrayers[13]);
    expect(reflectionFor("1900-01-01")).toBeDefined();
  });

  test.each(["2026-02-30", "2026-13-01", "26-01-01", ""])("%s is refused with the sentence that asks for a valid date", (date) => {
    expect(() => reflectionFor(date)).toThrow("Choose a valid reading date.");
  });

  test.each([
    [0, "Begin prayer"],
    [1, "Continue prayer"],
    [3, "Continue prayer"],
    [4, "Pray again"],
  ])("the prayer button at step %i reads %s", (step, text) => {
    expect(prayerAction(step, "Begin prayer")).toBe(text);
  });
});

describe("the source addresses and outside links of the build", () => {
  const psalm = { reference: "Psalm 25:4–7", book: "PSA", chapter: 25, firstVerse: 4, lastVerse: 7, verses: "" };
  test.each([
    ["", ""],
    ["https://bible.example/{book}.{chapter}.{firstVerse}-{lastVerse}", "https://bible.example/PSA.25.4-7"],
    ["https://bible.example/?q={reference}", "https://bible.example/?q=Psalm%2025%3A4%E2%80%937"],
    ["http://bible.example/{book}", ""],
    ["https://eluvora.invalid/{book}", ""],
    ["not a url {book}", ""],
  ])("template %j gives %j", (template, url) => {
    expect(sourceUrlFor(template, psalm)).toBe(url);
  });

  test("only https entries with a title are kept; placeholders and junk give no links", () => {
    expect(parseLinks(undefined)).toEqual([]);
    expect(parseLinks("{")).toEqual([]);
    expect(
      parseLinks(JSON.stringify([{ title: "A", publisher: "P", url: "https://a.example/" }, { title: "B", publisher: "P", url: "javascript:alert(1)" }, { title: "C", publisher: "P", url: "https://c.invalid/" }, { title: "", publisher: "P", url: "https://d.example/" }])),
    ).toEqual([{ title: "A", publisher: "P", url: "https://a.example/" }]);
  });
});

describe("verses found in an installed Bible", () => {
  test.each([
    ["a verse of its own", ["4"], { labels: ["4"], texts: ["four"] }],
    ["a verse inside a range label", ["6"], { labels: ["5-7"], texts: ["five to seven"] }],
    ["repeated labels count once", ["5", "6"], { labels: ["5-7"], texts: ["five to seven"] }],
    ["a missing verse", ["9"], null],
    ["a blank verse", ["8"], null],
  ])("%s", (_, wanted, found) => {
    const texts = new Map([["4", "four"], ["5-7", "five to seven"], ["8", " "]]);
    expect(findVerseTexts(texts, wanted)).toEqual(found);
  });
});

describe("DailyProgressStore", () => {
  const record = (date: string, prayerStep = 0): DailyProgress => ({ date, devotionalCompleted: false, prayerStep, updatedAt: 0 });

  test("a save stamps the time, replaces the day's record and goes first; a second save meanwhile is refused", async () => {
    let finish = () => {};
    const written: DailyProgress[] = [];
    const store = new DailyProgressStore(
      async () => [record("2026-03-02", 1), record("2026-03-01", 2)],
      (progress) => {
        written.push(progress);
        return new Promise<void>((resolve) => (finish = resolve));
      },
      () => 1234,
    );
    await store.reload();
    const first = store.save({ ...record("2026-03-01"), prayerStep: 3 });
    await expect(store.save(record("2026-03-02"))).rejects.toThrow("Daily progress is still saving.");
    expect(store.getSnapshot().saving).toBe(true);
    finish();
    await first;
    expect(written).toEqual([{ date: "2026-03-01", devotionalCompleted: false, prayerStep: 3, updatedAt: 1234 }]);
    expect(store.getSnapshot().records.map((r) => [r.date, r.prayerStep])).toEqual([["2026-03-01", 3], ["2026-03-02", 1]]);
    expect(store.progressOf("2026-03-05")).toEqual(record("2026-03-05"));
  });

  test("a load that began before a save does not overwrite the saved record", async () => {
    let answer: (records: DailyProgress[]) => void = () => {};
    const store = new DailyProgressStore(() => new Promise((resolve) => (answer = resolve)), async () => null, () => 5);
    const loading = store.reload();
    await store.save(record("2026-03-01", 4));
    answer([]);
    await loading;
    expect(store.progressOf("2026-03-01").prayerStep).toBe(4);
  });

  test("a failed save is passed on and frees the store; flush waits for the last save", async () => {
    const store = new DailyProgressStore(async () => [], () => Promise.reject(new Error("Invalid daily reading progress.")));
    const failing = store.save(record("2026-03-01"));
    await store.flush();
    await expect(failing).rejects.toThrow("Invalid daily reading progress.");
    expect(store.getSnapshot().saving).toBe(false);
  });
});
