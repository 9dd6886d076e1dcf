import { afterEach, describe, expect, it } from "vitest";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import { citationOf, citedLocation, CITED_PDF_MISSING } from "./pdfCitation";

let host: FakeHost | undefined;
afterEach(() => host?.remove());

const element = (attrs: unknown) => {
  const span = document.createElement("span");
  span.setAttribute("data-pdf-citation", typeof attrs === "string" ? attrs : JSON.stringify(attrs));
  return span;
};
const cited = { title: "Genesis.pdf", firstPage: 3, lastPage: 4, top: 0.25, sha256: "ab".repeat(32) };

describe("PDF citations", () => {
  it.each([
    ["a citation", cited, cited],
    ["no page", { ...cited, firstPage: undefined }, null],
    ["page 0", { ...cited, firstPage: 0 }, null],
    ["no digest", { ...cited, sha256: undefined }, null],
    ["broken JSON", "{", null],
  ])("reads %s from its element", (_name, attrs, expected) => {
    expect(citationOf(element(attrs))).toEqual(expected);
  });

  it("opens the found PDF at the section of its first page and the cited place", async () => {
    const asked: unknown[] = [];
    host = installFakeHost({ find_cited_pdf: (args) => (asked.push(args), args.sha256 === cited.sha256 ? 7 : null) });
    await expect(citedLocation(cited, 5)).resolves.toEqual({ id: 7, section: 2, pdfTop: 0.25, revision: 5 });
    expect(asked).toEqual([{ title: "Genesis.pdf", sha256: cited.sha256 }]);
    await expect(citedLocation({ ...cited, sha256: "cd".repeat(32) }, 6)).rejects.toThrow(CITED_PDF_MISSING);
  });
});
