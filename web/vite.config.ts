// Vite build of the interface into dist/: the two pages (index.html, splash.html) and their
// assets, all served by the program from its embedded file table. Build settings come from the
// environment (the native build passes its own values).
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { readFileSync, readdirSync } from "node:fs";
import { gzipSync } from "node:zlib";
import type { Plugin } from "vite";
import { DEFAULT_THEME, THEME_STORAGE_KEY, themes } from "./src/preferences/themes";
import { pseudoElementReset } from "./src/styles/pseudoElementReset";

/** Font files from Debian's packages (installed by scripts/setup.sh), served under fonts/ with
 * the packages' copyright files as their licences. */
const debianFonts: Record<string, string> = {
  "fonts/NotoSerifEthiopic-Regular.ttf": "/usr/share/fonts/truetype/noto/NotoSerifEthiopic-Regular.ttf",
  "fonts/NotoSerifEthiopic-Bold.ttf": "/usr/share/fonts/truetype/noto/NotoSerifEthiopic-Bold.ttf",
  "fonts/NotoSerifEthiopic.LICENSE.txt": "/usr/share/doc/fonts-noto-core/copyright",
  "fonts/AbyssinicaSIL-Regular.woff2": "/usr/share/fonts-sil-abyssinica/woff2/AbyssinicaSIL-Regular.woff2",
  "fonts/AbyssinicaSIL.LICENSE.txt": "/usr/share/doc/fonts-sil-abyssinica/copyright",
};

function debianFontFiles(): Plugin {
  return {
    name: "eluvora-debian-fonts",
    // A missing package file fails the build rather than shipping a reader that falls back.
    generateBundle() {
      for (const [fileName, path] of Object.entries(debianFonts)) this.emitFile({ type: "asset", fileName, source: readFileSync(path) });
    },
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const path = debianFonts[(request.url ?? "").replace(/^\//, "").split("?")[0]];
        if (!path) return next();
        response.end(readFileSync(path));
      });
    },
  };
}

/** The document viewer's helpers, served from the interface's own files because the web view has
 * no network for them: pdf.js's worker, packed character maps, standard fonts and image decoders
 * under pdfjs/, and text recognition's worker, core and English and Amharic trained data (from
 * Debian's tesseract-ocr-eng and -amh, gzipped) under ocr/. */
function documentViewerFiles(): Plugin {
  const modules = fileURLToPath(new URL("node_modules/", import.meta.url));
  const tessdata = "/usr/share/tesseract-ocr/5/tessdata/";
  const files = (): Record<string, () => Buffer> => {
    const out: Record<string, () => Buffer> = {};
    const from = (target: string, path: string) => (out[target] = () => readFileSync(path));
    from("pdfjs/pdf.worker.min.mjs", `${modules}pdfjs-dist/legacy/build/pdf.worker.min.mjs`);
    from("pdfjs/LICENSE.txt", `${modules}pdfjs-dist/LICENSE`);
    for (const folder of ["cmaps", "standard_fonts", "wasm"]) {
      for (const name of readdirSync(`${modules}pdfjs-dist/${folder}`)) from(`pdfjs/${folder}/${name}`, `${modules}pdfjs-dist/${folder}/${name}`);
    }
    from("ocr/worker.min.js", `${modules}tesseract.js/dist/worker.min.js`);
    from("ocr/tesseract-core-lstm.wasm.js", `${modules}tesseract.js-core/tesseract-core-lstm.wasm.js`);
    from("ocr/tesseract.js.LICENSE.txt", `${modules}tesseract.js/LICENSE.md`);
    from("ocr/tessdata.LICENSE.txt", "/usr/share/doc/tesseract-ocr-eng/copyright");
    for (const language of ["eng", "amh"]) out[`ocr/${language}.traineddata.gz`] = () => gzipSync(readFileSync(`${tessdata}${language}.traineddata`));
    return out;
  };
  return {
    name: "eluvora-document-viewer-files",
    generateBundle() {
      for (const [fileName, read] of Object.entries(files())) this.emitFile({ type: "asset", fileName, source: read() });
    },
    configureServer(server) {
      const table = files();
      server.middlewares.use((request, response, next) => {
        const read = table[(request.url ?? "").replace(/^\//, "").split("?")[0]];
        if (!read) return next();
        response.end(read());
      });
    },
  };
}

/** The page's first frame in the stored theme's colours: a small script ahead of everything else
 * sets the colours the loading placeholder uses, before the interface's code has arrived. */
function firstPaintColours(): Plugin {
  const colours = Object.fromEntries(themes.filter((theme) => theme.palette).map((theme) => [theme.value, [theme.palette!.background, theme.palette!.foreground]]));
  const script = `(function(){try{var c=${JSON.stringify(colours)},t=localStorage.getItem(${JSON.stringify(THEME_STORAGE_KEY)});` +
    `if(t==="system")t=matchMedia("(prefers-color-scheme: dark)").matches?"dark":"light";var p=c[t]||c[${JSON.stringify(DEFAULT_THEME)}],s=document.documentElement.style;` +
    `s.setProperty("--first-paint-background",p[0]);s.setProperty("--first-paint-foreground",p[1]);s.backgroundColor=p[0];}catch(e){}})();`;
  return {
    name: "eluvora-first-paint",
    transformIndexHtml: (html, context) => (context.filename.endsWith("index.html") ? [{ tag: "script", children: script, injectTo: "head-prepend" }] : html),
  };
}

const setting = (name: string, fallback: string) => JSON.stringify(process.env[name] || fallback);
const unitTests = process.env.VITEST !== undefined;

export default defineConfig({
  plugins: [react(), tailwindcss(), debianFontFiles(), documentViewerFiles(), firstPaintColours()],
  define: {
    __ELUVORA_CONTENT_BASE_URL__: setting("ELUVORA_CONTENT_BASE_URL", "https://content.eluvora.invalid"),
    __ELUVORA_CONTENT_FALLBACK_URL__: setting("ELUVORA_CONTENT_FALLBACK_URL", "https://content-fallback.eluvora.invalid"),
    // The native build's audio publisher hosts, and whether its hosted catalog carries the Amharic
    // chapters. The interface's unit tests stand for a build whose hosts are real, so that the
    // audio screens have editions to show; the placeholder case is tested with its own settings.
    __ELUVORA_AUDIO_FILE_HOST__: setting("ELUVORA_AUDIO_FILE_HOST", unitTests ? "files.audio.example" : "files.audio-publisher.invalid"),
    __ELUVORA_AUDIO_TIMING_HOST__: setting("ELUVORA_AUDIO_TIMING_HOST", unitTests ? "timing.audio.example" : "timing.audio-publisher.invalid"),
    // The native build's update service: a placeholder offers no update checks.
    __ELUVORA_UPDATE_BASE_URL__: setting("ELUVORA_UPDATE_BASE_URL", unitTests ? "https://updates.eluvora.example" : "https://updates.eluvora.invalid"),
    __ELUVORA_HOSTED_AMHARIC_AUDIO__: setting("ELUVORA_HOSTED_AMHARIC_AUDIO", unitTests ? "true" : ""),
    __ELUVORA_VIDEO_EXCLUDED_PUBLISHER__: setting("ELUVORA_VIDEO_EXCLUDED_PUBLISHER", ""),
    __ELUVORA_VIDEO_EXCLUDED_TEACHER__: setting("ELUVORA_VIDEO_EXCLUDED_TEACHER", ""),
    __ELUVORA_WORDPROJECT_URL__: setting("ELUVORA_WORDPROJECT_URL", "https://www.wordproject.org/"),
    __ELUVORA_PHOTO_API_URL__: setting("ELUVORA_PHOTO_API_URL", "https://commons.wikimedia.org/w/api.php"),
    __ELUVORA_PHOTO_IMAGE_ORIGIN__: setting("ELUVORA_PHOTO_IMAGE_ORIGIN", "https://upload.wikimedia.org"),
    __ELUVORA_PHOTO_THUMB_ORIGIN__: setting("ELUVORA_PHOTO_THUMB_ORIGIN", "https://upload.wikimedia.org"),
    __ELUVORA_CORVANE_API_URL__: setting("ELUVORA_CORVANE_API_URL", "https://api.corvane.invalid"),
    __ELUVORA_CORVANE_IMAGE_PREFIX__: setting("ELUVORA_CORVANE_IMAGE_PREFIX", "https://images.corvane.invalid/corvane/image/upload/"),
    __ELUVORA_CORVANE_RESOURCES_URL__: setting("ELUVORA_CORVANE_RESOURCES_URL", "https://corvane.invalid/resources"),
    __ELUVORA_SCRIPTURE_PRAYER_URL__: setting("ELUVORA_SCRIPTURE_PRAYER_URL", ""),
    __ELUVORA_DEVOTION_LINKS__: setting("ELUVORA_DEVOTION_LINKS", ""),
    __ELUVORA_PRAYER_LINKS__: setting("ELUVORA_PRAYER_LINKS", ""),
    __ELUVORA_ASSET_REPOSITORY__: setting("ELUVORA_ASSET_REPOSITORY_URL", "https://code.eluvora.invalid/eluvora/bible-assets"),
  },
  css: { postcss: { plugins: [pseudoElementReset()] } },
  server: { port: 1420, strictPort: true, fs: { allow: [fileURLToPath(new URL("..", import.meta.url))] } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4000,
    rollupOptions: {
      input: {
        main: fileURLToPath(new URL("index.html", import.meta.url)),
        splash: fileURLToPath(new URL("splash.html", import.meta.url)),
      },
    },
  },
  test: {
    // A document costs a file about a second to set up: files that need none say so in their
    // first line ("// @vitest-environment node").
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}", "lint/**/*.test.ts"],
    // Component tests render the whole shell; a loaded two-core machine needs the room.
    testTimeout: 45_000,
    // Worker threads rather than processes: about a seventh less processor time for the run.
    pool: "threads",
    setupFiles: ["src/test/offlineFetch.ts", "src/test/afterEachFile.ts"],
  },
});
