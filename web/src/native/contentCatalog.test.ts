// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { buildAudioEditions, ContentCatalogStore, REFRESH_INTERVAL_MS, type AudioSources } from "./contentCatalog";
import type { ContentAudioEdition, ContentCatalog } from "./types";

const edition = (id: string): ContentAudioEdition => ({
  id,
  name: id,
  abbreviation: "AMH",
  language: "am",
  translation: "Amharic",
  narrator: "Publisher recording",
  timing: "",
  directory: "",
  provider: "",
  sourceUrl: "",
  bookCount: 0,
  textEditionIds: [],
  licenseUrl: "",
  attribution: "",
  books: [],
});

const catalog = (bibles: number, audio: ContentAudioEdition[] = []): ContentCatalog => ({
  schema: 1,
  revision: "2",
  bibles: Array.from({ length: bibles }, (_, index) => ({ id: `bible-${index}` })),
  audio,
});

// A build whose audio hosts are real, and one whose hosts are the placeholders of this build.
const real: AudioSources = { fileHost: "files.example.org", timingHost: "timing.example.org", hostedAmharic: true };
const placeholders: AudioSources = { fileHost: "files.audio-publisher.invalid", timingHost: "timing.audio-publisher.invalid", hostedAmharic: false };

describe("audio edition list", () => {
  it("is the five built-in editions for a catalog without audio, when their hosts are real", () => {
    expect(buildAudioEditions(catalog(0), real).map((entry) => entry.id)).toEqual(["bsb-tarvell", "bsb-quillam", "bsb-pomrany", "kjv-elwyth", "amh-wordproject"]);
  });

  it("offers no built-in edition whose recordings this build cannot reach", () => {
    expect(buildAudioEditions(catalog(0), placeholders)).toEqual([]);
    expect(buildAudioEditions(catalog(0), { ...placeholders, timingHost: "timing.example.org" })).toEqual([]);
    expect(buildAudioEditions(catalog(0), { ...placeholders, hostedAmharic: true }).map((entry) => entry.id)).toEqual(["amh-wordproject"]);
    // A catalog's own editions are offered whatever the built-in hosts are.
    expect(buildAudioEditions(catalog(0, [edition("amharic-nasv-audio")]), placeholders).map((entry) => entry.id)).toEqual(["amharic-nasv-audio"]);
  });

  it("lets a catalog edition replace the built-in one of the same id, at its catalog place", () => {
    const list = buildAudioEditions(catalog(0, [edition("amharic-nasv-audio"), edition("amh-wordproject"), edition("AMH-WORDPROJECT")]), real);
    expect(list.map((entry) => entry.id)).toEqual(["bsb-tarvell", "bsb-quillam", "bsb-pomrany", "kjv-elwyth", "amharic-nasv-audio", "amh-wordproject", "AMH-WORDPROJECT"]);
    expect(list.find((entry) => entry.id === "amh-wordproject")?.timing).toBe("");
  });
});

describe("ContentCatalogStore.refresh", () => {
  it("ignores a catalog with 501 Bibles and keeps the built-in one", async () => {
    const store = new ContentCatalogStore(async () => catalog(501));
    const builtIn = store.current();
    expect(await store.refresh()).toBe(builtIn);
  });

  it("applies a valid catalog, rebuilds the editions and tells subscribers", async () => {
    const store = new ContentCatalogStore(async () => catalog(2, [edition("amh-1954-audio")]));
    const listener = vi.fn();
    store.subscribe(listener);
    const current = await store.refresh();
    expect(current.bibles).toHaveLength(2);
    expect(store.audioEditions().at(-1)?.id).toBe("amh-1954-audio");
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("issues one request for two refreshes started together, and none within five minutes", async () => {
    let now = 1_000_000;
    const fetchRemote = vi.fn(async () => {
      throw new Error("Could not reach the content host.");
    });
    const store = new ContentCatalogStore(fetchRemote, () => now);
    const [first, second] = [store.refresh(), store.refresh()];
    expect(first).toBe(second);
    await first;
    await store.refresh();
    expect(fetchRemote).toHaveBeenCalledTimes(1);
    await store.refresh(true);
    expect(fetchRemote).toHaveBeenCalledTimes(2);
    now += REFRESH_INTERVAL_MS;
    await store.refresh();
    expect(fetchRemote).toHaveBeenCalledTimes(3);
  });
});
