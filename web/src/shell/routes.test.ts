import { describe, expect, it } from "vitest";
import { initialPage, pageForPath, pages, routeOf } from "../shared/pages";
import { createRoutes } from "../app/App";

describe("the route table", () => {
  it("gives every page its own route", () => {
    expect(new Set(pages.map((page) => routeOf[page])).size).toBe(pages.length);
    expect(routeOf.Sermons).toBe("/notes/sermons");
    expect(routeOf.Daily).toBe("/home/daily");
    expect(routeOf["Split view"]).toBe("/bible/split");
  });

  it.each([
    ["/home", "Home"],
    ["/bible/", "Bible"],
    ["/bible//", "Bible"],
    ["/bible/split", "Split view"],
    ["/notes/sermons/", "Sermons"],
    ["/", null],
    ["/nowhere", null],
    ["/HOME", null],
  ])("%s is the page %s", (path, page) => {
    expect(pageForPath(path)).toBe(page);
  });

  it.each([
    [{ resumeWorkspace: true, startPage: "Plans" as const }, false, "Plans"],
    [{ resumeWorkspace: true, startPage: "Plans" as const }, true, "Split view"],
    [{ resumeWorkspace: false, startPage: "Daily" as const }, true, "Daily"],
  ])("initial page of %o with the workspace open %s is %s", (preferences, open, page) => {
    expect(initialPage(preferences, open)).toBe(page);
  });

  it("has one root with an index, one child per page and a catch-all", () => {
    const [root] = createRoutes();
    expect(root.path).toBe("/");
    expect(root.children).toHaveLength(pages.length + 2);
    expect(root.children.map((child) => ("path" in child ? child.path : "index"))).toContain("notes/sermons");
  });
});
