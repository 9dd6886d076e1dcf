// @vitest-environment node
import { describe, expect, it } from "vitest";
import { cleanAttribution, cleanCatalogEntry } from "./attribution";

const repo = "https://code.example.test/maker/bible-assets";

describe("cleanAttribution", () => {
  it.each([
    ["an attribution that is only a repository source line becomes empty", `Source: ${repo}`, ""],
    ["a release file link goes with its full stop", `Source: ${repo}/releases/download/v1.0/bsb.json.`, ""],
    ["text without such lines is unchanged", "Berean Standard Bible. Public domain.\nSource: https://other.test/x", "Berean Standard Bible. Public domain.\nSource: https://other.test/x"],
    ["an imported-source line is removed with its line break", `World English Bible.\nImported source: ${repo}; converted 2024-01-01`, "World English Bible."],
    ["the space before a removed source is kept", `Public domain. Source: ${repo} Thanks.`, "Public domain.  Thanks."],
    ["a source glued to other text stays", `xSource: ${repo}`, `xSource: ${repo}`],
    [
      "the closing snapshot sentence becomes a full stop",
      `King James Version, public domain. Converted from the supplied snapshots of ${repo} SQLite files {source SHA-256: ab12, cd34}.`,
      "King James Version, public domain.",
    ],
  ])("%s", (_name, input, output) => {
    expect(cleanAttribution(input, repo)).toBe(output);
  });
});

describe("cleanCatalogEntry", () => {
  it("empties links into the repository and keeps other links", () => {
    const entry = cleanCatalogEntry({ id: "bsb", sourceUrl: `${repo}/tree/main`, licenseUrl: "https://publisher.test/licence", attribution: `BSB. Source: ${repo}` }, repo);
    expect(entry).toEqual({ id: "bsb", sourceUrl: "", licenseUrl: "https://publisher.test/licence", attribution: "BSB. " });
    expect(cleanCatalogEntry({ sourceUrl: `${repo}-mirror` }, repo).sourceUrl).toBe(`${repo}-mirror`);
  });
});
