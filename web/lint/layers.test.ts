// @vitest-environment node
// The layer rule and the cycle rule report what they are for, on a small source tree of their own.
import { join } from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";
import { layerConfig, layerZones } from "./layers.js";

const fixture = join(__dirname, "fixture");

describe("the interface's import rules", () => {
  it("report an import against the layers and an import cycle, and pass a declared one", async () => {
    const eslint = new ESLint({
      cwd: fixture,
      overrideConfigFile: true,
      overrideConfig: [{ files: ["**/*.ts"], languageOptions: { parser: (await import("typescript-eslint")).parser } }, ...layerConfig(join(fixture, "src"))],
    });
    const results = await eslint.lintFiles(["src/**/*.ts"]);
    const reported = Object.fromEntries(
      results.map((result) => [result.filePath.slice(fixture.length + 1), result.messages.map((message) => `${message.ruleId}: ${message.message.replace(/^Unexpected path "[^"]*" imported in restricted zone\. /, "").split(" (")[0]}`).sort()]),
    );
    expect(reported).toEqual({
      "src/native/bridge.ts": ["import-x/no-restricted-paths: native/ may use only itself"],
      "src/reader/verses.ts": ["import-x/no-cycle: Dependency cycle detected"],
      "src/reader/chapters.ts": ["import-x/no-cycle: Dependency cycle detected"],
      "src/reader/toolbar.ts": ["import-x/no-restricted-paths: reader/ may use only native, stores, preferences, shared, pickers, reading-settings"],
      "src/notes/editor.ts": ["import-x/no-cycle: Dependency cycle detected"],
      "src/notes/links.ts": ["import-x/no-cycle: Dependency cycle detected"],
      "src/notes/list.ts": [],
      "src/shell/frame.ts": [],
    });
  });

  it("hold for the interface's own sources: a screen may not import the shell", async () => {
    const web = join(__dirname, "..");
    const eslint = new ESLint({ cwd: web });
    const [result] = await eslint.lintText('import { useToday } from "../shell/useToday";\n\nexport const today = useToday;\n', {
      filePath: join(web, "src", "personal", "probe.ts"),
    });
    expect(result.messages.map((message) => message.ruleId)).toEqual(["import-x/no-restricted-paths"]);
  });

  it("hold a component file to one screen's length, and not a test beside it", async () => {
    const web = join(__dirname, "..");
    const eslint = new ESLint({ cwd: web });
    const component = (lines: number) => `export function Probe() {\n${"  void 0;\n".repeat(lines - 3)}  return null;\n}\n`;
    const rules = async (file: string, lines: number) => {
      const [result] = await eslint.lintText(component(lines), { filePath: join(web, "src", "personal", file) });
      return result.messages.map((message) => message.ruleId);
    };
    expect(await rules("Probe.tsx", 600)).toEqual([]);
    expect(await rules("Probe.tsx", 601)).toEqual(["max-lines"]);
    expect(await rules("Probe.test.tsx", 601)).toEqual([]);
  });

  it("refuses a source folder that has no place in the layers", () => {
    expect(() => layerZones(join(__dirname, ".."))).toThrow(/without a place/);
  });
});
