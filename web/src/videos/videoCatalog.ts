// The video catalog: the built-in list of catalogued teaching videos (empty in this build),
// replaced by a verified remote or cached catalog from the content host, and handed to the
// native video page server whenever a non-empty catalog is applied. One store per window.

import { chapterCount } from "../native/books";
import { isNative } from "../native/bridge";
import { setVideoPlayerCatalog } from "../native/commands";
import { SentenceError } from "../preferences/i18n";
import { contentHost } from "../native/contentCatalog";
import { readStoredJson, writeStorage } from "../preferences/storage";

export interface Video {
  id: string;
  title: string;
  publisher: string;
  kind: string;
  language: "en" | "am";
  duration: string;
  teacher?: string;
  work?: string;
  bookCodes: string[];
  chapters?: [number, number];
}

/** The built-in list: the catalogue's entries are not available to this build, so it is empty
 * and the native page server starts with the same empty list. */
const builtInVideos: Video[] = [];

export const VIDEO_CATALOG_KEY = "eluvora.video-catalog.v1";
export const LATEST_LIMIT = 1024;
export const CATALOG_LIMIT = 2_000_000;
export const VIDEO_REFRESH_MS = 900_000;
const FETCH_TIMEOUT_MS = 8_000;

declare const __ELUVORA_VIDEO_EXCLUDED_PUBLISHER__: string;
declare const __ELUVORA_VIDEO_EXCLUDED_TEACHER__: string;

/** Name patterns of the excluded publisher and teacher (settings of the build; empty: none). */
export const exclusions = {
  publisher: typeof __ELUVORA_VIDEO_EXCLUDED_PUBLISHER__ === "string" ? __ELUVORA_VIDEO_EXCLUDED_PUBLISHER__ : "",
  teacher: typeof __ELUVORA_VIDEO_EXCLUDED_TEACHER__ === "string" ? __ELUVORA_VIDEO_EXCLUDED_TEACHER__ : "",
};

const isHex64 = (value: unknown): value is string => typeof value === "string" && /^[0-9a-f]{64}$/.test(value);

function validText(value: unknown): value is string {
  return typeof value === "string" && value.trim() !== "" && value.length <= 1024;
}

export function isValidDuration(value: unknown): boolean {
  return typeof value === "string" && value.length <= 1024 && /^(?:\d+:)?\d{1,2}:[0-5]\d$/.test(value);
}

function validVideo(entry: Record<string, unknown>): boolean {
  if (!validText(entry.title) || !validText(entry.publisher) || !validText(entry.kind)) return false;
  if (entry.language !== "en" && entry.language !== "am") return false;
  if (!isValidDuration(entry.duration)) return false;
  for (const field of ["teacher", "work"] as const) if (entry[field] !== undefined && !validText(entry[field])) return false;
  const books = entry.bookCodes;
  if (!Array.isArray(books) || !books.every((code) => typeof code === "string" && chapterCount(code) !== undefined)) return false;
  if (entry.chapters !== undefined) {
    const range = entry.chapters;
    if (!Array.isArray(range) || range.length !== 2 || books.length === 0) return false;
    const [first, last] = range;
    if (!Number.isInteger(first) || !Number.isInteger(last) || first < 1 || first > last) return false;
    if (books.some((code) => last > chapterCount(code as string)!)) return false;
  }
  return true;
}

/** Checks a parsed catalog; throws the sentence of the first rule it breaks. */
export function validateVideoCatalog(value: unknown, excluded = exclusions): Video[] {
  if (!Array.isArray(value) || value.length === 0 || value.length > 10_000) throw new Error("Invalid video catalog size.");
  const ids = new Set<string>();
  for (const entry of value as Array<Record<string, unknown>>) {
    const id = entry?.id;
    if (typeof id !== "string" || !/^[A-Za-z0-9_-]{11}$/.test(id) || ids.has(id)) throw new Error("Missing, invalid, or duplicate video ID.");
    ids.add(id);
    if (!validVideo(entry)) throw new SentenceError("Invalid lesson metadata for {id}.", { id });
  }
  const matches = (pattern: string, name: unknown) => pattern !== "" && typeof name === "string" && name.toLowerCase().includes(pattern.toLowerCase());
  const visible = (value as Video[]).filter((video) => !matches(excluded.publisher, video.publisher) && !matches(excluded.teacher, video.teacher));
  if (visible.length === 0) throw new Error("Video catalog has no visible lessons.");
  return visible;
}

export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** Reads a file of the content host: no cache, 8 s time-out, strict UTF-8, at most `limit` bytes. */
export async function readLimited(url: string, limit: number, fetcher: typeof fetch = fetch): Promise<string> {
  let response: Response;
  try {
    response = await fetcher(url, { cache: "no-store", signal: AbortSignal.timeout(FETCH_TIMEOUT_MS) });
  } catch {
    throw new Error("Video catalog unavailable.");
  }
  if (!response.ok || !response.body) throw new Error("Video catalog unavailable.");
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > limit) {
      await reader.cancel();
      throw new Error("Video catalog exceeds the size limit.");
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}

type Listener = () => void;

export interface VideoCatalogOptions {
  fetcher?: typeof fetch;
  bases?: string[];
  /** The revision of the catalog the built-in list was made from; none for an empty list. */
  buildRevision?: string | null;
  setCatalog?: (ids: string[]) => Promise<unknown>;
}

export class VideoCatalogStore {
  private videos: Video[] = [];
  private revision: string | null = null;
  private listeners = new Set<Listener>();
  private running: Promise<void> | null = null;
  private first = true;

  constructor(private readonly options: VideoCatalogOptions = {}) {}

  getSnapshot = (): Video[] => this.videos;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  find(id: string): Video | undefined {
    return this.videos.find((video) => video.id === id);
  }

  bookHasVideos(code: string): boolean {
    return this.videos.some((video) => video.bookCodes.includes(code));
  }

  /** One refresh at a time; a second call returns the running one. Failures are silent. */
  refresh(): Promise<void> {
    this.running ??= this.run().finally(() => {
      this.running = null;
    });
    return this.running;
  }

  private async apply(videos: Video[], revision: string): Promise<void> {
    const setCatalog = this.options.setCatalog ?? setVideoPlayerCatalog;
    if (isNative() && videos.length > 0) await setCatalog(videos.map((video) => video.id));
    this.videos = videos;
    this.revision = revision;
    for (const listener of [...this.listeners]) listener();
  }

  private async verified(text: string, revision: string): Promise<Video[]> {
    if (text.length > CATALOG_LIMIT || (await sha256Hex(text)) !== revision) throw new Error("Invalid video catalog checksum.");
    return validateVideoCatalog(JSON.parse(text));
  }

  private async run(): Promise<void> {
    if (this.first) {
      this.first = false;
      let applied = false;
      const cached = readStoredJson(VIDEO_CATALOG_KEY) as { schema?: unknown; revision?: unknown; text?: unknown } | undefined;
      if (cached && cached.schema === 1 && isHex64(cached.revision) && typeof cached.text === "string") {
        try {
          await this.apply(await this.verified(cached.text, cached.revision), cached.revision);
          applied = true;
        } catch {
          // A broken cache is ignored.
        }
      }
      if (!applied) {
        const list = builtInVideos;
        await this.apply(list, await sha256Hex(JSON.stringify(list))).catch(() => {});
      }
    }
    const fetcher = this.options.fetcher ?? fetch;
    for (const base of this.options.bases ?? [contentHost.primary, contentHost.fallback]) {
      try {
        const latest = JSON.parse(await readLimited(`${base}/app/videos/latest.json`, LATEST_LIMIT, fetcher)) as { schema?: unknown; revision?: unknown };
        if (latest?.schema !== 1 || !isHex64(latest.revision)) continue;
        if (latest.revision === this.revision || latest.revision === (this.options.buildRevision ?? null)) return;
        const text = await readLimited(`${base}/app/videos/${latest.revision}.json`, CATALOG_LIMIT, fetcher);
        await this.apply(await this.verified(text, latest.revision), latest.revision);
        writeStorage(VIDEO_CATALOG_KEY, JSON.stringify({ schema: 1, revision: latest.revision, text }));
        return;
      } catch {
        // Try the next base.
      }
    }
  }

  /** Refreshes now, when the browser is online again, and every 15 minutes. */
  start(): () => void {
    void this.refresh();
    const onOnline = () => void this.refresh();
    window.addEventListener("online", onOnline);
    const timer = window.setInterval(onOnline, VIDEO_REFRESH_MS);
    return () => {
      window.removeEventListener("online", onOnline);
      window.clearInterval(timer);
    };
  }
}

export const videoCatalogStore = new VideoCatalogStore();
