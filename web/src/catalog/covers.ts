// Publisher cover art of catalog Bibles. Only entries approved with their permission evidence,
// whose image is one of the interface's own files under /bible-covers/ and whose source is an
// https address, are shown; every other card draws its own illustration.

import coverList from "../../../data/bible_covers.json";

export interface CoverEntry {
  catalogId: string;
  status: string;
  imageSrc?: string;
  sourceUrl?: string;
  credit?: string;
  permissionEvidence?: string;
  publisher?: string;
  requestUrl?: string;
}

const imagePath = /^\/bible-covers\/[A-Za-z0-9_-]+\.(png|jpg|jpeg|webp)$/;

function httpsWithoutCredentials(text: string | undefined): boolean {
  try {
    const url = new URL(text ?? "");
    return url.protocol === "https:" && !url.username && !url.password;
  } catch {
    return false;
  }
}

export function validCover(entry: CoverEntry): boolean {
  return (
    entry.status === "approved" &&
    !!entry.catalogId &&
    !!entry.credit &&
    !!entry.permissionEvidence &&
    imagePath.test(entry.imageSrc ?? "") &&
    httpsWithoutCredentials(entry.sourceUrl)
  );
}

/** The approved, valid cover of a catalog id, or none. */
export function cover(catalogId: string, list: CoverEntry[] = coverList as CoverEntry[]): CoverEntry | null {
  return list.find((entry) => entry.catalogId === catalogId && validCover(entry)) ?? null;
}
