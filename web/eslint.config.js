// Lint rules for the interface: TypeScript's recommended checks and React's rules of hooks, with
// the dependency lists of effects and memos checked against what they read; the layers of src/
// and no import cycles, type-only imports included (lint/layers.js); and components short enough to
// read as one screen, their state and effects in hooks beside them.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";
import { layerConfig } from "./lint/layers.js";

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**", "lint/fixture/**"] },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      // Validation here refuses control characters and matches Ethiopic runs that include the
      // script's combining marks on purpose: both are what these expressions are for.
      "no-control-regex": "off",
      "no-misleading-character-class": "off",
      // Icons come one module each: the package's index loads all of its icons, which every
      // component test file would pay again (about a second a file).
      "@typescript-eslint/no-restricted-imports": [
        "error",
        { paths: [{ name: "lucide-react", message: 'Import the icon itself: "lucide-react/icons/<name>".', allowTypeImports: true }] },
      ],
    },
  },
  {
    files: ["src/**/*.tsx"],
    ignores: ["**/*.test.tsx", "src/test/**"],
    rules: { "max-lines": ["error", { max: 600 }] },
  },
  ...layerConfig("src"),
);
