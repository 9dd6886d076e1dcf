// @vitest-environment node
import { describe, expect, it } from "vitest";
import { findInPdf, normalizeQuery, pageNumberOf, snippetAt, type FindStatus } from "./pdfFind";

async function run(pages: string[], query: string) {
  const statuses: FindStatus[] = [];
  const last = await findInPdf(pages.length, async (page) => pages[page - 1], query, (status) => statuses.push(status), new AbortController().signal);
  return { last, statuses };
}

describe("finding text in a PDF", () => {
  it("counts the first match of each page, literally, case-insensitively and across line breaks", async () => {
    const { last } = await run(["In the beginning God created", "no match here", "the heaven and\nthe earth. And the EARTH was", "a.c"], "the  earth");
    expect(last?.hits).toEqual([{ page: 3, snippet: "the heaven and the earth. And the EARTH was" }]);
    expect([last?.done, last?.stoppedEarly]).toEqual([true, false]);
    // A dot in the query is a dot, not any character.
    expect((await run(["abc", "a.c"], "a.c")).last?.hits.map((hit) => hit.page)).toEqual([2]);
  });

  it("stops after 250 matched pages and reports progress every 20 pages", async () => {
    const { last, statuses } = await run(Array.from({ length: 300 }, () => "grace"), "GRACE");
    expect([last?.hits.length, last?.scanned, last?.stoppedEarly]).toEqual([250, 250, true]);
    const quiet = await run(Array.from({ length: 45 }, () => "nothing"), "grace");
    expect(quiet.statuses.map((status) => [status.scanned, status.done])).toEqual([[20, false], [40, false], [45, true]]);
    expect(statuses.length).toBeGreaterThan(250);
  });

  it("cuts snippets to 55 characters before and 85 after the match", () => {
    const text = `${"a".repeat(100)}MATCH${"b".repeat(100)}`;
    expect(snippetAt(text, 100, 5)).toBe(`…${"a".repeat(55)}MATCH${"b".repeat(85)}…`);
    expect(snippetAt("short MATCH text", 6, 5)).toBe("short MATCH text");
    expect(normalizeQuery(`  ${"x".repeat(250)}`)).toHaveLength(198);
  });

  it("searches nothing for a blank query and stops when cancelled", async () => {
    expect((await run(["grace"], "   ")).last).toBeNull();
    const controller = new AbortController();
    let read = 0;
    const result = await findInPdf(100, async () => (++read === 3 && controller.abort(), "grace"), "grace", () => undefined, controller.signal);
    expect([result, read]).toEqual([null, 3]);
  });

  it.each([
    ["7", 10, 7],
    [" 10 ", 10, 10],
    ["0", 10, null],
    ["11", 10, null],
    ["3.5", 10, null],
    ["-2", 10, null],
    ["", 10, null],
  ])("reads the page number %j of %i pages as %s", (text, count, page) => {
    expect(pageNumberOf(text, count)).toBe(page);
  });
});
