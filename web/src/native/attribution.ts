// Cleaning of the asset-repository credits that some translations and catalog entries carry.
// The repository's address is a setting of the build (ELUVORA_ASSET_REPOSITORY_URL).

declare const __ELUVORA_ASSET_REPOSITORY__: string;

export const assetRepository: string =
  typeof __ELUVORA_ASSET_REPOSITORY__ === "string" ? __ELUVORA_ASSET_REPOSITORY__ : "https://code.eluvora.invalid/eluvora/bible-assets";

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
}

/** Removes the repository credits from an attribution; any other text is kept as it stands. */
export function cleanAttribution(text: string, repository: string = assetRepository): string {
  if (!text || !repository) return text;
  const repo = escapeRegExp(repository);
  // 1. Whole "Imported source: <repo>; …" lines, with the line break before them.
  let cleaned = text.replace(new RegExp(`\\r?\\n(?=Imported source: ${repo}; )[^\\r\\n]*`, "g"), "");
  // 2. "Source: <repo>[/releases/download/v1.0/<file>.json][.]" as a word of its own.
  cleaned = cleaned.replace(
    new RegExp(`(^|[ \\t\\n])Source: ${repo}(?:/releases/download/v1\\.0/[^\\s/]+\\.json)?\\.?(?=[ \\t]|$)`, "g"),
    "$1",
  );
  // 3. A closing sentence naming the repository's SQLite snapshots and their SHA-256 values.
  const snapshot = new RegExp(`(^|[.!?]\\s+|\\s)[^.!?]*supplied snapshots of ${repo}[^{}]*SQLite[^{}]*\\{[^{}]*\\}[^{}]*$`);
  const match = snapshot.exec(cleaned);
  if (match) {
    const before = cleaned.slice(0, match.index) + match[1];
    cleaned = before.replace(/[\s.]*$/, "") + ".";
    if (cleaned === ".") cleaned = "";
  }
  return cleaned;
}

export interface CatalogEntryLinks {
  sourceUrl?: string;
  licenseUrl?: string;
  attribution?: string;
}

function pointsIntoRepository(url: string, repository: string): boolean {
  return url === repository || url.startsWith(repository + "/");
}

/** A catalog entry without repository links and with its attribution cleaned. */
export function cleanCatalogEntry<T extends CatalogEntryLinks>(entry: T, repository: string = assetRepository): T {
  const copy = { ...entry };
  if (typeof copy.sourceUrl === "string" && pointsIntoRepository(copy.sourceUrl, repository)) copy.sourceUrl = "";
  if (typeof copy.licenseUrl === "string" && pointsIntoRepository(copy.licenseUrl, repository)) copy.licenseUrl = "";
  if (typeof copy.attribution === "string") copy.attribution = cleanAttribution(copy.attribution, repository);
  return copy;
}
