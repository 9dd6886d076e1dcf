// The content catalog store (the built-in catalog, replaced by the content host's when a valid
// one arrives) and the audio edition list derived from it. One store per window.

import builtIn from "../../../data/content_catalog.json";
import { invoke, isNative } from "./bridge";
import { cleanCatalogEntry } from "./attribution";
import { isPlaceholderHost } from "./placeholder";
import type { ContentAudioEdition, ContentCatalog } from "./types";

declare const __ELUVORA_CONTENT_BASE_URL__: string;
declare const __ELUVORA_CONTENT_FALLBACK_URL__: string;
declare const __ELUVORA_AUDIO_FILE_HOST__: string;
declare const __ELUVORA_AUDIO_TIMING_HOST__: string;
declare const __ELUVORA_HOSTED_AMHARIC_AUDIO__: string;

/** Base URLs of the content host (settings of the build). */
export const contentHost = {
  primary: typeof __ELUVORA_CONTENT_BASE_URL__ === "string" ? __ELUVORA_CONTENT_BASE_URL__ : "https://content.eluvora.invalid",
  fallback:
    typeof __ELUVORA_CONTENT_FALLBACK_URL__ === "string" ? __ELUVORA_CONTENT_FALLBACK_URL__ : "https://content-fallback.eluvora.invalid",
};

export interface AudioEdition {
  id: string;
  abbreviation: string;
  translation: string;
  language: string;
  narrator: string;
  timing: string;
  directory: string;
  licenseUrl: string;
  attribution: string;
  /** Hosted editions of the content catalog list their books and chapters. */
  books?: ContentAudioEdition["books"];
}

export const builtInAudioEditions: readonly AudioEdition[] = builtIn.audioEditions;

/** Where the built-in editions' recordings come from (settings of the build, as the native side has them). */
export interface AudioSources {
  /** The audio publisher's recording and timing-file hosts, which the publisher editions stream from. */
  fileHost: string;
  timingHost: string;
  /** Whether the hosted resource catalog carries the Amharic WordProject chapters. */
  hostedAmharic: boolean;
}

export const buildAudioSources: AudioSources = {
  fileHost: typeof __ELUVORA_AUDIO_FILE_HOST__ === "string" ? __ELUVORA_AUDIO_FILE_HOST__ : "files.audio-publisher.invalid",
  timingHost: typeof __ELUVORA_AUDIO_TIMING_HOST__ === "string" ? __ELUVORA_AUDIO_TIMING_HOST__ : "timing.audio-publisher.invalid",
  hostedAmharic: typeof __ELUVORA_HOSTED_AMHARIC_AUDIO__ === "string" && __ELUVORA_HOSTED_AMHARIC_AUDIO__ === "true",
};

/** A built-in edition this build can play: its recordings' host is real. */
export function playableBuiltIn(edition: Pick<AudioEdition, "id">, sources: AudioSources = buildAudioSources): boolean {
  if (edition.id === "amh-wordproject") return sources.hostedAmharic;
  return !isPlaceholderHost(sources.fileHost) && !isPlaceholderHost(sources.timingHost);
}
const builtInCatalog = builtIn.catalog as ContentCatalog;

export const REFRESH_INTERVAL_MS = 300_000;
const FETCH_TIMEOUT_MS = 8_000;

/** A catalog the interface accepts: schema 1, at most 500 Bibles and 100 audio editions. */
export function isValidCatalog(value: unknown): value is ContentCatalog {
  if (typeof value !== "object" || value === null) return false;
  const catalog = value as Partial<ContentCatalog>;
  return (
    catalog.schema === 1 &&
    Array.isArray(catalog.bibles) &&
    catalog.bibles.length <= 500 &&
    Array.isArray(catalog.audio) &&
    catalog.audio.length <= 100
  );
}

/** Built-in editions this build can play and the catalog does not replace, then the catalog's audio editions in order. */
export function buildAudioEditions(catalog: ContentCatalog, sources: AudioSources = buildAudioSources): AudioEdition[] {
  const hosted = new Set(catalog.audio.map((edition) => edition.id));
  return [
    ...builtInAudioEditions.filter((edition) => !hosted.has(edition.id) && playableBuiltIn(edition, sources)),
    ...catalog.audio.map((edition) => ({
      id: edition.id,
      abbreviation: edition.abbreviation,
      translation: edition.translation,
      language: edition.language,
      narrator: edition.narrator,
      timing: edition.timing,
      directory: edition.directory,
      licenseUrl: edition.licenseUrl,
      attribution: edition.attribution,
      books: edition.books,
    })),
  ];
}

type Listener = () => void;

export class ContentCatalogStore {
  private catalog: ContentCatalog = builtInCatalog;
  private editions: AudioEdition[] = buildAudioEditions(builtInCatalog);
  private listeners = new Set<Listener>();
  private lastAttempt: number | null = null;
  private inFlight: Promise<ContentCatalog> | null = null;

  constructor(
    private readonly fetchRemote: () => Promise<unknown> = defaultFetchRemote,
    private readonly now: () => number = Date.now,
  ) {}

  current(): ContentCatalog {
    return this.catalog;
  }

  audioEditions(): AudioEdition[] {
    return this.editions;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  refresh(force = false): Promise<ContentCatalog> {
    if (this.inFlight) return this.inFlight;
    if (!force && this.lastAttempt !== null && this.now() - this.lastAttempt < REFRESH_INTERVAL_MS) {
      return Promise.resolve(this.catalog);
    }
    this.lastAttempt = this.now();
    this.inFlight = (async () => {
      try {
        const candidate = await this.fetchRemote();
        if (isValidCatalog(candidate)) this.apply(candidate);
      } catch {
        // A failed refresh keeps the catalog in use.
      } finally {
        this.inFlight = null;
      }
      return this.catalog;
    })();
    return this.inFlight;
  }

  private apply(candidate: ContentCatalog): void {
    this.catalog = {
      ...candidate,
      bibles: candidate.bibles.map((entry) => cleanCatalogEntry(entry)),
      audio: candidate.audio.map((entry) => cleanCatalogEntry(entry)),
    };
    this.editions = buildAudioEditions(this.catalog);
    for (const listener of [...this.listeners]) listener();
  }
}

/** Inside the host the native side fetches the catalog; in a browser the page asks both hosts. */
async function defaultFetchRemote(): Promise<unknown> {
  if (isNative()) return invoke<ContentCatalog>("get_public_content_catalog");
  for (const base of [contentHost.primary, contentHost.fallback]) {
    try {
      const response = await fetch(`${base}/catalog.json`, { cache: "no-store", signal: AbortSignal.timeout(FETCH_TIMEOUT_MS) });
      if (!response.ok) continue;
      const parsed: unknown = await response.json();
      if (isValidCatalog(parsed)) return parsed;
    } catch {
      // Try the next host.
    }
  }
  return undefined;
}

/** The store of this window. */
export const contentCatalogStore = new ContentCatalogStore();

export function audioEditions(): AudioEdition[] {
  return contentCatalogStore.audioEditions();
}

/** The edition with that id, else the default edition. */
export function audioEditionById(id: string | null | undefined): AudioEdition {
  const list = audioEditions();
  return list.find((edition) => edition.id === id) ?? list[0];
}

/** The first edition this build can play; empty when it has none. */
export function defaultAudioEditionId(): string {
  return audioEditions()[0]?.id ?? "";
}
