// The "Corvane" page: the outside ministry's devotionals, Bible studies and graphics, downloaded
// for offline reading and shown by theme and topic in Amharic or English.

import { useEffect, useMemo, useState } from "react";
import { useSearchParams } from "react-router";
import ArrowLeft from "lucide-react/icons/arrow-left";
import Newspaper from "lucide-react/icons/newspaper";
import RotateCw from "lucide-react/icons/rotate-cw";
import Search from "lucide-react/icons/search";
import X from "lucide-react/icons/x";
import { fill, useTranslation } from "../preferences/i18n";
import { renderMarkdown, type MarkdownOptions } from "../shared/markdown";
import { useStore } from "../stores/store";
import { buildSettings, corvaneStore, type CorvaneStore } from "./corvaneStore";
import type { StoredTopic } from "./database";
import type { Progress } from "./update";
import { ImageViewer, type GalleryImage } from "./ImageViewer";
import { youtubeId, type Article, type ArticleKind, type Language } from "./validation";


const stageText: Record<Progress["stage"], string> = {
  catalog: "Checking Corvane’s catalog…",
  articles: "Downloading articles…",
  graphics: "Downloading graphics…",
  saving: "Saving the offline library…",
};

const tabLabels: Record<ArticleKind | "graphics", string> = { devotional: "Devotional", study_material: "Bible study", graphics: "Graphics" };
const tabLabel = (tab: ArticleKind | "graphics") => tabLabels[tab];
const failureText = { download: "Could not download from Corvane.", save: "Could not save the Corvane update." } as const;

function openOutside(url: string) {
  window.open(url, "_blank", "noopener,noreferrer");
}

/** An address an article may link to: https without credentials, else nothing. */
export function safeLink(url: string): string {
  try {
    const parsed = new URL(url);
    return parsed.protocol === "https:" && parsed.username === "" && parsed.password === "" ? parsed.href : "";
  } catch {
    return "";
  }
}

const SECTION_HEADING = /^(?:Books|Sermons|References|Bibliography|Sources|መጻሕፍት|ስብከቶች|ማጣቀሻዎች|ዋቢ መጻሕፍት|ምንጮች)\s*[:：፡]?$/;

// Articles: links only to safe https addresses (opened outside), no images, and the section
// titles that articles write as plain paragraphs shown as headings.
const ARTICLE_MARKDOWN: MarkdownOptions = { link: safeLink, images: "drop", rawHtml: "drop", sectionHeading: SECTION_HEADING };

/** The Markdown body of an article: raw HTML is skipped, images are left out, links keep
 * only safe https addresses and open outside the program. */
export function ArticleBody({ markdown }: { markdown: string }) {
  const html = useMemo(() => renderMarkdown(markdown, ARTICLE_MARKDOWN), [markdown]);
  return (
    <div
      className="corvane-article flex flex-col gap-3 leading-relaxed [&_a]:text-primary [&_a]:underline [&_a]:underline-offset-2 [&_h1]:text-2xl [&_h2]:text-xl [&_h3]:text-lg [&_h3]:mt-6 [&_h3]:font-semibold [&_ol]:list-decimal [&_ol]:pl-6 [&_ul]:list-disc [&_ul]:pl-6 [&_blockquote]:border-l-4 [&_blockquote]:pl-3 [&>div]:flex [&>div]:flex-col [&>div]:gap-3"
      onClick={(event) => {
        const link = (event.target as Element).closest("a[href]");
        if (!link) return;
        event.preventDefault();
        openOutside(link.getAttribute("href") ?? "");
      }}
      dangerouslySetInnerHTML={{ __html: html }}
    />
  );
}

/** Topics whose theme title, title, description or article titles (in the reading language)
 * contain the query, lower-cased; `theme` "" keeps every theme. */
export function filterTopics(themes: { id: string; title: Record<Language, string>; topics: StoredTopic[] }[], query: string, theme: string, language: Language) {
  const needle = query.trim().toLowerCase();
  return themes
    .filter((entry) => theme === "" || entry.id === theme)
    .map((entry) => ({
      ...entry,
      topics: entry.topics.filter((topic) => {
        if (needle === "") return true;
        const texts = [entry.title[language], topic.title[language], topic.description[language], ...topic.articles.filter((article) => article.language === language).map((article) => article.title)];
        return texts.some((text) => text.toLowerCase().includes(needle));
      }),
    }))
    .filter((entry) => entry.topics.length > 0);
}

/** A stored graphic as an object URL, released when it leaves the page; null while loading or
 * when it is not stored. */
function useGraphic(store: CorvaneStore, url: string | null): string | null {
  const [shown, setShown] = useState<{ url: string; src: string } | null>(null);
  useEffect(() => {
    if (!url) return;
    let live = true;
    let objectUrl: string | null = null;
    void store.graphic(url).then((blob) => {
      if (!live || !blob) return;
      objectUrl = URL.createObjectURL(blob);
      setShown({ url, src: objectUrl });
    });
    return () => {
      live = false;
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
  }, [store, url]);
  return shown && shown.url === url ? shown.src : null;
}

function Graphic({ store, url, alt, className, onOpen }: { store: CorvaneStore; url: string | null; alt: string; className: string; onOpen?: () => void }) {
  const src = useGraphic(store, url);
  if (!src) return <div className={`${className} bg-muted`} data-graphic-placeholder="" aria-hidden />;
  const image = <img src={src} alt={alt} className={`${className} object-cover`} />;
  // Only a stored image opens in the viewer.
  return onOpen ? (
    <button type="button" className="block w-full rounded-lg focus-visible:outline-2 focus-visible:outline-primary" onClick={onOpen} data-graphic-open="">
      {image}
    </button>
  ) : (
    image
  );
}

function ArticleView({ article }: { article: Article }) {
  const { t } = useTranslation();
  const byline = [article.authors.join(", "), "Corvane", article.date ?? ""].filter((part) => part !== "").join(" · ");
  const video = youtubeId(article.video) !== null ? article.video : null;
  const short = article.short && youtubeId(article.short) !== null && youtubeId(article.short) !== youtubeId(video) ? article.short : null;
  const links = [
    video && { label: "Open on YouTube", url: video },
    short && { label: "Watch the YouTube Short", url: short },
    article.narration && { label: "Listen on Telegram", url: article.narration },
  ].filter((link): link is { label: string; url: string } => Boolean(link));
  return (
    <article lang={article.language} className="flex max-w-3xl flex-col gap-3" data-corvane-article={`${article.kind}_${article.language}`}>
      <h2 className="text-2xl font-semibold">{article.title}</h2>
      {article.header && article.header !== article.title && <p className="text-lg text-muted-foreground">{article.header}</p>}
      <p className="text-sm text-muted-foreground">{byline}</p>
      {links.length > 0 && (
        <div className="flex flex-wrap gap-2">
          {links.map((link) => (
            <a
              key={link.label}
              href={link.url}
              className="rounded-lg border border-border px-3 py-1.5 text-sm hover:bg-accent"
              onClick={(event) => {
                event.preventDefault();
                openOutside(link.url);
              }}
            >
              {t(link.label)}
            </a>
          ))}
        </div>
      )}
      <ArticleBody markdown={article.markdown} />
    </article>
  );
}

function GraphicsView({ store, topic, language }: { store: CorvaneStore; topic: StoredTopic; language: Language }) {
  const { t } = useTranslation();
  const cover = topic.graphics.cover[language];
  const square = [...(cover ? [cover] : []), ...topic.graphics.square[language].filter((url) => url !== cover)];
  const story = topic.graphics.story[language];
  const [viewing, setViewing] = useState<number | null>(null);
  if (square.length === 0 && story.length === 0) return <p className="text-sm text-muted-foreground">{t("No graphics are available in this language.")}</p>;
  const artists = topic.artists[language];
  const gallery: GalleryImage[] = [
    ...square.map((url, k) => ({ url, format: "square" as const, n: k + 1 })),
    ...story.map((url, k) => ({ url, format: "story" as const, n: k + 1 })),
  ];
  const grid = (title: string, urls: string[], shape: string, first: number) =>
    urls.length > 0 && (
      <section className="flex flex-col gap-2">
        <h3 className="font-semibold">{t(title)}</h3>
        <ul className="grid grid-cols-[repeat(auto-fill,minmax(9rem,1fr))] gap-3">
          {urls.map((url, k) => (
            <li key={url}>
              <Graphic store={store} url={url} alt={topic.title[language]} className={`w-full rounded-lg ${shape}`} onOpen={() => setViewing(first + k)} />
            </li>
          ))}
        </ul>
      </section>
    );
  return (
    <div className="flex flex-col gap-4">
      {artists.length > 0 && <p className="text-sm text-muted-foreground">{`${artists.join(", ")} · Corvane`}</p>}
      {grid("Square graphics", square, "aspect-square", 0)}
      {grid("Story graphics", story, "aspect-[9/16]", square.length)}
      <ImageViewer store={store} images={gallery} index={viewing} topicId={topic.id} language={language} title={topic.title[language]} onIndex={setViewing} onClose={() => setViewing(null)} />
    </div>
  );
}

function TopicView({ store, topic, language, onBack }: { store: CorvaneStore; topic: StoredTopic; language: Language; onBack: () => void }) {
  const { t } = useTranslation();
  const kinds = (["devotional", "study_material"] as const).filter((kind) => topic.articles.some((article) => article.kind === kind));
  const tabs: (ArticleKind | "graphics")[] = [...kinds, "graphics"];
  const [tab, setTab] = useState<ArticleKind | "graphics">(tabs[0]);
  const shownTab = tabs.includes(tab) ? tab : tabs[0];
  const article = shownTab === "graphics" ? undefined : topic.articles.find((entry) => entry.kind === shownTab && entry.language === language);
  return (
    <div className="flex flex-col gap-4">
      <button type="button" className="flex w-fit items-center gap-1 rounded-lg px-2 py-1 text-sm hover:bg-accent" onClick={onBack}>
        <ArrowLeft className="h-4 w-4" aria-hidden />
        {t("All topics")}
      </button>
      <h2 className="text-xl font-semibold" lang={language}>
        {topic.title[language]}
      </h2>
      <div role="tablist" className="flex gap-1 border-b border-border">
        {tabs.map((entry) => (
          <button
            key={entry}
            type="button"
            role="tab"
            aria-selected={entry === shownTab}
            className={`-mb-px border-b-2 px-3 py-2 text-sm ${entry === shownTab ? "border-primary font-medium" : "border-transparent text-muted-foreground"}`}
            onClick={() => setTab(entry)}
          >
            {t(tabLabel(entry))}
          </button>
        ))}
      </div>
      <div role="tabpanel">
        {shownTab === "graphics" ? (
          <GraphicsView store={store} topic={topic} language={language} />
        ) : article ? (
          <ArticleView article={article} />
        ) : (
          <p className="text-sm text-muted-foreground">{t("This article is unavailable in this language.")}</p>
        )}
      </div>
    </div>
  );
}

function TopicList({ store, themes, language, onOpen }: { store: CorvaneStore; themes: Parameters<typeof filterTopics>[0]; language: Language; onOpen: (id: string) => void }) {
  const { t } = useTranslation();
  const [query, setQuery] = useState("");
  const [theme, setTheme] = useState("");
  const shown = filterTopics(themes, query, theme, language);
  return (
    <div className="flex flex-col gap-4">
      <div role="search" className="flex flex-wrap items-center gap-2">
        <label className="flex h-9 min-w-56 flex-1 items-center gap-2 rounded-lg border border-border px-2.5">
          <Search className="h-4 w-4 text-muted-foreground" aria-hidden />
          <input type="search" className="min-w-0 flex-1 bg-transparent text-sm outline-none" placeholder={t("Search Corvane topics")} aria-label={t("Search Corvane topics")} value={query} onChange={(event) => setQuery(event.target.value)} />
        </label>
        <select className="h-9 rounded-lg border border-border bg-background px-2 text-sm" aria-label={t("Filter by theme")} value={theme} onChange={(event) => setTheme(event.target.value)}>
          <option value="">{t("All themes")}</option>
          {themes.map((entry) => (
            <option key={entry.id} value={entry.id} lang={language}>
              {entry.title[language]}
            </option>
          ))}
        </select>
      </div>
      {shown.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("No matching Corvane topics.")}</p>
      ) : (
        shown.map((entry) => (
          <section key={entry.id} className="flex flex-col gap-2" lang={language}>
            <h2 className="text-lg font-semibold">{entry.title[language]}</h2>
            <ul className="grid grid-cols-[repeat(auto-fill,minmax(14rem,1fr))] gap-3">
              {entry.topics.map((topic) => (
                <li key={topic.id}>
                  <button type="button" className="flex w-full flex-col gap-2 rounded-xl border border-border p-3 text-left hover:bg-accent" onClick={() => onOpen(topic.id)} data-corvane-topic={topic.id}>
                    <Graphic store={store} url={topic.graphics.cover[language]} alt="" className="aspect-square w-full rounded-lg" />
                    <span className="font-medium">{topic.title[language]}</span>
                    {topic.description[language] && <span className="line-clamp-3 text-sm text-muted-foreground">{topic.description[language]}</span>}
                  </button>
                </li>
              ))}
            </ul>
          </section>
        ))
      )}
    </div>
  );
}

export function CorvanePage({ store = corvaneStore(), resourcesUrl = buildSettings.resourcesUrl }: { active?: boolean; store?: CorvaneStore; resourcesUrl?: string }) {
  const { t, language: uiLanguage } = useTranslation();
  const state = useStore(store);
  const [language, setLanguage] = useState<Language>(uiLanguage);
  const [params, setParams] = useSearchParams();
  const topicId = params.get("topic");
  const topics = useMemo(() => new Map((state.library?.themes ?? []).flatMap((theme) => theme.topics.map((topic) => [topic.id, topic] as const))), [state.library]);
  const topic = topicId ? topics.get(topicId) : undefined;
  const busy = state.progress !== null;

  useEffect(() => {
    void store.load();
  }, [store]);

  const openTopic = (id: string | null) => {
    const next = new URLSearchParams(params);
    if (id === null) next.delete("topic");
    else next.set("topic", id);
    setParams(next);
  };

  const locale = language === "am" ? "am-ET" : "en-US";
  const progress = state.progress;
  const percent = progress && progress.total > 0 ? Math.floor((progress.done / progress.total) * 100) : null;

  return (
    <section className="mx-auto flex w-full max-w-5xl flex-col gap-5 px-4 py-6" aria-labelledby="corvane-title" data-corvane-page="">
      <header className="flex flex-wrap items-start gap-3">
        <Newspaper className="mt-1 h-6 w-6 text-primary" aria-hidden />
        <div className="flex min-w-64 flex-1 flex-col gap-1">
          <h1 id="corvane-title" className="text-2xl font-semibold">
            {t("Corvane library")}
          </h1>
          {state.library && <p className="text-sm text-muted-foreground">{fill(t("Available offline · Last updated {date}"), { date: new Date(state.library.updatedAt).toLocaleString(locale, { dateStyle: "medium", timeStyle: "short" }) })}</p>}
        </div>
        <label className="flex items-center gap-2 text-sm">
          {t("Reading language")}
          <select className="h-9 rounded-lg border border-border bg-background px-2" value={language} onChange={(event) => setLanguage(event.target.value as Language)}>
            <option value="am">{t("Amharic")}</option>
            <option value="en">{t("English")}</option>
          </select>
        </label>
        {store.offered && !state.loading && state.error !== "read" && (
          <button type="button" className="h-9 rounded-lg bg-primary px-3 text-sm text-primary-foreground disabled:opacity-50" disabled={busy} onClick={() => void store.update()}>
            {t(state.library ? "Update contents" : "Download for offline reading")}
          </button>
        )}
      </header>

      {progress && (
        <div role="status" className="flex items-center gap-3 rounded-xl border border-border px-4 py-3 text-sm">
          <span className="flex-1">
            {t(stageText[progress.stage])}
            {percent !== null && ` ${percent}% · ${progress.done} / ${progress.total}`}
          </span>
          <button type="button" className="flex items-center gap-1 rounded-lg border border-border px-2 py-1 disabled:opacity-50" disabled={progress.stage === "saving"} onClick={() => store.cancel()}>
            <X className="h-3.5 w-3.5" aria-hidden />
            {t("Cancel")}
          </button>
        </div>
      )}

      {state.error === "read" ? (
        <div role="alert" className="flex items-center gap-3 rounded-xl border border-border bg-muted px-4 py-3 text-sm">
          <span className="flex-1">{t("Could not open the offline library.")}</span>
          <button type="button" className="flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-primary-foreground" onClick={() => void store.load()}>
            <RotateCw className="h-3.5 w-3.5" aria-hidden />
            {t("Retry")}
          </button>
        </div>
      ) : state.error ? (
        <p role="alert" className="rounded-xl border border-border bg-muted px-4 py-3 text-sm">
          {t(failureText[state.error])}
        </p>
      ) : null}

      {state.library && state.library.missingGraphics > 0 && <p className="text-sm text-muted-foreground">{fill(t("Some graphics are unavailable from Corvane. ({n})"), { n: state.library.missingGraphics })}</p>}

      {state.loading ? null : !state.library ? (
        store.offered && state.error !== "read" && <p className="max-w-xl text-muted-foreground">{t("Download Corvane’s devotionals, Bible studies, and graphics in Amharic and English to read on this device.")}</p>
      ) : topic ? (
        <TopicView key={topic.id} store={store} topic={topic} language={language} onBack={() => openTopic(null)} />
      ) : (
        <>
          {topicId && <p role="alert" className="text-sm">{t("This topic is no longer in the library.")}</p>}
          <TopicList store={store} themes={state.library.themes} language={language} onOpen={openTopic} />
        </>
      )}

      {safeLink(resourcesUrl) && (
        <footer className="mt-6 border-t border-border pt-3 text-sm">
          <a
            href={safeLink(resourcesUrl)}
            className="text-primary underline underline-offset-2"
            onClick={(event) => {
              event.preventDefault();
              openOutside(safeLink(resourcesUrl));
            }}
          >
            {t("More resources from Corvane")}
          </a>
        </footer>
      )}
    </section>
  );
}

export default CorvanePage;
