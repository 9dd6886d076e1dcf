// @vitest-environment node
// A refusal reaches the user as its sentence looked up in the dictionary, so every sentence the
// file check, the settings storage and the native backup code can answer needs its Amharic entry.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { amharic } from "../preferences/dictionary/amharic";

const read = (path: string) => readFileSync(join(__dirname, path), "utf8");
const sentences = (text: string, pattern: RegExp) => [...text.matchAll(pattern)].map((match) => match[1]);

describe("the Amharic entries of backup refusals", () => {
  it.each([
    ["the interface's file check", () => sentences(read("studyBackupFile.ts"), /"((?:This|Choose|Tab|Commentary|Removed|Sermon)[^"]*\.)"/g)],
    ["the settings storage", () => sentences(read("restoreSteps.ts"), /"(Settings[^"]*\.)"/g)],
    [
      "the native backup code",
      () =>
        readdirSync(join(__dirname, "../../../src/backup"))
          .filter((name) => name.endsWith(".cpp"))
          .flatMap((name) => sentences(read(`../../../src/backup/${name}`), /"((?:This|Choose|A |Commentary|Removed|Sermon|Study|Notes)[^"]*\.)"/g)),
    ],
  ])("cover %s", (_name, found) => {
    const list = found();
    expect(list.length).toBeGreaterThan(1);
    expect(list.filter((sentence) => !(sentence in amharic))).toEqual([]);
  });
});
