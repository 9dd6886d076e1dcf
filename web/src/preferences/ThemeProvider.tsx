// The colour theme of the window: the stored value ("vite-ui-theme"), the applied theme, and the
// animated switch between themes.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { isAndroid } from "../native/bridge";
import { setAndroidSystemBars } from "../native/commands";
import { applyResolvedTheme, findTheme, normalizeTheme, resolveTheme, THEME_STORAGE_KEY, type Palette } from "./themes";
import { readStorage, writeStorage } from "./storage";

interface ThemeState {
  theme: string;
  resolvedTheme: string;
  setTheme: (value: string) => void;
  storageError: boolean;
}

const ThemeContext = createContext<ThemeState | null>(null);

const darkQuery = "(prefers-color-scheme: dark)";
const reducedMotionQuery = "(prefers-reduced-motion: reduce)";

function matches(query: string): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(query).matches;
}

function motionReduced(): boolean {
  return document.documentElement.dataset.reducedMotion === "true" || matches(reducedMotionQuery);
}

/** The resolved background as "#rrggbb", read back through a one-pixel canvas. */
function drawnBackground(): string | null {
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 1;
  const context = canvas.getContext("2d");
  if (!context) return null;
  context.fillStyle = getComputedStyle(document.documentElement).getPropertyValue("--background").trim() || "#000";
  context.fillRect(0, 0, 1, 1);
  const [r, g, b] = context.getImageData(0, 0, 1, 1).data;
  return "#" + [r, g, b].map((part) => part.toString(16).padStart(2, "0")).join("");
}

function applyTheme(resolved: string): void {
  applyResolvedTheme(document.documentElement, resolved);
  // The first frame's colour (set by the page before the interface loaded) gives way to the theme.
  document.documentElement.style.removeProperty("background-color");
  if (isAndroid()) {
    const color = drawnBackground();
    if (color) setAndroidSystemBars(color, findTheme(resolved)?.dark ?? false).catch(() => {});
  }
}

type ViewTransitionDocument = Document & {
  startViewTransition?: (update: () => void) => { finished: Promise<void>; skipTransition?: () => void };
};

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setThemeValue] = useState(() => normalizeTheme(readStorage(THEME_STORAGE_KEY)));
  const [prefersDark, setPrefersDark] = useState(() => matches(darkQuery));
  const [storageError, setStorageError] = useState(false);
  const generation = useRef(0);
  const fallbackTimer = useRef<number | undefined>(undefined);
  const transition = useRef<{ skipTransition?: () => void } | null>(null);
  /** The value setTheme is applying itself (perhaps inside a view transition). */
  const applying = useRef<string | null>(null);
  const resolvedTheme = resolveTheme(theme, prefersDark);

  // Follow the system setting while "system" is chosen.
  useEffect(() => {
    if (theme !== "system" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(darkQuery);
    const onChange = () => setPrefersDark(query.matches);
    onChange();
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, [theme]);

  // Applied on load and whenever the resolved value changes without an animated switch.
  useEffect(() => {
    if (applying.current === resolvedTheme) return;
    if (document.documentElement.dataset.theme !== resolvedTheme) applyTheme(resolvedTheme);
  }, [resolvedTheme]);

  const setTheme = useCallback((value: string) => {
    if (!findTheme(value)) return;
    const mine = ++generation.current;
    transition.current?.skipTransition?.();
    window.clearTimeout(fallbackTimer.current);
    const root = document.documentElement;
    const resolved = resolveTheme(value, matches(darkQuery));
    const changes = root.dataset.theme !== resolved;
    applying.current = resolved;
    const viewDocument = document as ViewTransitionDocument;
    if (changes && !motionReduced() && typeof viewDocument.startViewTransition === "function") {
      root.dataset.themeTransition = "true";
      const started = viewDocument.startViewTransition(() => {
        if (generation.current === mine) applyTheme(resolved);
      });
      transition.current = started;
      started.finished.finally(() => {
        if (generation.current === mine) delete root.dataset.themeTransition;
      });
    } else if (changes && !motionReduced()) {
      root.dataset.themeTransition = "fallback";
      applyTheme(resolved);
      fallbackTimer.current = window.setTimeout(() => {
        if (generation.current === mine) delete root.dataset.themeTransition;
      }, 320);
    } else {
      applyTheme(resolved);
    }
    setThemeValue(value);
    setStorageError(!writeStorage(THEME_STORAGE_KEY, value));
  }, []);

  const state = useMemo(() => ({ theme, resolvedTheme, setTheme, storageError }), [theme, resolvedTheme, setTheme, storageError]);
  return <ThemeContext.Provider value={state}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeState {
  const state = useContext(ThemeContext);
  if (!state) throw new Error("useTheme must be used within a ThemeProvider");
  return state;
}

/** The palette of the applied theme (none outside a provider, where no theme is applied). */
export function usePagePalette(): Palette | null {
  const state = useContext(ThemeContext);
  return state ? (findTheme(state.resolvedTheme)?.palette ?? null) : null;
}
