// The interface's layers and the rule between them, as lint rules. Bottom to top: the bridge
// (native/), state (stores/, preferences/), shared building blocks (shared/), the features, the
// shell, app/. A folder imports only the folders below it; a feature imports, besides the layers
// below, only the features it declares here. With no import cycles, the declared features form
// one direction as well (a type-only import counts: it ties two files together all the same). Tests (*.test.*, test/) may reach anything: nothing imports them.
import { readdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { createNodeResolver, importX } from "eslint-plugin-import-x";

const bridge = ["native"];
const state = ["stores", "preferences"];
const base = [...bridge, ...state, "shared"];

/** Each feature and the other features it uses. */
export const features = {
  "reading-settings": [],
  downloads: [],
  corvane: [],
  pickers: [],
  updates: [],
  splash: [],
  search: [],
  reader: ["pickers", "reading-settings"],
  study: ["downloads", "reader", "reading-settings"],
  notes: ["pickers", "reader"],
  documents: ["notes", "reader", "reading-settings"],
  workspaces: ["documents", "downloads", "notes", "pickers", "reader", "study"],
  audio: ["downloads", "reader", "workspaces"],
  catalog: ["audio", "downloads"],
  personal: ["notes", "reader"],
  sermons: ["notes", "personal", "reader"],
  saved: ["reading-settings"],
  videos: ["audio"],
  backup: ["workspaces"],
  setup: ["downloads"],
  settings: ["backup", "catalog", "notes", "reader", "updates", "workspaces"],
  // The Bible page: the reader with the study, notes, listening and verse tools around it.
  bible: ["audio", "downloads", "notes", "personal", "pickers", "reader", "study"],
};

/** Every folder of src/ and the folders it may import. */
export const layers = {
  native: [],
  stores: bridge,
  preferences: bridge,
  shared: [...bridge, ...state],
  ...Object.fromEntries(Object.entries(features).map(([name, uses]) => [name, [...base, ...uses]])),
  shell: [...base, ...Object.keys(features)],
  app: [...base, ...Object.keys(features), "shell"],
};

/** Folders that hold no code of the program itself. */
const outside = new Set(["test", "styles"]);

/** Zones for import-x/no-restricted-paths: into each folder, from every folder it may not use. */
export function layerZones(sourceRoot) {
  const folders = readdirSync(sourceRoot, { withFileTypes: true }).filter((entry) => entry.isDirectory() && !outside.has(entry.name)).map((entry) => entry.name);
  const unlisted = folders.filter((folder) => !(folder in layers));
  if (unlisted.length > 0) throw new Error(`Folders without a place in lint/layers.js: ${unlisted.join(", ")}`);
  return folders.flatMap((folder) => {
    const barred = folders.filter((other) => other !== folder && !layers[folder].includes(other));
    if (barred.length === 0) return [];
    return [{
      target: join(sourceRoot, folder),
      from: barred.map((other) => join(sourceRoot, other)),
      message: `${folder}/ may use only ${layers[folder].join(", ") || "itself"} (see lint/layers.js and docs/ARCHITECTURE.md).`,
    }];
  });
}

/** The lint configuration of the layers and of import cycles for the sources under `sourceRoot`. */
export function layerConfig(sourceRoot) {
  const root = resolve(sourceRoot);
  const settings = {
    "import-x/extensions": [".ts", ".tsx", ".js"],
    "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
    "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js", ".json"] })],
  };
  return [
    {
      files: ["**/*.{ts,tsx}"],
      plugins: { "import-x": importX },
      settings,
      rules: { "import-x/no-cycle": ["error", { ignoreExternal: true, includeTypes: true }] },
    },
    {
      files: ["**/*.{ts,tsx}"],
      ignores: ["**/*.test.{ts,tsx}", "**/test/**"],
      plugins: { "import-x": importX },
      settings,
      rules: { "import-x/no-restricted-paths": ["error", { basePath: root, zones: layerZones(root) }] },
    },
  ];
}
