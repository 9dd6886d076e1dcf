// The Bible catalog as the catalog page lists it: the interface's own merge of its built-in
// catalogs (shown before the native reply arrives, and as the whole list outside the host),
// the installed marks, and the search, language, availability and source filters.

import hostedCatalog from "../../../data/hosted_catalog.json";
import builtinList from "../../../data/builtin_bible_list.json";
import ebibleList from "../../../data/ebible_catalog.json";
import wordprojectList from "../../../data/wordproject_catalog.json";
import type { Translation } from "./types";

/** One catalog row: the fields the catalog screens read. */
export interface CatalogRow {
  id: string;
  name: string;
  abbreviation: string;
  language: string;
  languageName?: string;
  englishName?: string;
  nativeLanguageName?: string;
  languageCode?: string;
  dialect?: string;
  countries?: string[];
  direction?: string;
  description?: string;
  attribution?: string;
  license?: string;
  licenseUrl?: string;
  sourceUrl?: string;
  downloadUrl?: string | null;
  format?: string | null;
  downloadBytes?: number | null;
  bookCount?: number;
  provider?: string;
  bundled?: boolean;
  planned?: boolean;
  installedId?: number | null;
  audioEditionIds?: string[];
  legacyAbbreviations?: string[];
  unavailableReason?: string | null;
  [field: string]: unknown;
}

export const PAGE_SIZE = 40;
export type Availability = "all" | "download" | "audio" | "library";
export const OTHER_PROVIDER = "Other";

const hosted = hostedCatalog as unknown as { bibles: CatalogRow[]; bundled: string[] };
const builtinRows = [...(builtinList as CatalogRow[]), ...(ebibleList as unknown as CatalogRow[]), ...(wordprojectList as CatalogRow[])];
export const wordprojectRows = wordprojectList as CatalogRow[];

/** The hosted catalog's Bibles with their install address: "bundled://<id>" for built-in ones. */
export function hostedBibles(): CatalogRow[] {
  return hosted.bibles.map((row) =>
    hosted.bundled.includes(row.id)
      ? { ...row, downloadUrl: `bundled://${row.id}`, bundled: true }
      : { ...row, downloadUrl: null, unavailableReason: "Resource hosting is being prepared." },
  );
}

const lower = (text: string | undefined) => (text ?? "").toLowerCase();

/** The catalog entry with this id: the content catalog's, else the hosted one, else the built-in
 * lists'. */
export function entryById(id: string, contentBibles: readonly CatalogRow[]): CatalogRow | null {
  return contentBibles.find((row) => row.id === id) ?? hosted.bibles.find((row) => row.id === id) ?? builtinRows.find((row) => row.id === id) ?? null;
}

/** The first entry among `ids` in this language; else the first Bible of the content catalog, the
 * hosted catalog and then the built-in lists with this language and abbreviation (or an earlier
 * abbreviation), compared without case. */
export function entryByAbbreviation(abbreviation: string, language: string, contentBibles: readonly CatalogRow[], ids: readonly string[] = []): CatalogRow | null {
  for (const id of ids) {
    const entry = entryById(id, contentBibles);
    if (entry && lower(entry.language) === lower(language)) return entry;
  }
  const matches = (row: CatalogRow) => lower(row.language) === lower(language) && sameAbbreviation(row, abbreviation);
  return contentBibles.find(matches) ?? hosted.bibles.find(matches) ?? builtinRows.find(matches) ?? null;
}

/** The interface's merge: content catalog rows, then the built-in hosted ones it lacks (inside the
 * host), then WordProject rows not yet present; built-in Bibles first, the rest in list order. */
export function localCatalog(contentBibles: CatalogRow[], native: boolean): CatalogRow[] {
  const hostedRows = hostedBibles();
  const rows: CatalogRow[] = [...contentBibles];
  if (native) for (const row of hostedRows) if (row.bundled && !rows.some((r) => r.id === row.id)) rows.push(row);
  for (const row of wordprojectRows) if (!rows.some((r) => r.id === row.id)) rows.push(row);
  const merged = rows.map((row) => {
    const hostedRow = hostedRows.find((candidate) => candidate.id === row.id);
    const base = native && hostedRow?.bundled ? hostedRow : row;
    const provider = wordprojectRows.find((candidate) => candidate.id === row.id)?.provider ?? base.provider;
    const reference = hostedRow ?? builtinRows.find((candidate) => candidate.id === row.id);
    const earlier = new Set([...(row.legacyAbbreviations ?? []), ...(reference?.legacyAbbreviations ?? [])]);
    if (reference && reference.abbreviation !== base.abbreviation) earlier.add(reference.abbreviation);
    if (row.abbreviation !== base.abbreviation) earlier.add(row.abbreviation);
    earlier.delete(base.abbreviation);
    return { ...base, provider, ...(earlier.size ? { legacyAbbreviations: [...earlier].sort() } : {}) };
  });
  const rank = (row: CatalogRow) => {
    const position = hosted.bundled.indexOf(row.id);
    return position < 0 ? hosted.bundled.length : position;
  };
  return merged.map((row, index) => ({ row, index })).sort((a, b) => rank(a.row) - rank(b.row) || a.index - b.index).map((x) => x.row);
}

export function sameAbbreviation(row: CatalogRow, abbreviation: string): boolean {
  const wanted = lower(abbreviation);
  return lower(row.abbreviation) === wanted || (row.legacyAbbreviations ?? []).some((a) => lower(a) === wanted);
}

/** Rows without installedId take the id of an installed translation with the same language and
 * abbreviation (or earlier abbreviation), both compared without case. */
export function markInstalled(rows: CatalogRow[], translations: Translation[]): CatalogRow[] {
  return rows.map((row) => {
    if (row.installedId != null) return row;
    const match = translations.find((t) => lower(t.language) === lower(row.language) && sameAbbreviation(row, t.abbreviation));
    return match ? { ...row, installedId: match.id } : row;
  });
}

export function providerOf(row: CatalogRow): string {
  if (row.provider) return row.provider;
  if (/^https:\/\/(www\.)?ebible\.org\//.test(row.sourceUrl ?? "")) return "eBible";
  return OTHER_PROVIDER;
}

/** NFKD, combining marks removed, lower case. */
export function normalise(text: string): string {
  return text.normalize("NFKD").replace(/\p{M}/gu, "").toLowerCase();
}

function searchText(row: CatalogRow): string {
  return normalise(
    [row.name, row.englishName, row.abbreviation, row.language, row.languageCode, row.languageName, row.nativeLanguageName,
      row.dialect, (row.countries ?? []).join(" "), row.description, providerOf(row)]
      .filter(Boolean)
      .join(" "),
  );
}

export interface CatalogFilter {
  search: string;
  language: string | null;
  availability: Availability;
  source: string | null;
}

export const defaultFilter: CatalogFilter = { search: "", language: null, availability: "download", source: null };

/** The rows the filter keeps. "Available to download" keeps the rows whose card offers a
 *  download (`canDownload`), so the list never counts a row its card cannot fetch. */
export function filterRows(rows: CatalogRow[], filter: CatalogFilter, native = true): CatalogRow[] {
  const words = normalise(filter.search).split(/\s+/).filter(Boolean);
  return rows.filter((row) => {
    if (filter.language !== null && row.language !== filter.language) return false;
    if (filter.availability === "download" && !canDownload(row, native)) return false;
    if (filter.availability === "audio" && !(row.audioEditionIds ?? []).length) return false;
    if (filter.availability === "library" && row.installedId == null) return false;
    if (filter.source !== null && providerOf(row) !== filter.source) return false;
    if (!words.length) return true;
    const haystack = searchText(row);
    return words.every((word) => haystack.includes(word));
  });
}

export interface LanguageOption {
  value: string;
  label: string;
  count: number;
}

/** One option per language value, labelled "<languageName> · <nativeLanguageName>" when the native
 * name exists and differs, sorted by label. */
export function languageOptions(rows: CatalogRow[]): LanguageOption[] {
  const byValue = new Map<string, LanguageOption>();
  for (const row of rows) {
    const name = row.languageName || row.language;
    const label = row.nativeLanguageName && row.nativeLanguageName !== name ? `${name} · ${row.nativeLanguageName}` : name;
    const option = byValue.get(row.language) ?? { value: row.language, label, count: 0 };
    option.count += 1;
    byValue.set(row.language, option);
  }
  return [...byValue.values()].sort((a, b) => a.label.localeCompare(b.label));
}

/** The providers present, sorted, with "Other" last. */
export function sourceOptions(rows: CatalogRow[]): string[] {
  const providers = [...new Set(rows.map(providerOf))].filter((p) => p !== OTHER_PROVIDER).sort();
  return rows.some((row) => providerOf(row) === OTHER_PROVIDER) ? [...providers, OTHER_PROVIDER] : providers;
}

export type RowState = "installed" | "bundled" | "size" | "planned" | "publisher";

/** Whether the row's download can run. Inside the host a WordProject edition is fetched book by
 *  book, so its entry must list its books, and a VPL archive is read by its named file; outside
 *  the host the card opens the publisher's page instead. */
export function canDownload(row: CatalogRow, native: boolean): boolean {
  if (!row.downloadUrl) return false;
  if (!native) return true;
  if (row.format === "wordproject") return Array.isArray(row.books) && row.books.length > 0;
  if (row.format === "vpl" && !row.bundled) return typeof row.vplFile === "string" && row.vplFile !== "";
  return true;
}

export function rowState(row: CatalogRow, native: boolean): RowState {
  if (row.installedId != null) return "installed";
  if (row.bundled && native) return "bundled";
  if (row.downloadBytes) return "size";
  if (row.planned) return "planned";
  return "publisher";
}

