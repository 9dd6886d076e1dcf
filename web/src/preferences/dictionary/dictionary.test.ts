// @vitest-environment node
// Every interface text must have an Amharic entry, and every translation must keep the
// placeholders of its English key.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";
import { amharic } from "./amharic";
import { translate } from "../i18n";
import { themes } from "../themes";
import { pages } from "../../shared/pages";
import { paletteActions } from "../../shell/paletteActions";
import { splashAmharic, stageMessages } from "../../splash/splashTexts";

const sourceRoot = join(__dirname, "..", "..");

function sources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

/** String literals inside t(…), translate(…), notify.*(…) and loading notifications. */
function literalKeys(text: string): string[] {
  const keys: string[] = [];
  const calls = /\b(?:t|translate|SentenceError|notify\.(?:success|info|error|saved)|useLoadingNotification)\(((?:[^()"]|"(?:[^"\\]|\\.)*")*)\)/g;
  for (const call of text.matchAll(calls)) {
    for (const literal of call[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)) keys.push(JSON.parse(`"${literal[1]}"`));
  }
  return keys;
}

/** The keys each dictionary file defines itself (the ones it takes from other files by spreading
 * them in are theirs). */
function ownKeys(path: string): string[] {
  const keys: string[] = [];
  const visit = (node: ts.Node) => {
    if (ts.isObjectLiteralExpression(node)) {
      for (const property of node.properties) {
        if (ts.isPropertyAssignment(property) && (ts.isStringLiteral(property.name) || ts.isIdentifier(property.name))) keys.push(property.name.text);
      }
    }
    ts.forEachChild(node, visit);
  };
  visit(ts.createSourceFile(path, readFileSync(path, "utf8"), ts.ScriptTarget.Latest, true));
  return keys;
}

const placeholders = (text: string) => [...text.matchAll(/\{\w+\}/g)].map((match) => match[0]).sort();

describe("the interface dictionary", () => {
  const files = sources(sourceRoot).filter((path) => !path.includes(`${join("src", "splash")}`));

  // The dictionary is put together from the folders' files, a later one silently replacing an
  // earlier one's entry; a key defined twice therefore shows one of its texts by the order of
  // the files alone.
  it("defines every key in one dictionary file only", () => {
    const dictionaries = sources(__dirname);
    expect(dictionaries.length).toBeGreaterThan(10);
    const definedIn = new Map<string, string[]>();
    for (const path of dictionaries) for (const key of ownKeys(path)) definedIn.set(key, [...(definedIn.get(key) ?? []), path.slice(sourceRoot.length + 1)]);
    const twice = [...definedIn].filter(([, paths]) => paths.length > 1).map(([key, paths]) => `${key}: ${paths.join(", ")}`);
    expect(twice).toEqual([]);
    // Every key of every file reaches the dictionary.
    expect([...definedIn.keys()].filter((key) => !(key in amharic))).toEqual([]);
  });

  it("has an entry for every literal interface text", () => {
    const missing = new Set<string>();
    for (const file of files) for (const key of literalKeys(readFileSync(file, "utf8"))) if (!(key in amharic)) missing.add(key);
    expect([...missing]).toEqual([]);
  });

  it("has an entry for the page names, palette actions and theme labels and descriptions", () => {
    const actions = paletteActions({
      native: true,
      theme: "sepia",
      navigate: () => {},
      openSearch: () => {},
      importBible: () => {},
      openSettings: () => {},
      toggleSidebar: () => {},
      setTheme: () => {},
      t: (text) => text,
    }).filter((action) => action.section !== "Appearance");
    const keys = [
      ...pages,
      ...themes.flatMap((theme) => [theme.label, theme.description]),
      ...actions.flatMap((action) => [action.name, action.subtitle ?? action.name, action.section]),
    ];
    expect(keys.filter((key) => !(key in amharic))).toEqual([]);
  });

  it("builds no visible sentence from a template string", () => {
    const built: string[] = [];
    // A template passed where a sentence is shown, whose own text (outside ${…}) has words.
    const pattern = /\b(?:new (?:\w*Error)|t|translate|notify\.\w+|setError|fill)\(\s*`([^`]*)`/g;
    const shipped = files.filter((path) => !path.includes(join("src", "test")));
    for (const file of shipped) {
      for (const found of readFileSync(file, "utf8").matchAll(pattern)) {
        if (/[A-Za-z]{2}/.test(found[1].replace(/\$\{[^}]*\}/g, ""))) built.push(`${file}: ${found[0]}`);
      }
    }
    expect(built).toEqual([]);
  });

  // A text written straight into the markup, or a branch of a condition shown as it is, never
  // reaches the dictionary. Only marks and the product name stay as they are.
  it("shows no English words that skip the dictionary", () => {
    const unchanged = new Set(["Aa", "px", "Eluvora", "Ctrl F"]);
    const joined = new Set([ts.SyntaxKind.AmpersandAmpersandToken, ts.SyntaxKind.BarBarToken, ts.SyntaxKind.QuestionQuestionToken]);
    /** A literal whose value is what a JSX child shows. */
    const shownAsChild = (node: ts.Node): boolean => {
      let child = node;
      let parent = node.parent;
      for (;;) {
        if (ts.isParenthesizedExpression(parent)) {
          // as it is
        } else if (ts.isConditionalExpression(parent)) {
          if (parent.condition === child) return false;
        } else if (ts.isBinaryExpression(parent) && joined.has(parent.operatorToken.kind)) {
          if (parent.operatorToken.kind === ts.SyntaxKind.AmpersandAmpersandToken && parent.left === child) return false;
        } else break;
        child = parent;
        parent = parent.parent;
      }
      return ts.isJsxExpression(parent) && (ts.isJsxElement(parent.parent) || ts.isJsxFragment(parent.parent));
    };
    const untranslated: string[] = [];
    for (const path of files.filter((file) => file.endsWith(".tsx") && !file.includes(join("src", "test")))) {
      const visit = (node: ts.Node) => {
        const text = ts.isJsxText(node) ? node.text.trim() : (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) && shownAsChild(node) ? node.text : "";
        if (/[A-Za-z]{2}/.test(text) && !unchanged.has(text)) untranslated.push(`${path.slice(sourceRoot.length + 1)}: ${text}`);
        ts.forEachChild(node, visit);
      };
      visit(ts.createSourceFile(path, readFileSync(path, "utf8"), ts.ScriptTarget.Latest, true, ts.ScriptKind.TSX));
    }
    expect(untranslated).toEqual([]);
  });

  // The product's name is a name, the same in every language.
  it("names the product Eluvora in Amharic too", () => {
    const texts = [...Object.entries(amharic), ...Object.entries(splashAmharic)];
    const named = texts.filter(([key]) => key.includes("Eluvora"));
    expect(named.length).toBeGreaterThan(3);
    for (const [key, value] of named) expect(value, key).toContain("Eluvora");
    // …and is not spelled out in Ethiopic letters anywhere else.
    expect(texts.filter(([, value]) => /ኤሉ|ኢሉ|ኤሎ|ኢሎ/.test(value)).map(([key]) => key)).toEqual([]);
  });

  it("keeps the placeholders of every key", () => {
    for (const [key, value] of [...Object.entries(amharic), ...Object.entries(splashAmharic)]) {
      expect(placeholders(value), key).toEqual(placeholders(key));
      expect(value.trim(), key).not.toBe("");
    }
  });

  it("shows a text missing from the dictionary in English", () => {
    expect(translate("A sentence nobody translated.", "am")).toBe("A sentence nobody translated.");
    expect(translate("Settings", "am")).toBe("ቅንብሮች");
    expect(translate("Settings", "en")).toBe("Settings");
  });

  it("gives the splash page an Amharic text for every stage", () => {
    for (const message of Object.values(stageMessages)) expect(splashAmharic[message], message).toBeTruthy();
  });
});
