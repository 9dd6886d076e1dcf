// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { HistoryEntry } from "../native/types";
import { filterHistory, historyTitle } from "./historyFilter";

const entry = (bookCode: string, bookName: string, chapter: number, abbreviation = "WEB"): HistoryEntry => ({
  translationId: abbreviation === "WEB" ? 1 : 2, bookCode, chapter, bookName, abbreviation, language: "en", direction: "ltr", visitedAt: 0,
});
const list = [entry("JHN", "John", 3), entry("JHN", "John", 3, "KJV"), entry("1JN", "1 John", 3), entry("JHN", "John", 13), entry("GEN", "Genesis", 0), entry("PSA", "Psalms", 23)];
const titles = (query: string) => filterHistory(list, query).map((found) => `${historyTitle(found)} ${found.abbreviation}`);

describe("the reading history search", () => {
  it.each([
    ["a number only matches that chapter", "3", ["John 3 WEB", "John 3 KJV", "1 John 3 WEB"]],
    ["john 3 in every translation, not John 13", "john 3", ["John 3 WEB", "John 3 KJV", "1 John 3 WEB"]],
    ["the abbreviation", "kjv", ["John 3 KJV"]],
    ["the book code", "psa", ["Psalms 23 WEB"]],
    ["an introduction by its title", "introduction", ["Genesis — Introduction WEB"]],
    ["every word must match", "john psalms", []],
    ["no words keeps all", "   ", list.map((found) => `${historyTitle(found)} ${found.abbreviation}`)],
  ])("%s", (_, query, expected) => {
    expect(titles(query)).toEqual(expected);
  });
});
