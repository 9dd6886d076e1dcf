// Markdown from outside never brings script into the page.
import { describe, expect, it } from "vitest";
import { renderMarkdown } from "./markdown";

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
