// The download of the Corvane library for offline reading, in stages: the catalog, the topic
// details and articles, the graphics not yet stored, and one saving transaction. Any failure
// before the save aborts the whole update and leaves the stored library as it was.

import { readStoredLibrary, saveLibrary, type CorvaneLibrary, type StoredTheme } from "./database";
import { CorvaneCancelled, CorvaneHttpError, corvaneJson, corvaneRequest, type RequestOptions } from "./requests";
import { articleKinds, ARTICLES_PATH, graphicUrls, languages, resizedUrl, validateArticle, validateCatalog, validateTopicDetails, type Article, type TopicDetails } from "./validation";

export interface CorvaneSettings {
  /** The API's origin, e.g. "https://api.example.org". */
  origin: string;
  /** The image service prefix of the ministry's account, ending in "/". */
  imagePrefix: string;
}

export type Stage = "catalog" | "articles" | "graphics" | "saving";
export interface Progress {
  stage: Stage;
  done: number;
  total: number;
}

export type FailureKind = "read" | "download" | "save";

/** A failed update: the step it reached and the sentence of its cause. */
export class UpdateFailure extends Error {
  constructor(
    readonly kind: FailureKind,
    message: string,
  ) {
    super(message);
  }
}

/** The bytes of one update went past the overall limit. */
class DownloadLimit extends Error {
  constructor() {
    super("Corvane download exceeds the size limit.");
  }
}

const CATALOG_LIMIT = 2 * 1024 * 1024;
const DETAILS_LIMIT = 512 * 1024;
const ARTICLE_LIMIT = 512 * 1024;
const RESIZED_LIMIT = 3 * 1024 * 1024;
const ORIGINAL_LIMIT = 12 * 1024 * 1024;
const TOTAL_LIMIT = 160 * 1024 * 1024;
const MAX_GRAPHICS = 2000;
const PARALLEL = 6;
const ORIGINAL_TYPES = new Set(["image/png", "image/jpeg", "image/webp", "image/avif", "image/gif"]);

/** Runs `work` over the items, at most `limit` at a time; the first failure stops new work. */
async function pool<T>(items: T[], limit: number, work: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  let failed = false;
  const lane = async () => {
    while (!failed && next < items.length) {
      const item = items[next++];
      try {
        await work(item);
      } catch (error) {
        failed = true;
        throw error;
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, lane));
}

export interface UpdateOptions {
  settings: CorvaneSettings;
  database: IDBDatabase;
  signal: AbortSignal;
  onProgress: (progress: Progress) => void;
  fetcher?: typeof fetch;
}

export async function runUpdate({ settings, database, signal, onProgress, fetcher }: UpdateOptions): Promise<CorvaneLibrary> {
  let stored: Awaited<ReturnType<typeof readStoredLibrary>>;
  try {
    stored = await readStoredLibrary(database);
  } catch {
    throw new UpdateFailure("read", "Could not open the offline library.");
  }

  let downloaded = 0;
  const request = (limit: number, cached = false): RequestOptions => ({
    limit,
    signal,
    cached,
    fetcher,
    onBytes: (count) => {
      downloaded += count;
      if (downloaded > TOTAL_LIMIT) throw new DownloadLimit();
    },
  });
  const api = (path: string) => `${settings.origin}${path}`;

  let themes: StoredTheme[];
  const added = new Map<string, Blob>();
  let missing = 0;
  let urls: Set<string>;
  try {
    onProgress({ stage: "catalog", done: 0, total: 0 });
    const catalog = validateCatalog(await corvaneJson(api(ARTICLES_PATH), request(CATALOG_LIMIT)), settings.imagePrefix);

    const topics = catalog.flatMap((theme) => theme.topics);
    const paths = topics.flatMap((topic) => topic.paths.map((path) => ({ topic, ...path })));
    const total = topics.length + paths.length;
    let finished = 0;
    const step = (stage: Stage, count: number) => onProgress({ stage, done: finished, total: count });
    step("articles", total);
    const details = new Map<string, TopicDetails>();
    await pool(topics, PARALLEL, async (topic) => {
      details.set(topic.id, validateTopicDetails(await corvaneJson(api(`${ARTICLES_PATH}/${topic.id}`), request(DETAILS_LIMIT)), topic.id));
      finished++;
      step("articles", total);
    });
    const articles = new Map<string, Article>();
    await pool(paths, PARALLEL, async ({ topic, kind, language, path }) => {
      const authors = details.get(topic.id)?.authors[`${kind}_${language}`] ?? [];
      articles.set(path, validateArticle(await corvaneJson(api(path), request(ARTICLE_LIMIT)), topic.theme, topic.slug, kind, language, authors));
      finished++;
      step("articles", total);
    });
    themes = catalog.map((theme) => ({
      id: theme.id,
      title: theme.title,
      topics: theme.topics.map((topic) => ({
        id: topic.id,
        title: topic.title,
        description: topic.description,
        graphics: topic.graphics,
        // Articles in a fixed order: devotional before Bible study, Amharic before English.
        articles: articleKinds.flatMap((kind) => languages.flatMap((language) => topic.paths.filter((path) => path.kind === kind && path.language === language).map((path) => articles.get(path.path)!))),
        artists: details.get(topic.id)!.artists,
      })),
    }));

    urls = graphicUrls(catalog);
    if (urls.size > MAX_GRAPHICS) throw new Error("Corvane graphics library exceeds the size limit.");
    const wanted = [...urls].filter((url) => !stored.graphics.has(url));
    finished = 0;
    step("graphics", wanted.length);
    await pool(wanted, PARALLEL, async (url) => {
      const blob = await graphic(url, settings.imagePrefix, request);
      if (blob) added.set(url, blob);
      else missing++;
      finished++;
      step("graphics", wanted.length);
    });
  } catch (error) {
    if (error instanceof CorvaneCancelled || signal.aborted) throw new CorvaneCancelled();
    throw new UpdateFailure("download", error instanceof Error ? error.message : String(error));
  }

  onProgress({ stage: "saving", done: 0, total: 0 });
  try {
    return await saveLibrary(database, stored.library?.revision ?? null, { themes, missingGraphics: missing }, urls, added);
  } catch (error) {
    throw new UpdateFailure("save", error instanceof Error ? error.message : String(error));
  }
}

/** A graphic: the service's resized WebP copy, else the original; null when the original is gone
 * (404 or 410). A 429 on the resized copy stops the update rather than asking for more. */
async function graphic(url: string, prefix: string, request: (limit: number, cached?: boolean) => RequestOptions): Promise<Blob | null> {
  try {
    const resized = await corvaneRequest(resizedUrl(url, prefix), request(RESIZED_LIMIT, true));
    if (resized.type === "image/webp") return new Blob([resized.bytes as BlobPart], { type: "image/webp" });
  } catch (error) {
    if (error instanceof CorvaneCancelled || (error instanceof CorvaneHttpError && error.status === 429)) throw error;
    if (error instanceof DownloadLimit) throw error;
  }
  try {
    const original = await corvaneRequest(url, request(ORIGINAL_LIMIT, true));
    if (!ORIGINAL_TYPES.has(original.type)) throw new Error("Corvane returned an invalid graphic.");
    return new Blob([original.bytes as BlobPart], { type: original.type });
  } catch (error) {
    if (error instanceof CorvaneHttpError && (error.status === 404 || error.status === 410)) return null;
    throw error;
  }
}
