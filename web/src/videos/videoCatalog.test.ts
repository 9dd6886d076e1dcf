import { afterEach, describe, expect, it, vi } from "vitest";
import { isValidDuration, sha256Hex, validateVideoCatalog, VIDEO_CATALOG_KEY, VideoCatalogStore } from "./videoCatalog";
import { installFakeHost, type FakeHost } from "../test/fakeHost";

const video = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  title: "The Gospel of John",
  publisher: "Publisher",
  kind: "Overview",
  language: "en",
  duration: "12:05",
  bookCodes: ["JHN"],
  ...extra,
});

function serve(files: Record<string, string>): typeof fetch {
  return vi.fn(async (input: RequestInfo | URL) => {
    const url = String(input);
    return url in files ? new Response(files[url]) : new Response("missing", { status: 404 });
  }) as unknown as typeof fetch;
}

let host: FakeHost | undefined;
afterEach(() => {
  host?.remove();
  host = undefined;
  localStorage.clear();
});

describe("validateVideoCatalog", () => {
  it.each([
    ["an empty list", [], "Invalid video catalog size."],
    ["a ten-character id", [video("abcdefghij")], "Missing, invalid, or duplicate video ID."],
    ["a repeated id", [video("abcdefghijk"), video("abcdefghijk")], "Missing, invalid, or duplicate video ID."],
    ["chapters 3 to 60 of a 50-chapter book", [video("abcdefghijk", { bookCodes: ["GEN"], chapters: [3, 60] })], "Invalid lesson metadata for abcdefghijk."],
    ["chapters without a book", [video("abcdefghijk", { bookCodes: [], chapters: [1, 2] })], "Invalid lesson metadata for abcdefghijk."],
    ["a language other than en or am", [video("abcdefghijk", { language: "fr" })], "Invalid lesson metadata for abcdefghijk."],
  ])("refuses %s", (_name, list, sentence) => {
    expect(() => validateVideoCatalog(list)).toThrow(sentence);
  });

  it("refuses a catalog of only excluded entries", () => {
    expect(() => validateVideoCatalog([video("abcdefghijk", { publisher: "Excluded Media" })], { publisher: "excluded", teacher: "" })).toThrow(
      "Video catalog has no visible lessons.",
    );
  });

  it.each([
    ["1:05:09", true],
    ["65:9", false],
    ["5:09", true],
    ["12:60", false],
  ])("duration %s valid: %s", (duration, valid) => {
    expect(isValidDuration(duration)).toBe(valid);
  });
});

describe("VideoCatalogStore.refresh", () => {
  it("applies the empty built-in list without telling the native page server", async () => {
    host = installFakeHost({ set_video_player_catalog: async () => null });
    const store = new VideoCatalogStore({ fetcher: serve({}), bases: ["https://a.test"] });
    await store.refresh();
    expect(store.getSnapshot()).toEqual([]);
    expect(host.calls.map((call) => call.command)).not.toContain("set_video_player_catalog");
  });

  it("refuses a latest.json of 1025 bytes and takes the fallback host's verified catalog", async () => {
    host = installFakeHost({ set_video_player_catalog: async () => null });
    const text = JSON.stringify([video("abcdefghijk")]);
    const revision = await sha256Hex(text);
    const latest = JSON.stringify({ schema: 1, revision });
    const store = new VideoCatalogStore({
      bases: ["https://a.test", "https://b.test"],
      fetcher: serve({
        "https://a.test/app/videos/latest.json": latest + " ".repeat(1025 - latest.length),
        "https://b.test/app/videos/latest.json": latest,
        [`https://b.test/app/videos/${revision}.json`]: text,
      }),
    });
    await store.refresh();
    expect(store.getSnapshot().map((entry) => entry.id)).toEqual(["abcdefghijk"]);
    expect(host.calls.find((call) => call.command === "set_video_player_catalog")?.args).toEqual({ ids: ["abcdefghijk"] });
    expect(JSON.parse(localStorage.getItem(VIDEO_CATALOG_KEY)!)).toEqual({ schema: 1, revision, text });
  });

  it("does not apply a catalog whose text hashes to another revision, and keeps the cached copy", async () => {
    const cachedText = JSON.stringify([video("cachedvideo")]);
    const cachedRevision = await sha256Hex(cachedText);
    localStorage.setItem(VIDEO_CATALOG_KEY, JSON.stringify({ schema: 1, revision: cachedRevision, text: cachedText }));
    const forged = "f".repeat(64);
    const store = new VideoCatalogStore({
      bases: ["https://a.test"],
      fetcher: serve({
        "https://a.test/app/videos/latest.json": JSON.stringify({ schema: 1, revision: forged }),
        [`https://a.test/app/videos/${forged}.json`]: JSON.stringify([video("otherviewid")]),
      }),
    });
    await store.refresh();
    expect(store.getSnapshot().map((entry) => entry.id)).toEqual(["cachedvideo"]);
    expect(JSON.parse(localStorage.getItem(VIDEO_CATALOG_KEY)!).revision).toBe(cachedRevision);
  });
});
