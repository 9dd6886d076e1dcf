// The checks of everything the Corvane article API answers. The API is an outside service: the
// catalog, the topic details and every article are validated in full before anything of them is
// kept, and a failure names the part that broke ("Invalid Corvane {what}.").

import { SentenceError } from "../preferences/i18n";

export type Language = "am" | "en";
export type ArticleKind = "devotional" | "study_material";
export const languages: readonly Language[] = ["am", "en"];
export const articleKinds: readonly ArticleKind[] = ["devotional", "study_material"];

export interface Pair<T> {
  am: T;
  en: T;
}

export interface TopicGraphics {
  cover: Pair<string | null>;
  square: Pair<string[]>;
  story: Pair<string[]>;
}

export interface ArticlePath {
  kind: ArticleKind;
  language: Language;
  path: string;
}

export interface CatalogTopic {
  id: string;
  theme: string;
  slug: string;
  title: Pair<string>;
  description: Pair<string>;
  graphics: TopicGraphics;
  paths: ArticlePath[];
}

export interface CatalogTheme {
  id: string;
  title: Pair<string>;
  topics: CatalogTopic[];
}

export interface TopicDetails {
  artists: Pair<string[]>;
  /** Credits per article key "{kind}_{language}". */
  authors: Partial<Record<string, string[]>>;
}

export interface Article {
  kind: ArticleKind;
  language: Language;
  title: string;
  header: string | null;
  date: string | null;
  markdown: string;
  authors: string[];
  video: string | null;
  short: string | null;
  narration: string | null;
}

export const ARTICLES_PATH = "/api/v1/articles";
const KEBAB = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;
const MAX_THEMES = 100;
const MAX_TOPICS = 200;
const MAX_IMAGES = 50;
const MAX_PATHS = 1000;
const MAX_CREDITS = 50;

export class CorvaneValidationError extends SentenceError {}

function invalid(what: string): never {
  throw new CorvaneValidationError("Invalid Corvane {what}.", { what });
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

function text(value: unknown, max: number, what: string, allowEmpty = false): string {
  if (typeof value !== "string" || value.length > max || (!allowEmpty && value.trim() === "")) invalid(what);
  return value;
}

function optionalText(value: unknown, max: number, what: string): string | null {
  if (value === undefined || value === null || value === "") return null;
  return text(value, max, what);
}

function pair<T>(value: unknown, what: string, read: (item: unknown) => T): Pair<T> {
  if (!isRecord(value)) invalid(what);
  return { am: read(value.am), en: read(value.en) };
}

function kebab(value: unknown, max: number, what: string): string {
  if (typeof value !== "string" || value.length > max || !KEBAB.test(value)) invalid(what);
  return value;
}

/** An image URL of the ministry's account on the image service: the prefix, then
 * "v{digits}/{path}.{extension}" with a known image extension in any case. */
export function isImageUrl(url: unknown, prefix: string): url is string {
  if (typeof url !== "string" || !url.startsWith(prefix) || url.length > 2048) return false;
  const rest = url.slice(prefix.length);
  const match = /^v\d+\/([A-Za-z0-9_\-./]+)\.(png|jpe?g|webp|avif|gif)$/i.exec(rest);
  return match !== null && match[1].split("/").every((segment) => segment !== "" && segment !== "." && segment !== "..");
}

/** The resized copy the image service makes of an image URL. */
export function resizedUrl(url: string, prefix: string): string {
  return `${prefix}c_limit,w_1280,h_1920/f_webp,q_auto:good/${url.slice(prefix.length)}`;
}

export function articlePath(theme: string, topic: string, kind: ArticleKind, language: Language): string {
  return `${ARTICLES_PATH}/${theme}/${topic}/${kind}_${language}`;
}

function images(value: unknown, prefix: string): string[] {
  if (!Array.isArray(value) || value.length > MAX_IMAGES) invalid("graphics");
  return value.map((url) => (isImageUrl(url, prefix) ? url : invalid("image URL")));
}

function topic(value: unknown, theme: string, prefix: string): CatalogTopic {
  if (!isRecord(value) || !isRecord(value.articles)) invalid("topic");
  const paths: ArticlePath[] = [];
  let pathSlug: string | null = null;
  for (const kind of articleKinds) {
    const byLanguage = value.articles[kind];
    if (byLanguage === undefined || byLanguage === null) continue;
    if (!isRecord(byLanguage)) invalid("article path");
    for (const language of languages) {
      const path = byLanguage[language];
      if (path === null || path === undefined) continue;
      if (typeof path !== "string" || path.length > 256) invalid("article path");
      const parts = path.startsWith(`${ARTICLES_PATH}/`) ? path.slice(ARTICLES_PATH.length + 1).split("/") : [];
      if (parts.length !== 3 || parts[0] !== theme || !KEBAB.test(parts[1]) || parts[2] !== `${kind}_${language}`) invalid("article path");
      // Every path of one topic must name the same topic.
      if (pathSlug !== null && parts[1] !== pathSlug) invalid("article path");
      pathSlug = parts[1];
      paths.push({ kind, language, path });
    }
  }
  const slug = pathSlug ?? kebab(value.slug, 100, "topic slug");
  if (!isRecord(value.graphics)) invalid("graphics");
  const graphics = value.graphics;
  return {
    id: `${theme}/${slug}`,
    theme,
    slug,
    title: pair(value.title, "topic title", (item) => text(item, 250, "topic title")),
    description: pair(value.description ?? { am: "", en: "" }, "topic description", (item) => text(item ?? "", 2000, "topic description", true)),
    graphics: {
      cover: pair(graphics.cover ?? {}, "graphics", (item) => (item === null || item === undefined || item === "" ? null : isImageUrl(item, prefix) ? item : invalid("image URL"))),
      square: pair(graphics.square ?? {}, "graphics", (item) => images(item ?? [], prefix)),
      story: pair(graphics.story ?? {}, "graphics", (item) => images(item ?? [], prefix)),
    },
    paths,
  };
}

/** Checks the catalog: at most 100 themes with unique kebab slugs, at most 200 topics each, unique
 * topic ids, and 1–1000 article paths in all. */
export function validateCatalog(value: unknown, imagePrefix: string): CatalogTheme[] {
  if (!Array.isArray(value) || value.length > MAX_THEMES) invalid("catalog");
  const themeIds = new Set<string>();
  const topicIds = new Set<string>();
  let pathCount = 0;
  const themes = value.map((entry): CatalogTheme => {
    if (!isRecord(entry)) invalid("theme");
    const id = kebab(entry.slug, 100, "theme slug");
    if (themeIds.has(id)) invalid("theme slug");
    themeIds.add(id);
    const title = pair(entry.title, "theme title", (item) => text(item, 250, "theme title"));
    if (!Array.isArray(entry.subtopics) || entry.subtopics.length > MAX_TOPICS) invalid("subtopics");
    const topics = entry.subtopics.map((item) => {
      const checked = topic(item, id, imagePrefix);
      if (topicIds.has(checked.id)) invalid("topic id");
      topicIds.add(checked.id);
      pathCount += checked.paths.length;
      return checked;
    });
    return { id, title, topics };
  });
  if (pathCount < 1 || pathCount > MAX_PATHS) invalid("article count");
  return themes;
}

/** Credit names: "fullname_{language}", else "fullname_en"; repeats are kept once. */
function credits(value: unknown, language: Language, what: string): string[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.length > MAX_CREDITS) invalid(what);
  const names: string[] = [];
  for (const credit of value) {
    if (!isRecord(credit)) invalid(what);
    const own = credit[`fullname_${language}`];
    const name = text(typeof own === "string" && own.trim() !== "" ? own : credit.fullname_en, 250, what).trim();
    if (!names.includes(name)) names.push(name);
  }
  return names;
}

export function validateTopicDetails(value: unknown, topicId: string): TopicDetails {
  if (!isRecord(value)) invalid("topic details");
  if (`${value.theme_slug}/${value.slug}` !== topicId) invalid("topic identity");
  const artists = isRecord(value.artists) ? value.artists : {};
  const authors: Partial<Record<string, string[]>> = {};
  const byArticle = isRecord(value.authors) ? value.authors : {};
  for (const kind of articleKinds) for (const language of languages) authors[`${kind}_${language}`] = credits(byArticle[`${kind}_${language}`], language, "authors");
  return { artists: { am: credits(artists.am, "am", "artists"), en: credits(artists.en, "en", "artists") }, authors };
}

const YOUTUBE_HOSTS = new Set(["youtube.com", "www.youtube.com", "m.youtube.com", "youtu.be"]);
const TELEGRAM_HOSTS = new Set(["t.me", "telegram.me", "www.telegram.me"]);

/** An https address without credentials on one of the given hosts, else null. */
function linkOn(value: unknown, hosts: Set<string>): string | null {
  if (typeof value !== "string" || value.length > 2048) return null;
  try {
    const url = new URL(value);
    return url.protocol === "https:" && url.username === "" && url.password === "" && hosts.has(url.hostname.toLowerCase()) ? url.href : null;
  } catch {
    return null;
  }
}

/** The 11-character id of a YouTube watch, shorts, embed or short-link address, else null. */
export function youtubeId(link: string | null): string | null {
  if (link === null) return null;
  const url = new URL(link);
  const candidate = url.hostname === "youtu.be" ? url.pathname.slice(1) : url.pathname === "/watch" ? (url.searchParams.get("v") ?? "") : (/^\/(?:shorts|embed)\/([^/]+)\/?$/.exec(url.pathname)?.[1] ?? "");
  return /^[A-Za-z0-9_-]{11}$/.test(candidate) ? candidate : null;
}

export function validateArticle(value: unknown, theme: string, topicSlug: string, kind: ArticleKind, language: Language, authors: string[]): Article {
  if (!isRecord(value)) invalid("article");
  if (value.theme !== theme || value.subtopic !== topicSlug || value.type !== kind || value.lang !== language) invalid("article identity");
  const media = isRecord(value.media) ? value.media : {};
  return {
    kind,
    language,
    title: text(value.title, 500, "article title"),
    header: optionalText(value.header, 1000, "article header"),
    date: optionalText(value.date, 100, "article date"),
    markdown: text(value.content, 200_000, "article content", true),
    authors,
    video: linkOn(media.video, YOUTUBE_HOSTS),
    short: linkOn(media.short, YOUTUBE_HOSTS),
    narration: linkOn(media.narration, TELEGRAM_HOSTS),
  };
}

/** Every graphic URL of the topics: covers, square and story images of both languages. */
export function graphicUrls(themes: { topics: { graphics: TopicGraphics }[] }[]): Set<string> {
  const urls = new Set<string>();
  for (const theme of themes) {
    for (const { graphics } of theme.topics) {
      for (const language of languages) {
        const cover = graphics.cover[language];
        if (cover) urls.add(cover);
        for (const url of [...graphics.square[language], ...graphics.story[language]]) urls.add(url);
      }
    }
  }
  return urls;
}
