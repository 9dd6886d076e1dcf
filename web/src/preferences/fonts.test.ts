// @vitest-environment node
// Every font family the reading settings offer is bundled: declared by an @font-face rule in the
// interface's style sheets (npm font packages or the Debian font files shipped under fonts/).
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { describe, expect, it } from "vitest";
import { amharicFonts, readingFonts } from "./readingPreferences";
import { fontFamily } from "../personal/verseCard";

const webRoot = join(__dirname, "../..");

/** The families declared by a style sheet and the sheets it imports. */
function declaredFamilies(path: string, seen = new Set<string>()): Set<string> {
  const families = new Set<string>();
  if (seen.has(path)) return families;
  seen.add(path);
  const text = readFileSync(path, "utf8");
  for (const found of text.matchAll(/@import\s+"([^"]+)"/g)) {
    const target = found[1].startsWith(".") ? join(dirname(path), found[1]) : join(webRoot, "node_modules", found[1]);
    const file = existsSync(target) && target.endsWith(".css") ? target : join(target, "index.css");
    if (existsSync(file)) for (const family of declaredFamilies(file, seen)) families.add(family);
  }
  for (const found of text.matchAll(/@font-face\s*{[^}]*font-family:\s*['"]([^'"]+)['"]/g)) families.add(found[1]);
  return families;
}

describe("bundled fonts", () => {
  const declared = declaredFamilies(join(webRoot, "src/styles/index.css"));
  const offered = [...readingFonts, ...amharicFonts].filter((font) => font.value !== "serif");
  it.each(offered.map((font) => [font.label, /^"([^"]+)"/.exec(font.family)![1]]))("%s is declared as %s", (_, family) => {
    expect(declared).toContain(family);
  });

  // The verse card draws each of its font pairings in Latin and in Ethiopic script.
  const pairings = (["classic", "clean", "modern"] as const).flatMap((font) => ["en", "am"].map((language) => [`${font} (${language})`, /^"([^"]+)"/.exec(fontFamily(font, language))![1]]));
  it.each(pairings)("the verse card's %s font is declared as %s", (_, family) => {
    expect(declared).toContain(family);
  });
});
