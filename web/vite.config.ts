// Vite build of the interface into dist/: the two pages (index.html, splash.html) and their
// assets, all served by the program from its embedded file table. Build settings come from the
// environment (the native build passes its own values).
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

const setting = (name: string, fallback: string) => JSON.stringify(process.env[name] || fallback);

export default defineConfig({
  plugins: [react(), tailwindcss()],
  define: {
    __ELUVORA_CONTENT_BASE_URL__: setting("ELUVORA_CONTENT_BASE_URL", "https://content.eluvora.invalid"),
    __ELUVORA_CONTENT_FALLBACK_URL__: setting("ELUVORA_CONTENT_FALLBACK_URL", "https://content-fallback.eluvora.invalid"),
    __ELUVORA_VIDEO_EXCLUDED_PUBLISHER__: setting("ELUVORA_VIDEO_EXCLUDED_PUBLISHER", ""),
    __ELUVORA_VIDEO_EXCLUDED_TEACHER__: setting("ELUVORA_VIDEO_EXCLUDED_TEACHER", ""),
    __ELUVORA_ASSET_REPOSITORY__: setting("ELUVORA_ASSET_REPOSITORY_URL", "https://code.eluvora.invalid/eluvora/bible-assets"),
  },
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
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}"],
    // Component tests render the whole shell; a loaded two-core machine needs the room.
    testTimeout: 20_000,
  },
});
