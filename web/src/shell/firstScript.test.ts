// @vitest-environment node
// The main script is what every start parses before the first screen shows: the parts of the
// interface that no first screen shows must come in chunks of their own, loaded when first used.
import { fileURLToPath } from "node:url";
import { build, type Rollup } from "vite";
import { describe, expect, it } from "vitest";

const web = fileURLToPath(new URL("../..", import.meta.url));

describe("the main script", () => {
  it("leaves out the document viewers, the media player, the study search, the backup controls and the palette", async () => {
    const output = (await build({ root: web, logLevel: "silent", build: { write: false, sourcemap: false, minify: false } })) as Rollup.RollupOutput;
    const main = output.output.find((part): part is Rollup.OutputChunk => part.type === "chunk" && part.isEntry && part.name === "main");
    expect(main).toBeDefined();
    const modules = Object.keys(main!.modules).map((id) => id.slice(web.length));
    // The first screens themselves are in it.
    expect(modules).toContain("src/bible/BibleScreen.tsx");
    expect(modules).toContain("src/personal/HomeScreen.tsx");
    const held = [
      "src/documents/ResourcesPanel.tsx",
      "src/documents/PdfViewer.tsx",
      "src/shared/markdown.ts",
      "node_modules/marked/",
      "node_modules/dompurify/",
      "node_modules/fflate/",
      "node_modules/tesseract.js/",
      "src/audio/MediaPlayer.tsx",
      "src/shell/StudySearchPane.tsx",
      "src/backup/StudyBackupControls.tsx",
      "src/shell/CommandPalette.tsx",
      "node_modules/kbar/",
      "node_modules/fuse.js/",
    ].filter((part) => modules.some((id) => id.startsWith(part)));
    expect(held).toEqual([]);
  }, 120_000);
});
