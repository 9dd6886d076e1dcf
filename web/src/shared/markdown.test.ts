// Markdown from outside never brings script into the page.
import { describe, expect, it } from "vitest";
import { renderMarkdown, type MarkdownOptions } from "./markdown";

describe("renderMarkdown", () => {
  it("keeps formatting and drops every active part", () => {
    const hostile = [
      "# Title",
      "<script>alert(1)</script>",
      '<img src=x onerror="alert(2)">',
      "[click](javascript:alert(3)) [data](data:text/html,<script>alert(4)</script>) [ok](https://example.org/a)",
      '<a href="javascript:alert(5)" onclick="alert(6)">x</a>',
      "<iframe src=\"https://example.org\"></iframe>",
      "**bold** and *em*",
    ].join("\n\n");
    const host = document.createElement("div");
    host.innerHTML = renderMarkdown(hostile);
    expect(host.querySelector("h1")?.textContent).toBe("Title");
    expect(host.querySelector("strong")?.textContent).toBe("bold");
    expect(host.querySelectorAll("script, img, iframe, style, object, embed").length).toBe(0);
    for (const element of Array.from(host.querySelectorAll("*"))) {
      for (const attribute of Array.from(element.attributes)) expect(attribute.name.startsWith("on"), attribute.name).toBe(false);
    }
    const hrefs = Array.from(host.querySelectorAll("a")).map((a) => a.getAttribute("href"));
    expect(hrefs).toEqual(["https://example.org/a"]);
    // The raw HTML is shown as text rather than dropped silently.
    expect(host.textContent).toContain("<script>alert(1)</script>");
  });
});

const ARTICLE: MarkdownOptions = {
  link: (href) => (href.startsWith("https://") ? href : ""),
  images: "drop",
  rawHtml: "drop",
  sectionHeading: /^Sources:?$/,
};

describe("renderMarkdown, case by case", () => {
  it.each([
    ["formatting", "# Grace\n\n**bold** *em* ~~gone~~ `code`", {}, "<h1>Grace</h1>\n<p><strong>bold</strong> <em>em</em> <del>gone</del> <code>code</code></p>\n"],
    ["raw HTML as text", "<script>alert(1)</script>", {}, "&lt;script&gt;alert(1)&lt;/script&gt;"],
    ["a script link keeps its label only", "[x](javascript:alert(1))", {}, "<p>x</p>\n"],
    ["a safe link", "[psalm](https://example.org/p \"title\")", {}, "<p><a href=\"https://example.org/p\" title=\"title\">psalm</a></p>\n"],
    ["an image as its description", "![a shepherd](https://example.org/s.png)", {}, "<p>a shepherd</p>\n"],
    ["article: raw HTML skipped", "before <b>x</b>\n\n<div>block</div>", ARTICLE, "<p>before x</p>\n"],
    ["article: an http link is text", "[site](http://example.org)", ARTICLE, "<p>site</p>\n"],
    ["article: an https link", "[site](https://example.org/)", ARTICLE, "<p><a href=\"https://example.org/\">site</a></p>\n"],
    ["article: images left out", "![cover](https://example.org/c.png)", ARTICLE, "<p></p>\n"],
    ["article: a section title paragraph is a heading", "Sources:\n\nText.", ARTICLE, "<h3>Sources:</h3>\n<p>Text.</p>\n"],
    ["article: a formatted paragraph is not a heading", "**Sources:**", ARTICLE, "<p><strong>Sources:</strong></p>\n"],
  ])("%s", (_name, source, options, html) => {
    expect(renderMarkdown(source, options as MarkdownOptions)).toBe(html);
  });
});
