// @vitest-environment node
// The offline update against a loopback copy of the article API, stored in an in-memory IndexedDB.
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { articleJson, CorvaneServer } from "../test/corvaneFixture";
import { CorvaneStore } from "./corvaneStore";
import { openCorvaneDatabase, readGraphic, readStoredLibrary, saveLibrary } from "./database";
import { corvaneJson } from "./requests";
import type { Stage } from "./update";

let server: CorvaneServer;
let factory: IDBFactory;

beforeEach(async () => {
  server = new CorvaneServer();
  await server.start();
  server.serveLibrary();
  factory = new IDBFactory();
});
afterEach(() => server.stop());

const newStore = () => new CorvaneStore({ origin: server.origin, imagePrefix: server.imagePrefix }, () => factory);

async function stored() {
  const database = await openCorvaneDatabase(factory);
  const result = await readStoredLibrary(database);
  database.close();
  return result;
}

describe("the Corvane update", () => {
  it("downloads the catalog, articles and graphics in stages and keeps them offline", async () => {
    const store = newStore();
    const stages: Stage[] = [];
    store.subscribe(() => {
      const stage = store.getSnapshot().progress?.stage;
      if (stage && stages.at(-1) !== stage) stages.push(stage);
    });
    await store.update();
    expect(store.getSnapshot().error).toBeNull();
    expect(stages).toEqual(["catalog", "articles", "graphics", "saving"]);
    expect(store.getSnapshot().progress).toBeNull();

    const { library, graphics } = await stored();
    expect(library?.revision).toMatch(/^\d+-\d+-\d+-\d+$/);
    expect(library?.themes.map((theme) => theme.topics.map((topic) => topic.id))).toEqual([["faith/grace"], ["hope/waiting"]]);
    const grace = library!.themes[0].topics[0];
    expect(grace.articles.map((article) => `${article.kind}_${article.language}`)).toEqual(["devotional_am", "devotional_en", "study_material_en"]);
    expect(grace.articles[1]).toMatchObject({ authors: ["Ruth Bekele"], video: "https://www.youtube.com/watch?v=abcdefghijk", narration: "https://t.me/corvane/12" });
    expect(grace.artists).toEqual({ am: ["ሰላም"], en: ["Selam"] });
    // The story image is found nowhere: counted as missing, not a failure.
    expect(library?.missingGraphics).toBe(1);
    expect([...graphics].sort()).toEqual([`${server.imagePrefix}v1/grace/cover-am.png`, `${server.imagePrefix}v1/grace/cover-en.PNG`, `${server.imagePrefix}v2/grace/square.jpg`]);

    const database = await openCorvaneDatabase(factory);
    const cover = await readGraphic(database, `${server.imagePrefix}v1/grace/cover-en.PNG`);
    const amharicCover = await readGraphic(database, `${server.imagePrefix}v1/grace/cover-am.png`);
    database.close();
    // The resized copy is taken when it is WebP; a resized copy of another type falls back to the original.
    expect(cover?.type).toBe("image/webp");
    expect([amharicCover?.type, amharicCover?.size]).toEqual(["image/png", 2]);
  });

  it("fetches only graphics not yet stored and drops those no longer referenced", async () => {
    await newStore().update();
    const catalog = JSON.parse((server.replies.get("/api/v1/articles") as { body: string }).body);
    catalog[0].subtopics[0].graphics.square.en = [];
    server.json("/api/v1/articles", catalog);
    server.hits.clear();
    await newStore().update();
    const imageHits = [...server.hits.keys()].filter((path) => path.startsWith("/image/"));
    // Only the still missing story image is asked for again.
    expect(imageHits.every((path) => path.endsWith("story.gif"))).toBe(true);
    expect([...(await stored()).graphics].some((url) => url.endsWith("square.jpg"))).toBe(false);
  });

  it.each([
    ["a 503 once on an article is retried", [{ status: 503 }, { type: "application/json", body: JSON.stringify(articleJson("hope", "waiting", "study_material", "en")) }], null, 2],
    ["a 503 twice aborts the update", [{ status: 503 }], "download", 2],
    ["a 404 is not retried", [{ status: 404 }], "download", 1],
  ] as const)("%s", async (_name, replies, error, requests) => {
    const path = "/api/v1/articles/hope/waiting/study_material_en";
    server.replies.set(path, [...replies]);
    const store = newStore();
    await store.update();
    expect(store.getSnapshot().error).toBe(error);
    expect(server.hits.get(path)).toBe(requests);
    expect((await stored()).library === null).toBe(error !== null);
  });

  it("refuses an article whose identity does not rebuild its path, and keeps the stored library", async () => {
    await newStore().update();
    const before = (await stored()).library!.revision;
    server.json("/api/v1/articles/hope/waiting/study_material_en", articleJson("hope", "other", "study_material", "en"));
    const store = newStore();
    await store.update();
    expect([store.getSnapshot().error, store.getSnapshot().cause]).toEqual(["download", "Invalid Corvane article identity."]);
    expect((await stored()).library!.revision).toBe(before);
  });

  it("leaves the stored library unchanged when cancelled before saving", async () => {
    const store = newStore();
    server.onRequest = (path) => {
      if (path.includes("/study_material_en")) store.cancel();
    };
    await store.update();
    expect(store.getSnapshot()).toMatchObject({ error: null, progress: null });
    expect((await stored()).library).toBeNull();
    expect([...server.hits.keys()].filter((path) => path.startsWith("/image/"))).toEqual([]);
  });

  it("does not save over a library another window saved meanwhile", async () => {
    const store = newStore();
    server.onRequest = async (path) => {
      if (path !== "/api/v1/articles/hope/waiting") return;
      const database = await openCorvaneDatabase(factory);
      await saveLibrary(database, null, { themes: [], missingGraphics: 0 }, new Set(), new Map());
      database.close();
    };
    await store.update();
    expect([store.getSnapshot().error, store.getSnapshot().cause]).toEqual(["save", "Corvane library changed during the update."]);
    // The page then shows what the other window stored.
    expect(store.getSnapshot().library?.themes).toEqual([]);
  });
});

describe("a Corvane request", () => {
  it.each([
    ["a type other than JSON", { type: "text/html", body: "[]" }, "Corvane returned an invalid catalog response."],
    ["no content type", { body: "[]" }, "Invalid Corvane response."],
    ["an empty body", { type: "application/json", body: "" }, "Empty Corvane response."],
    ["a body past the limit", { type: "application/json", body: `[${"1,".repeat(600)}1]` }, "Corvane response exceeds the size limit."],
    ["HTTP 403", { status: 403 }, "Corvane request returned HTTP 403."],
    // A redirect is a failure of the request itself, whatever it points at.
    ["a redirect", { status: 302, type: "application/json", location: "/catalog" }, "fetch failed"],
  ] as const)("refuses %s", async (_name, reply, sentence) => {
    server.replies.set("/x", reply);
    server.json("/catalog", [1]);
    await expect(corvaneJson(`${server.origin}/x`, { limit: 1000, signal: new AbortController().signal })).rejects.toThrow(sentence);
  });
});
