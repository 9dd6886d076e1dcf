// Online photos for verse cards: public-domain (CC0) pictures found through the photo
// repository's MediaWiki action API. The API address and the two image hosts (full images and
// thumbnails) are settings of the build. Only addresses on those hosts are ever loaded, and a
// picked photo is fetched into a local object so that the card's canvas stays exportable.

declare const __ELUVORA_PHOTO_API_URL__: string;
declare const __ELUVORA_PHOTO_IMAGE_ORIGIN__: string;
declare const __ELUVORA_PHOTO_THUMB_ORIGIN__: string;

export interface PhotoSettings {
  /** The action API, e.g. https://commons.wikimedia.org/w/api.php. */
  api: string;
  /** The origins (scheme, host and optional port) of the full images and of the thumbnails. */
  origins: readonly string[];
}

export const photoSettings: PhotoSettings = {
  api: typeof __ELUVORA_PHOTO_API_URL__ === "string" ? __ELUVORA_PHOTO_API_URL__ : "https://commons.wikimedia.org/w/api.php",
  origins: [
    typeof __ELUVORA_PHOTO_IMAGE_ORIGIN__ === "string" ? __ELUVORA_PHOTO_IMAGE_ORIGIN__ : "https://upload.wikimedia.org",
    typeof __ELUVORA_PHOTO_THUMB_ORIGIN__ === "string" ? __ELUVORA_PHOTO_THUMB_ORIGIN__ : "https://upload.wikimedia.org",
  ],
};

export const MAX_QUERY_LENGTH = 80;
export const MAX_ONLINE_PHOTO_BYTES = 12_000_000;
export const quickSearches = [
  { label: "Mountains", query: "mountain landscape" },
  { label: "Forest", query: "forest landscape" },
  { label: "Ocean", query: "ocean coast" },
  { label: "Sunrise", query: "sunrise landscape" },
] as const;

export const UNAVAILABLE = "This online photo is unavailable.";

/** A found photo; its 1280-px thumbnail is both what is shown and what a pick loads. */
export interface OnlinePhoto {
  title: string;
  thumbnail: string;
}

export function searchAddress(query: string, settings: PhotoSettings = photoSettings): string {
  const address = new URL(settings.api);
  const parameters: Record<string, string> = {
    origin: "*",
    action: "query",
    generator: "search",
    gsrsearch: `${query.slice(0, MAX_QUERY_LENGTH)} filetype:bitmap incategory:"CC-Zero"`,
    gsrnamespace: "6",
    gsrlimit: "24",
    prop: "imageinfo",
    iiprop: "url|extmetadata",
    iiurlwidth: "1280",
    iiextmetadatafilter: "LicenseShortName",
    format: "json",
    formatversion: "2",
  };
  for (const [name, value] of Object.entries(parameters)) address.searchParams.set(name, value);
  return address.toString();
}

/** Whether an address may be loaded: one of the image origins exactly, no user or password, and
 * a path under /wikipedia/commons/. */
export function trustedPhotoAddress(text: unknown, settings: PhotoSettings = photoSettings): boolean {
  if (typeof text !== "string") return false;
  let address: URL;
  try {
    address = new URL(text);
  } catch {
    return false;
  }
  if (address.username || address.password) return false;
  return settings.origins.some((origin) => new URL(origin).origin === address.origin) && address.pathname.startsWith("/wikipedia/commons/");
}

/** The CC0 photos of an API answer, in the API's index order. */
export function readPhotoResults(answer: unknown, settings: PhotoSettings = photoSettings): OnlinePhoto[] {
  const pages = (answer as { query?: { pages?: unknown } } | null)?.query?.pages;
  if (!Array.isArray(pages)) return [];
  return pages
    .filter((page): page is { index?: number; title?: unknown; imageinfo?: unknown } => typeof page === "object" && page !== null)
    .sort((a, b) => (Number(a.index) || 0) - (Number(b.index) || 0))
    .flatMap((page) => {
      const info = Array.isArray(page.imageinfo) ? (page.imageinfo[0] as Record<string, unknown> | undefined) : undefined;
      const licence = (info?.extmetadata as { LicenseShortName?: { value?: unknown } } | undefined)?.LicenseShortName?.value;
      if (typeof licence !== "string" || !/^cc0( 1\.0)?$/i.test(licence.trim())) return [];
      if (!trustedPhotoAddress(info?.thumburl, settings)) return [];
      const title = String(page.title ?? "")
        .replace(/^File:/, "")
        .replace(/\.[^.]+$/, "")
        .replace(/_/g, " ");
      return [{ title, thumbnail: info!.thumburl as string }];
    });
}

export async function searchPhotos(query: string, signal?: AbortSignal, settings: PhotoSettings = photoSettings): Promise<OnlinePhoto[]> {
  const response = await fetch(searchAddress(query, settings), { signal, referrerPolicy: "no-referrer" });
  if (!response.ok) throw new Error("Could not load online photos.");
  return readPhotoResults(await response.json(), settings);
}

const photoTypes = ["image/jpeg", "image/png", "image/webp"];

/** The picked photo's bytes, checked for address, type and size; the sentence when unavailable. */
export async function fetchPhoto(url: string, signal?: AbortSignal, settings: PhotoSettings = photoSettings): Promise<Blob> {
  if (!trustedPhotoAddress(url, settings)) throw new Error(UNAVAILABLE);
  let response: Response;
  try {
    response = await fetch(url, { signal, referrerPolicy: "no-referrer" });
  } catch (error) {
    if (signal?.aborted) throw error;
    throw new Error(UNAVAILABLE, { cause: error });
  }
  const type = (response.headers.get("content-type") ?? "").split(";")[0].trim().toLowerCase();
  const declared = response.headers.get("content-length");
  if (!response.ok || !photoTypes.includes(type) || (declared !== null && Number(declared) > MAX_ONLINE_PHOTO_BYTES)) throw new Error(UNAVAILABLE);
  // The body is read in pieces so that a host that sends more than it declared is cut off.
  const reader = response.body?.getReader();
  if (!reader) throw new Error(UNAVAILABLE);
  const parts: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > MAX_ONLINE_PHOTO_BYTES) {
      await reader.cancel().catch(() => {});
      throw new Error(UNAVAILABLE);
    }
    parts.push(value);
  }
  return new Blob(parts as BlobPart[], { type });
}
