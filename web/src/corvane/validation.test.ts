// @vitest-environment node
import { describe, expect, it } from "vitest";
import { articleJson, catalogJson, detailsJson } from "../test/corvaneFixture";
import { isImageUrl, validateArticle, validateCatalog, validateTopicDetails, youtubeId } from "./validation";

const prefix = "https://images.example.test/corvane/image/upload/";
type RawCatalog = ReturnType<typeof catalogJson>;

function changed(change: (catalog: RawCatalog) => void): RawCatalog {
  const catalog = catalogJson(prefix);
  change(catalog);
  return catalog;
}

/** A theme with `count` topics of one English devotional each. */
function manyPaths(count: number) {
  return [
    {
      slug: "many",
      title: { am: "ብዙ", en: "Many" },
      subtopics: Array.from({ length: count }, (_, index) => ({
        title: { am: "ርዕስ", en: "Topic" },
        articles: { devotional: { am: null, en: `/api/v1/articles/many/t${index}/devotional_en` } },
        graphics: {},
      })),
    },
  ];
}

describe("validateCatalog", () => {
  it("gives each topic its id from its article paths", () => {
    const themes = validateCatalog(catalogJson(prefix), prefix);
    expect(themes.flatMap((theme) => theme.topics.map((topic) => [topic.id, topic.paths.length]))).toEqual([["faith/grace", 3], ["hope/waiting", 1]]);
  });

  it.each([
    ["no themes list", () => ({ themes: [] }), "Invalid Corvane catalog."],
    ["a theme slug not in kebab form", () => changed((c) => (c[0].slug = "Faith_1")), "Invalid Corvane theme slug."],
    ["a repeated theme slug", () => changed((c) => (c[1].slug = "faith")), "Invalid Corvane theme slug."],
    ["an empty topic title", () => changed((c) => (c[0].subtopics[0].title.en = " ")), "Invalid Corvane topic title."],
    ["paths of one topic under two topic slugs", () => changed((c) => (c[0].subtopics[0].articles.study_material.en = "/api/v1/articles/faith/mercy/study_material_en")), "Invalid Corvane article path."],
    ["a path under another theme", () => changed((c) => (c[1].subtopics[0].articles.study_material.en = "/api/v1/articles/faith/waiting/study_material_en")), "Invalid Corvane article path."],
    ["a path whose language differs from its place", () => changed((c) => (c[1].subtopics[0].articles.study_material.en = "/api/v1/articles/hope/waiting/study_material_am")), "Invalid Corvane article path."],
    ["a graphic outside the image prefix", () => changed((c) => (c[0].subtopics[0].graphics.square.en = ["https://elsewhere.test/v1/a.png"])), "Invalid Corvane image URL."],
    ["a .bmp graphic", () => changed((c) => (c[0].subtopics[0].graphics.story.en = [`${prefix}v1/grace/story.bmp`])), "Invalid Corvane image URL."],
    ["no article paths at all", () => changed((c) => c.splice(0, 1)).map((theme) => ({ ...theme, subtopics: [{ ...theme.subtopics[0], slug: "waiting", articles: {} }] })), "Invalid Corvane article count."],
    ["201 topics in one theme", () => manyPaths(201), "Invalid Corvane subtopics."],
    ["1001 article paths over several themes", () => [...manyPaths(200), ...manyPaths(200), ...manyPaths(200), ...manyPaths(200), ...manyPaths(200), ...manyPaths(1)].map((theme, index) => ({ ...theme, slug: `many-${index}`, subtopics: theme.subtopics.map((topic) => ({ ...topic, articles: { devotional: { am: null, en: topic.articles.devotional.en.replace("/many/", `/many-${index}/`) } } })) })), "Invalid Corvane article count."],
  ])("refuses %s", (_name, make, sentence) => {
    expect(() => validateCatalog(make(), prefix)).toThrow(sentence);
  });

  it("keeps exactly 1000 article paths and a topic without paths whose own slug is kebab", () => {
    const themes = [...manyPaths(200), ...manyPaths(200), ...manyPaths(200), ...manyPaths(200), ...manyPaths(200)].map((theme, index) => ({
      ...theme,
      slug: `many-${index}`,
      subtopics: theme.subtopics.map((topic) => ({ ...topic, articles: { devotional: { am: null, en: topic.articles.devotional.en.replace("/many/", `/many-${index}/`) } } })),
    }));
    themes.push({ slug: "soon", title: { am: "ቅርብ", en: "Soon" }, subtopics: [{ slug: "later", title: { am: "ኋላ", en: "Later" }, articles: {}, graphics: {} } as never] });
    expect(validateCatalog(themes, prefix).at(-1)?.topics.map((topic) => topic.id)).toEqual(["soon/later"]);
  });
});

describe("image URLs", () => {
  it.each([
    [`${prefix}v12/folder/name.WebP`, true],
    [`${prefix}v12/name.avif`, true],
    [`${prefix}name.png`, false],
    [`${prefix}v12/../secret.png`, false],
    [`${prefix}v12/name.svg`, false],
    [`https://images.example.test/other/v12/name.png`, false],
  ])("%s is an image URL: %s", (url, expected) => {
    expect(isImageUrl(url, prefix)).toBe(expected);
  });
});

describe("topic details and articles", () => {
  it("takes credits in the language, else English, once each", () => {
    const details = validateTopicDetails(detailsJson("faith", "grace"), "faith/grace");
    expect([details.artists, details.authors.devotional_am]).toEqual([{ am: ["ሰላም"], en: ["Selam"] }, ["Ruth Bekele"]]);
    expect(() => validateTopicDetails(detailsJson("faith", "mercy"), "faith/grace")).toThrow("Invalid Corvane topic identity.");
  });

  it.each([
    ["a narration link off Telegram", { media: { narration: "https://example.test/listen" } }, { narration: null }],
    ["a video link with credentials", { media: { video: "https://user:pw@www.youtube.com/watch?v=abcdefghijk" } }, { video: null }],
    ["a plain-http short link", { media: { short: "http://youtu.be/abcdefghijk" } }, { short: null }],
    ["a mobile YouTube link", { media: { video: "https://m.youtube.com/watch?v=abcdefghijk" } }, { video: "https://m.youtube.com/watch?v=abcdefghijk" }],
    ["an empty header and date", { header: "", date: undefined }, { header: null, date: null }],
  ])("keeps media only on their own hosts: %s", (_name, extra, expected) => {
    expect(validateArticle(articleJson("faith", "grace", "devotional", "en", extra), "faith", "grace", "devotional", "en", [])).toMatchObject(expected);
  });

  it.each([
    ["another topic", articleJson("faith", "mercy", "devotional", "en"), "Invalid Corvane article identity."],
    ["another language", articleJson("faith", "grace", "devotional", "am"), "Invalid Corvane article identity."],
    ["content over 200,000 characters", articleJson("faith", "grace", "devotional", "en", { content: "a".repeat(200_001) }), "Invalid Corvane article content."],
    ["no title", articleJson("faith", "grace", "devotional", "en", { title: "" }), "Invalid Corvane article title."],
  ])("refuses an article with %s", (_name, article, sentence) => {
    expect(() => validateArticle(article, "faith", "grace", "devotional", "en", [])).toThrow(sentence);
  });

  it.each([
    ["https://www.youtube.com/watch?v=abcdefghijk", "abcdefghijk"],
    ["https://youtube.com/shorts/abcdefghij_", "abcdefghij_"],
    ["https://www.youtube.com/embed/abcdefghi-k", "abcdefghi-k"],
    ["https://youtu.be/abcdefghijk", "abcdefghijk"],
    ["https://www.youtube.com/watch?v=short", null],
    ["https://www.youtube.com/channel/abcdefghijk", null],
  ])("the video id of %s is %s", (link, id) => {
    expect(youtubeId(link)).toBe(id);
  });
});
