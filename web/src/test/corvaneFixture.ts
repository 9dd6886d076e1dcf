// A small Corvane library as the article API serves it (two themes, two topics, articles in both
// languages, graphics), and a loopback copy of the API that serves it with per-path overrides.

import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

const path = (theme: string, topic: string, kind: string, language: string) => `/api/v1/articles/${theme}/${topic}/${kind}_${language}`;

export function catalogJson(prefix: string) {
  return [
    {
      slug: "faith",
      title: { am: "እምነት", en: "Faith" },
      subtopics: [
        {
          slug: "grace",
          title: { am: "ጸጋ", en: "Grace" },
          description: { am: "ስለ ጸጋ", en: "On the grace of God" },
          articles: {
            devotional: { am: path("faith", "grace", "devotional", "am"), en: path("faith", "grace", "devotional", "en") },
            study_material: { am: null, en: path("faith", "grace", "study_material", "en") },
          },
          graphics: {
            cover: { am: `${prefix}v1/grace/cover-am.png`, en: `${prefix}v1/grace/cover-en.PNG` },
            square: { am: [], en: [`${prefix}v2/grace/square.jpg`] },
            story: { am: [], en: [`${prefix}v3/grace/story.gif`] },
          },
        },
      ],
    },
    {
      slug: "hope",
      title: { am: "ተስፋ", en: "Hope" },
      subtopics: [
        {
          slug: "waiting",
          title: { am: "መጠበቅ", en: "Waiting" },
          description: { am: "", en: "" },
          articles: { devotional: { am: null, en: null }, study_material: { am: null, en: path("hope", "waiting", "study_material", "en") } },
          graphics: { cover: { am: null, en: null }, square: { am: [], en: [] }, story: { am: [], en: [] } },
        },
      ],
    },
  ];
}

export function detailsJson(theme: string, topic: string) {
  return {
    theme_slug: theme,
    slug: topic,
    artists: { am: [{ fullname_am: "ሰላም", fullname_en: "Selam" }], en: [{ fullname_en: "Selam" }, { fullname_en: "Selam" }] },
    authors: { devotional_en: [{ fullname_en: "Ruth Bekele" }], devotional_am: [{ fullname_en: "Ruth Bekele" }] },
  };
}

export function articleJson(theme: string, topic: string, kind: string, language: string, extra: Record<string, unknown> = {}) {
  return {
    theme,
    subtopic: topic,
    type: kind,
    lang: language,
    title: `${topic} ${kind} ${language}`,
    header: "In the beginning",
    date: "2026-01-05",
    content: "In the beginning God created the heaven and the earth.\n\nReferences:\n\n- Genesis 1:1",
    media: { video: "https://www.youtube.com/watch?v=abcdefghijk", short: "https://youtu.be/abcdefghijk", narration: "https://t.me/corvane/12" },
    ...extra,
  };
}

export interface Reply {
  status?: number;
  type?: string;
  body?: string | Uint8Array;
  location?: string;
}

/** The loopback API: `replies` maps a path to the reply it gives (or a list given in turn, the
 * last repeated); `hits` counts the requests per path; `onRequest` runs before each reply. */
export class CorvaneServer {
  readonly replies = new Map<string, Reply | Reply[]>();
  readonly hits = new Map<string, number>();
  onRequest: (path: string) => void | Promise<void> = () => undefined;
  private server: Server | null = null;
  origin = "";

  get imagePrefix(): string {
    return `${this.origin}/image/upload/`;
  }

  async start(): Promise<void> {
    this.server = createServer((request, response) => {
      const path = request.url ?? "";
      const count = (this.hits.get(path) ?? 0) + 1;
      this.hits.set(path, count);
      void Promise.resolve(this.onRequest(path)).then(() => {
        const entry = this.replies.get(path);
        const reply = Array.isArray(entry) ? entry[Math.min(count, entry.length) - 1] : entry;
        if (!reply) {
          response.writeHead(404, { "content-type": "text/plain" }).end("missing");
          return;
        }
        response.writeHead(reply.status ?? 200, { ...(reply.type ? { "content-type": reply.type } : {}), ...(reply.location ? { location: reply.location } : {}) });
        response.end(reply.body ?? "");
      });
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    this.origin = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  stop(): Promise<void> {
    return new Promise((resolve) => {
      if (!this.server) return resolve();
      this.server.close(() => resolve());
      this.server.closeAllConnections();
    });
  }

  json(path: string, value: unknown): void {
    this.replies.set(path, { type: "application/json", body: JSON.stringify(value) });
  }

  /** Serves the fixture library: catalog, details, articles, and of the graphics the resized copy
   * of the cover (WebP), the original of the square image (the resized copy is missing), the
   * Amharic cover as a PNG original, and nothing at all for the story image. */
  serveLibrary(): void {
    const prefix = this.imagePrefix;
    const catalog = catalogJson(prefix);
    this.json("/api/v1/articles", catalog);
    for (const theme of catalog) {
      for (const topic of theme.subtopics) {
        const slug = topic.slug;
        this.json(`/api/v1/articles/${theme.slug}/${slug}`, detailsJson(theme.slug, slug));
        for (const [kind, byLanguage] of Object.entries(topic.articles)) {
          for (const [language, articlePath] of Object.entries(byLanguage as Record<string, string | null>)) if (articlePath) this.json(articlePath, articleJson(theme.slug, slug, kind, language));
        }
      }
    }
    const resized = "/image/upload/c_limit,w_1280,h_1920/f_webp,q_auto:good/";
    this.replies.set(`${resized}v1/grace/cover-en.PNG`, { type: "image/webp", body: new Uint8Array([1, 2, 3]) });
    this.replies.set(`${resized}v1/grace/cover-am.png`, { type: "image/png", body: new Uint8Array([4]) });
    this.replies.set("/image/upload/v1/grace/cover-am.png", { type: "image/png", body: new Uint8Array([5, 6]) });
    this.replies.set("/image/upload/v2/grace/square.jpg", { type: "image/jpeg", body: new Uint8Array([7, 8, 9, 10]) });
  }
}
