// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  canDownload,
  defaultFilter,
  filterRows,
  languageOptions,
  localCatalog,
  markInstalled,
  providerOf,
  sourceOptions,
  type CatalogFilter,
  type CatalogRow,
} from "./catalogRows";
import type { Translation } from "./types";

const row = (id: string, extra: Partial<CatalogRow> = {}): CatalogRow => ({
  id,
  name: id,
  abbreviation: id.toUpperCase(),
  language: "en",
  languageName: "English",
  downloadUrl: `https://content.example/bibles/${id}.zip`,
  ...extra,
});

const rows: CatalogRow[] = [
  row("kjv", { name: "King James Version", installedId: 1, provider: "eBible.org", countries: ["United Kingdom"] }),
  row("amh", { name: "መጽሐፍ ቅዱስ", language: "am", languageName: "Amharic", nativeLanguageName: "አማርኛ", audioEditionIds: ["a"], downloadUrl: null }),
  row("rvr", { name: "Reina-Valera Revisión", language: "es", languageName: "Spanish", sourceUrl: "https://ebible.org/find/x" }),
  row("niv", { name: "New International Version", downloadUrl: null }),
];

const filter = (change: Partial<CatalogFilter>): CatalogFilter => ({ ...defaultFilter, availability: "all", ...change });
const idsOf = (list: CatalogRow[]) => list.map((r) => r.id);

describe("catalog filters", () => {
  it.each<[string, Partial<CatalogFilter>, string[]]>([
    ["default: available to download", { availability: "download" }, ["kjv", "rvr"]],
    ["all selected editions", {}, ["kjv", "amh", "rvr", "niv"]],
    ["with audio", { availability: "audio" }, ["amh"]],
    ["in your library", { availability: "library" }, ["kjv"]],
    ["language", { language: "am" }, ["amh"]],
    ["search ignores accents and case", { search: "REVISION" }, ["rvr"]],
    ["every word must occur", { search: "king version" }, ["kjv"]],
    ["words may come from different fields", { search: "james kingdom" }, ["kjv"]],
    ["search reaches the native language name", { search: "አማርኛ" }, ["amh"]],
    ["search reaches the provider", { search: "ebible" }, ["kjv", "rvr"]],
    ["source eBible from the publisher site", { source: "eBible" }, ["rvr"]],
    ["source Other", { source: "Other" }, ["amh", "niv"]],
    ["no match", { search: "zzz" }, []],
  ])("%s", (_name, change, expected) => {
    expect(idsOf(filterRows(rows, filter(change)))).toEqual(expected);
  });

  it("groups languages by value with counts and labels, and sources with Other last", () => {
    expect(languageOptions(rows)).toEqual([
      { value: "am", label: "Amharic · አማርኛ", count: 1 },
      { value: "en", label: "English", count: 2 },
      { value: "es", label: "Spanish", count: 1 },
    ]);
    expect(sourceOptions(rows)).toEqual(["eBible", "eBible.org", "Other"]);
    expect(providerOf(row("x", { sourceUrl: "https://ebible.org.evil.example/" }))).toBe("Other");
  });
});

describe("installed marks", () => {
  const translation = (id: number, abbreviation: string, language: string) =>
    ({ id, abbreviation, language, name: "", attribution: "", direction: "ltr", books: [] }) as Translation;

  it.each<[string, CatalogRow, Translation[], number | null | undefined]>([
    ["same abbreviation and language, any case", row("kjv"), [translation(7, "kjv", "EN")], 7],
    ["an earlier abbreviation", row("a54", { abbreviation: "AMH54", language: "am", legacyAbbreviations: ["AMH"] }), [translation(3, "amh", "am")], 3],
    ["another language", row("kjv"), [translation(7, "KJV", "de")], undefined],
    ["the native mark stands", row("kjv", { installedId: 2 }), [translation(7, "KJV", "en")], 2],
  ])("%s", (_name, input, translations, expected) => {
    expect(markInstalled([input], translations)[0].installedId).toBe(expected);
  });
});

describe("local catalog", () => {
  it("puts the built-in Bibles first inside the host and appends WordProject editions once", () => {
    const content = [row("extra"), row("wordproject-am", { provider: "Content host", abbreviation: "WP-AM", language: "am" })];
    const list = localCatalog(content, true);
    expect(idsOf(list).slice(0, 2)).toEqual(["kjv", "web"]);
    expect(list[0].downloadUrl).toBe("bundled://kjv");
    expect(idsOf(list).filter((id) => id === "wordproject-am")).toHaveLength(1);
    expect(list.find((r) => r.id === "wordproject-am")?.provider).toBe("WordProject");
    expect(idsOf(list)).toContain("wordproject-kj");
  });

  it("keeps the built-in rows out outside the host and records a differing reference abbreviation", () => {
    const list = localCatalog([row("ebible-eng-asv", { abbreviation: "ASV" })], false);
    expect(idsOf(list)).not.toContain("kjv");
    expect(list.find((r) => r.id === "ebible-eng-asv")?.legacyAbbreviations).toEqual(["ENG-ASV"]);
  });
});

describe("rows offered for download", () => {
  it.each<[string, Partial<CatalogRow>, boolean, boolean]>([
    ["WordProject pages without books", { format: "wordproject", downloadUrl: "https://p.example/kj/index.htm", books: [] }, true, false],
    ["WordProject pages with books", { format: "wordproject", downloadUrl: "https://p.example/kj/index.htm", books: [{ code: "GEN" }] }, true, true],
    ["WordProject outside the host opens the publisher", { format: "wordproject", downloadUrl: "https://p.example/kj/index.htm", books: [] }, false, true],
    ["VPL archive without its file name", { format: "vpl", downloadUrl: "https://p.example/x.zip" }, true, false],
    ["VPL archive with its file name", { format: "vpl", downloadUrl: "https://p.example/x.zip", vplFile: "x_vpl.txt" }, true, true],
    ["no download address", { downloadUrl: null }, true, false],
  ])("%s", (_name, extra, native, offered) => {
    expect(canDownload(row("x", extra), native)).toBe(offered);
  });

  // Every row of the built-in catalogs that a card offers for download inside the host has what
  // its install route reads.
  it("holds for the built-in catalogs", () => {
    const offered = localCatalog([], true).filter((entry) => canDownload(entry, true));
    expect(offered.length).toBeGreaterThan(0);
    for (const entry of offered) {
      if (entry.downloadUrl?.startsWith("bundled://")) expect(entry.bundled, entry.id).toBe(true);
      else if (entry.format === "wordproject") expect((entry.books as unknown[]).length, entry.id).toBeGreaterThan(0);
      else if (entry.format === "vpl") expect(entry.vplFile, entry.id).toBeTruthy();
      else expect(["usx", "json"], entry.id).toContain(entry.format);
      expect(entry.bookCount, entry.id).toBeGreaterThan(0);
    }
    for (const entry of localCatalog([], true).filter((candidate) => candidate.format === "wordproject" && !(candidate.books as unknown[])?.length))
      expect(canDownload(entry, true), entry.id).toBe(false);
  });

  // "Available to download" lists exactly the rows whose card offers a download: the built-in
  // WordProject rows (no book list) are not counted there inside the host.
  it("is what the availability filter keeps", () => {
    const all = localCatalog([], true);
    const kept = filterRows(all, { ...defaultFilter, availability: "download" }, true);
    expect(kept.map((entry) => entry.id)).toEqual(all.filter((entry) => canDownload(entry, true)).map((entry) => entry.id));
    expect(kept.some((entry) => entry.format === "wordproject")).toBe(false);
    expect(all.some((entry) => entry.format === "wordproject")).toBe(true);
  });
});
