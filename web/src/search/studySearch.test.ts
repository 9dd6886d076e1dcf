// @vitest-environment node
// The study search's state: when it searches, how pages of each collection merge, and which
// words are marked.
import { describe, expect, it } from "vitest";
import { findTextOf, matchRanges, mergePage, scopeCollections, SEARCH_DELAY_MS, StudySearch, type StudySearchResult, type VerseHit } from "./studySearch";

const verse = (n: number, translationId = 1): VerseHit => ({
  translationId, bookCode: "JHN", chapter: 3, bookName: "John", abbreviation: "WEB", language: "en", direction: "ltr", verse: String(n), text: `verse ${n}`,
});
const result = (partial: Partial<StudySearchResult> = {}): StudySearchResult => ({
  verses: [], hasMore: false, hasTranslations: true, notes: [], resources: [], moreNotes: false, moreResources: false, ...partial,
});

/** A search whose native replies are queued by the test, with a hand-run timer. */
function harness(enabled = true) {
  const calls: Array<{ query: string; options: Record<string, unknown> }> = [];
  const replies: Array<{ resolve: (value: StudySearchResult) => void; reject: (error: Error) => void }> = [];
  let timer: (() => void) | null = null;
  const delays: number[] = [];
  const search = new StudySearch(
    enabled,
    (query, options) => {
      calls.push({ query, options });
      return new Promise((resolve, reject) => replies.push({ resolve, reject }));
    },
    { set: (run, ms) => ((timer = run), delays.push(ms)), clear: () => (timer = null) },
  );
  const fire = () => {
    const run = timer;
    timer = null;
    run?.();
  };
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return { search, calls, replies, fire, settle, delays, state: () => search.getSnapshot() };
}

describe("the study search", () => {
  it.each([
    ["one character", "a", false],
    ["one character with spaces", "  a  ", false],
    ["two characters", "go", true],
    ["two Amharic letters", "ፍቅ", true],
  ])("%s: active %s", (_, query, active) => {
    const page = harness();
    page.search.setQuery(query);
    page.fire();
    expect(page.state().active).toBe(active);
    expect(page.calls.length).toBe(active ? 1 : 0);
  });

  it("searches once after the pause with the trimmed text and the filters, and never outside the host", async () => {
    const page = harness();
    page.search.setFilters({ scope: "bible", translationId: 2 });
    page.search.setQuery("fa");
    page.search.setQuery(" faith hope ");
    expect(page.calls).toEqual([]);
    page.fire();
    expect(page.delays.at(-1)).toBe(SEARCH_DELAY_MS);
    expect(page.calls).toEqual([{ query: "faith hope", options: { scope: "bible", translationId: 2, bookCode: null } }]);
    const outside = harness(false);
    outside.search.setQuery("faith");
    outside.fire();
    expect(outside.calls).toEqual([]);
    expect(outside.state().active).toBe(false);
  });

  it("drops the reply of an older query, and a reply after a new query clears the shown result", async () => {
    const page = harness();
    page.search.setQuery("faith");
    page.fire();
    page.search.setQuery("hope");
    page.fire();
    page.replies[0].resolve(result({ verses: [verse(1)] }));
    await page.settle();
    expect(page.state().data).toBeNull();
    expect(page.state().loading).toBe(true);
    page.replies[1].resolve(result({ verses: [verse(2)] }));
    await page.settle();
    expect(page.state().data?.verses.map((hit) => hit.verse)).toEqual(["2"]);
  });

  it("loads more Bible results from the native offset, twice, without listing a verse twice", async () => {
    const page = harness();
    page.search.setQuery("love");
    page.fire();
    page.replies[0].resolve(result({ verses: [verse(1), verse(2)], hasMore: true, notes: [{ id: 1, title: "N", text: "love", notebook: null }], moreNotes: true }));
    await page.settle();
    const first = page.search.loadMore("bible");
    void page.search.loadMore("bible");
    expect(page.calls.length).toBe(2);
    expect(page.calls[1].options).toEqual({ scope: "bible", translationId: null, bookCode: null, offset: 2 });
    page.replies[1].resolve(result({ verses: [verse(2), verse(3)], hasMore: true }));
    await first;
    void page.search.loadMore("bible");
    expect(page.calls[2].options.offset).toBe(4);
    page.replies[2].resolve(result({ verses: [verse(4)], hasMore: false }));
    await page.settle();
    const data = page.state().data!;
    expect(data.verses.map((hit) => hit.verse)).toEqual(["1", "2", "3", "4"]);
    expect(data.hasMore).toBe(false);
    expect(data.notes).toHaveLength(1);
    expect(data.moreNotes).toBe(true);
    await page.search.loadMore("bible");
    expect(page.calls.length).toBe(3);
  });

  it("keeps the loaded results when loading more fails, with the failure beside that collection", async () => {
    const page = harness();
    page.search.setQuery("love");
    page.fire();
    page.replies[0].resolve(result({ verses: [verse(1)], hasMore: true }));
    await page.settle();
    const more = page.search.loadMore("bible");
    page.replies[1].reject(new Error("The library could not be read."));
    await more;
    expect(page.state().data?.verses).toHaveLength(1);
    expect(page.state().moreErrors).toEqual({ bible: "The library could not be read." });
    expect(page.state().loadingMore).toEqual([]);
  });

  it("shows a failed search and runs it again on retry", async () => {
    const page = harness();
    page.search.setQuery('"faith');
    page.fire();
    page.replies[0].reject(new Error("Close the quotation marks to search for an exact phrase."));
    await page.settle();
    expect(page.state().error).toBe("Close the quotation marks to search for an exact phrase.");
    page.search.retry();
    page.fire();
    expect(page.calls).toHaveLength(2);
    expect(page.state().error).toBe("");
  });
});

describe("search scopes and pages", () => {
  it.each([
    ["all", ["bible", "notes", "resources"]],
    ["bible", ["bible"]],
    ["notes", ["notes"]],
    ["resources", ["resources"]],
  ] as const)("scope %s lists %j", (scope, collections) => {
    expect(scopeCollections(scope)).toEqual(collections);
  });

  it.each([
    ["bible by translation, book, chapter and verse", "bible", result({ verses: [verse(1, 1), verse(1, 2)], hasMore: true }), result({ verses: [verse(1, 1), verse(2, 1)], hasMore: false }), 3],
    ["notes by id", "notes", result({ notes: [{ id: 1, title: "", text: "", notebook: null }], moreNotes: true }), result({ notes: [{ id: 1, title: "again", text: "", notebook: null }, { id: 2, title: "", text: "", notebook: null }] }), 2],
    ["resources by id", "resources", result({ resources: [{ id: 7, name: "", text: "", section: 0 }], moreResources: true }), result({ resources: [{ id: 7, name: "", text: "", section: 3 }] }), 1],
  ] as const)("merges %s", (_, collection, before, page, count) => {
    const merged = mergePage(before, collection, page);
    const list = collection === "bible" ? merged.verses : collection === "notes" ? merged.notes : merged.resources;
    expect(list).toHaveLength(count);
    expect(collection === "bible" ? merged.hasMore : collection === "notes" ? merged.moreNotes : merged.moreResources).toBe(false);
  });
});

describe("match marks", () => {
  const marked = (text: string, query: string) => matchRanges(text, query).map(([start, end]) => text.slice(start, end));
  it.each([
    ["a phrase in quotes only where its words stand together", "The kingdom of God is near; God of the kingdom.", '"kingdom of God"', ["kingdom of God"]],
    ["words without quotes by their beginnings", "The kingdom of God is near; kings and gods offer.", "king of God", ["kingdom", "of", "God", "kings", "gods", "offer"]],
    ["accents and case folded", "Éternel, CRÉATEUR", "eternel createur", ["Éternel", "CRÉATEUR"]],
    ["curly quotes", "faith, hope and love", "“hope and”", ["hope and"]],
    ["an unclosed quote as words", "faith and hope", '"hope', ["hope"]],
  ])("%s", (_, text, query, expected) => {
    expect(marked(text, query)).toEqual(expected);
  });
});

describe("the find text a resource hit opens with", () => {
  it.each([
    ["the first word without quotation marks", "grace upon grace", "grace"],
    ["the first quoted phrase", 'love "kingdom of  God" "faith"', "kingdom of God"],
    ["curly quotation marks", "“living water” well", "living water"],
    ["an empty pair is passed over", '"" hope', "hope"],
    ["an unclosed quotation mark counts as words", '"bread of life', "bread"],
  ])("%s", (_, query, find) => {
    expect(findTextOf(query)).toBe(find);
  });
});
