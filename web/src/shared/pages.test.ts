// @vitest-environment node
import { describe, expect, it } from "vitest";
import { builtPages, isBuilt, pages } from "./pages";

describe("the pages a build offers", () => {
  it("offers a page served by an outside host only when that host is real", () => {
    expect(isBuilt("Corvane", { Corvane: "https://api.corvane.invalid" })).toBe(false);
    expect(isBuilt("Corvane", { Corvane: "" })).toBe(false);
    expect(isBuilt("Corvane", { Corvane: "https://api.example.org" })).toBe(true);
    // Pages of the program's own are offered whatever the hosts are.
    expect(isBuilt("Bible", { Corvane: "https://api.corvane.invalid" })).toBe(true);
  });

  it("this build's article API is a placeholder, so navigation leaves the library out", () => {
    expect(isBuilt("Corvane")).toBe(false);
    expect(builtPages(pages)).toEqual(pages.filter((page) => page !== "Corvane"));
  });
});
