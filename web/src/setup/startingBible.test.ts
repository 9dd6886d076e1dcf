// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import type { CatalogRow } from "../native/catalogRows";
import type { Library, Translation } from "../native/types";
import { notOpenedMessage, prepareStartingBible, startingBible } from "./startingBible";

const row: CatalogRow = { id: "kjv", name: "King James Version", abbreviation: "KJV", language: "en", bundled: true };
const translation = (abbreviation: string, books: Translation["books"], language = "en"): Translation =>
  ({ id: 7, name: abbreviation, abbreviation, language, attribution: "", direction: "ltr", books }) as Translation;
const gospels = [
  { code: "MAT", name: "Matthew", chapters: [1, 2] },
  { code: "JHN", name: "John", chapters: [1, 2] },
] as Translation["books"];
const library = (...translations: Translation[]): Library => ({ translations, position: null });

describe("the starting Bible", () => {
  it("is the first built-in Bible of the catalog", () => {
    expect(startingBible([{ ...row, id: "x", bundled: false }, row, { ...row, id: "web" }])?.id).toBe("kjv");
    expect(startingBible([{ ...row, bundled: false }])).toBeNull();
    expect(startingBible()?.bundled).toBe(true);
  });

  it.each([
    ["already installed (other case): installs nothing, opens John 1", [library(translation("kjv", gospels, "EN"))], 0, { bookCode: "JHN", chapter: 1 }],
    ["missing: installs, then opens John 1", [library(), library(translation("KJV", gospels))], 1, { bookCode: "JHN", chapter: 1 }],
    ["without John: opens the first readable chapter", [library(translation("KJV", [{ code: "GEN", name: "Genesis", chapters: [0, 1] }] as Translation["books"]))], 0, { bookCode: "GEN", chapter: 1 }],
    ["same abbreviation in another language does not count", [library(translation("KJV", gospels, "am")), library(translation("KJV", gospels))], 1, { bookCode: "JHN", chapter: 1 }],
  ])("%s", async (_name, replies, installs, opened) => {
    const reload = vi.fn<() => Promise<Library>>();
    for (const reply of replies) reload.mockResolvedValueOnce(reply);
    const install = vi.fn(async () => 7);
    const { position } = await prepareStartingBible(row, { reload, install });
    expect(install).toHaveBeenCalledTimes(installs);
    expect(position).toEqual({ translationId: 7, ...opened });
  });

  it.each([
    ["still missing after the install", [library(), library()], null, notOpenedMessage],
    ["installed without any chapter", [library(translation("KJV", []))], null, notOpenedMessage],
    ["the download fails", [library()], "The download failed.", "The download failed."],
  ])("fails when %s", async (_name, replies, installError, message) => {
    const reload = vi.fn<() => Promise<Library>>();
    for (const reply of replies) reload.mockResolvedValueOnce(reply);
    const install = vi.fn(async () => {
      if (installError) throw new Error(installError);
    });
    await expect(prepareStartingBible(row, { reload, install })).rejects.toThrow(message);
  });
});
