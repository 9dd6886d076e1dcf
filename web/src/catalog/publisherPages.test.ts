// @vitest-environment node
import { describe, expect, it } from "vitest";
import { cover, type CoverEntry } from "./covers";
import { wordprojectPages } from "./publisherPages";

describe("publisher pages", () => {
  it.each([
    ["https://www.wordproject.org/", "https://www.wordproject.org/download/pdf_bibles/index.htm"],
    ["https://mirror.example/wp", "https://mirror.example/wp/download/pdf_bibles/index.htm"],
    ["http://www.wordproject.org/", undefined],
    ["https://user:secret@mirror.example/", undefined],
    ["https://mirror.example/?q=1", undefined],
    ["not a url", undefined],
  ])("site %s", (site, pdfPage) => {
    const pages = wordprojectPages(site);
    expect(pages.find((page) => page.label === "PDF Bibles")?.url).toBe(pdfPage);
    expect(pages.length).toBe(pdfPage ? 5 : 0);
  });
});

describe("cover art", () => {
  const approved: CoverEntry = {
    catalogId: "bsb", status: "approved", imageSrc: "/bible-covers/bsb.webp", sourceUrl: "https://publisher.test/art",
    credit: "Cover by the publisher.", permissionEvidence: "Written permission on file.",
  };
  it.each<[string, Partial<CoverEntry>, boolean]>([
    ["approved and complete", {}, true],
    ["permission still needed", { status: "permission-needed" }, false],
    ["image outside the cover folder", { imageSrc: "/elsewhere/bsb.webp" }, false],
    ["image path climbing out", { imageSrc: "/bible-covers/../bsb.webp" }, false],
    ["image of another type", { imageSrc: "/bible-covers/bsb.svg" }, false],
    ["source over plain http", { sourceUrl: "http://publisher.test/art" }, false],
    ["source with credentials", { sourceUrl: "https://a:b@publisher.test/art" }, false],
    ["no credit", { credit: "" }, false],
    ["no permission evidence", { permissionEvidence: "" }, false],
  ])("%s", (_, change, shown) => {
    expect(cover("bsb", [{ ...approved, ...change }]) !== null).toBe(shown);
    expect(cover("kjv", [{ ...approved, ...change }])).toBeNull();
  });
});
