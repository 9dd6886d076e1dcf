// The colour themes: their palettes, how a palette becomes the document's colour variables, and
// how a theme is applied to the document. Shared by the main interface and the splash page.

import { AA_CONTRAST, blend, contrast } from "./colours";

export interface Palette {
  background: string;
  foreground: string;
  surface: string;
  muted: string;
  mutedText: string;
  primary: string;
  primaryText: string;
  border: string;
}

export interface Theme {
  value: string;
  label: string;
  description: string;
  dark: boolean;
  /** Null only for "system", which resolves to "light" or "dark". */
  palette: Palette | null;
}

export const themes: readonly Theme[] = [
  { value: "light", label: "Paper", description: "A familiar white page with crisp text.", dark: false, palette: { background: "#ffffff", foreground: "#252825", surface: "#fafafa", muted: "#f0f2ef", mutedText: "#626a63", primary: "#087b3c", primaryText: "#ffffff", border: "#dce2dc" } },
  { value: "soft-gray", label: "Soft Gray", description: "A neutral gray page with charcoal text.", dark: false, palette: { background: "#e7e7e7", foreground: "#282828", surface: "#dedede", muted: "#d4d4d4", mutedText: "#515151", primary: "#434343", primaryText: "#ffffff", border: "#bcbcbc" } },
  { value: "sepia", label: "Sepia", description: "Warm cream and ink for a book-like reading page.", dark: false, palette: { background: "#f6edda", foreground: "#392f24", surface: "#efe4ce", muted: "#e8dcc3", mutedText: "#6b5a45", primary: "#78552c", primaryText: "#fffaf0", border: "#d7c7a9" } },
  { value: "parchment", label: "Parchment", description: "Soft ivory with traditional forest-green accents.", dark: false, palette: { background: "#f7f4eb", foreground: "#303a30", surface: "#f0eee3", muted: "#e7e7da", mutedText: "#626758", primary: "#3e6248", primaryText: "#ffffff", border: "#d6d9c8" } },
  { value: "sage", label: "Sage", description: "A muted green page with gentle, clear contrast.", dark: false, palette: { background: "#edf3ec", foreground: "#26372c", surface: "#e4ece2", muted: "#d8e3d6", mutedText: "#536551", primary: "#37634c", primaryText: "#ffffff", border: "#c9d7c6" } },
  { value: "cool-blue", label: "Cool Blue", description: "Pale blue paper with deep slate text.", dark: false, palette: { background: "#e5eef5", foreground: "#243849", surface: "#dce8f1", muted: "#d2e1ed", mutedText: "#465e73", primary: "#285b85", primaryText: "#ffffff", border: "#b8cedf" } },
  { value: "lavender", label: "Lavender", description: "A pale lavender page with dark plum text.", dark: false, palette: { background: "#f1eaf7", foreground: "#342b40", surface: "#e9e0f1", muted: "#e1d5ec", mutedText: "#61516e", primary: "#694784", primaryText: "#ffffff", border: "#cdbbdc" } },
  { value: "zen-light", label: "Zen Light", description: "Zen-inspired ivory, charcoal ink and quiet neutral accents.", dark: false, palette: { background: "#f2f0e3", foreground: "#2e2e2e", surface: "#eeecdf", muted: "#e6e4d7", mutedText: "#66665c", primary: "#2e2e2e", primaryText: "#f2f0e3", border: "#cfcec2" } },
  { value: "dark", label: "Dusk", description: "Soft charcoal for reading in a dim room.", dark: true, palette: { background: "#1d2021", foreground: "#e4e5df", surface: "#25292a", muted: "#303536", mutedText: "#acb3ad", primary: "#9cc6a9", primaryText: "#172b1d", border: "#414848" } },
  { value: "cocoa", label: "Cocoa", description: "Dark brown and cream, inspired by the Eluvora logo.", dark: true, palette: { background: "#241b15", foreground: "#f9eedb", surface: "#30231a", muted: "#413024", mutedText: "#c9b69e", primary: "#dfb575", primaryText: "#281b10", border: "#68503b" } },
  { value: "midnight", label: "Midnight", description: "Deep navy with a quiet blue accent.", dark: true, palette: { background: "#17212b", foreground: "#e0e8ed", surface: "#1e2b37", muted: "#293a48", mutedText: "#a9bac6", primary: "#b0cddd", primaryText: "#172e3d", border: "#3c5060" } },
  { value: "zen-dark", label: "Zen Dark", description: "Zen-inspired charcoal, cream text and soft neutral surfaces.", dark: true, palette: { background: "#1f1f1f", foreground: "#d1cfc0", surface: "#2b2b2b", muted: "#353535", mutedText: "#aaa89c", primary: "#d1cfc0", primaryText: "#1f1f1f", border: "#494945" } },
  { value: "solarized-dark", label: "Solarized Dark", description: "A deep teal page with soft ivory text.", dark: true, palette: { background: "#002b36", foreground: "#d9dfd0", surface: "#073642", muted: "#104551", mutedText: "#a2b9b9", primary: "#8cd7ca", primaryText: "#002b36", border: "#28606b" } },
  { value: "amber-night", label: "Amber Night", description: "Amber text on a near-black page for low-light reading.", dark: true, palette: { background: "#14100b", foreground: "#f1c781", surface: "#20180e", muted: "#302216", mutedText: "#c5a375", primary: "#edb35e", primaryText: "#211609", border: "#62452b" } },
  { value: "oled-black", label: "OLED Black", description: "A pure black page with light gray text.", dark: true, palette: { background: "#000000", foreground: "#e4e4e4", surface: "#111111", muted: "#222222", mutedText: "#aaaaaa", primary: "#d4d4d4", primaryText: "#141414", border: "#464646" } },
  { value: "contrast", label: "High contrast", description: "Black ink on white with strong, visible controls.", dark: false, palette: { background: "#ffffff", foreground: "#000000", surface: "#ffffff", muted: "#e9e9e9", mutedText: "#404040", primary: "#000000", primaryText: "#ffffff", border: "#707070" } },
  { value: "spotify", label: "Spotify", description: "Charcoal and Spotify green.", dark: true, palette: { background: "#121212", foreground: "#f7f7f7", surface: "#1b1b1b", muted: "#2a2a2a", mutedText: "#b4b4b4", primary: "#1ed760", primaryText: "#101712", border: "#404040" } },
  { value: "macos", label: "macOS", description: "Soft silver, white and macOS blue.", dark: false, palette: { background: "#f5f5f7", foreground: "#1d1d1f", surface: "#ffffff", muted: "#e8e9ee", mutedText: "#54565e", primary: "#0065d1", primaryText: "#ffffff", border: "#cbced6" } },
  { value: "windows", label: "Windows", description: "Cool gray surfaces with a Fluent blue accent.", dark: false, palette: { background: "#f3f6fc", foreground: "#1b2431", surface: "#ffffff", muted: "#e8effa", mutedText: "#515d70", primary: "#0067c0", primaryText: "#ffffff", border: "#c5d2e5" } },
  { value: "linux", label: "Linux", description: "An Ubuntu-inspired aubergine and orange palette.", dark: true, palette: { background: "#22191e", foreground: "#faeee9", surface: "#2e2229", muted: "#413039", mutedText: "#c8b7bf", primary: "#ff895c", primaryText: "#281610", border: "#5b434e" } },
  { value: "discord", label: "Discord", description: "Blue-gray surfaces with a blurple accent.", dark: true, palette: { background: "#1e1f22", foreground: "#f2f3f5", surface: "#2b2d31", muted: "#35373e", mutedText: "#bdc2cf", primary: "#929aff", primaryText: "#1e2041", border: "#4c4f59" } },
  { value: "slack", label: "Slack", description: "Aubergine with the warmth of Slack’s multicolored palette.", dark: true, palette: { background: "#28172a", foreground: "#fbf2fa", surface: "#3a203d", muted: "#4b2c50", mutedText: "#dbbfd8", primary: "#f4c773", primaryText: "#351e19", border: "#664562" } },
  { value: "notion", label: "Notion", description: "Warm white and restrained ink for a clean page.", dark: false, palette: { background: "#fbfaf8", foreground: "#242321", surface: "#f6f5f2", muted: "#ebe9e4", mutedText: "#62615b", primary: "#34322d", primaryText: "#ffffff", border: "#d5d1c9" } },
  { value: "vscode", label: "VS Code", description: "Deep slate with a bright editor-blue accent.", dark: true, palette: { background: "#1e1e1e", foreground: "#f0f3f7", surface: "#252526", muted: "#303843", mutedText: "#b8c2d0", primary: "#64b5f6", primaryText: "#102535", border: "#444c58" } },
  { value: "github", label: "GitHub", description: "Near-black navy with GitHub’s familiar blue.", dark: true, palette: { background: "#0d1117", foreground: "#f0f6fc", surface: "#161b22", muted: "#212833", mutedText: "#a5b1c2", primary: "#79c0ff", primaryText: "#0d1f32", border: "#343e4d" } },
  { value: "system", label: "System", description: "Follow your device’s light or dark appearance.", dark: false, palette: null },
];

export const DEFAULT_THEME = "zen-light";
export const THEME_STORAGE_KEY = "vite-ui-theme";

export function findTheme(value: string): Theme | undefined {
  return themes.find((theme) => theme.value === value);
}

/** The stored theme value when it names a theme of the table, else the default. */
export function normalizeTheme(value: unknown): string {
  return typeof value === "string" && findTheme(value) ? value : DEFAULT_THEME;
}

/** "system" resolved by the system's colour-scheme preference; other values unchanged. */
export function resolveTheme(value: string, prefersDark: boolean): string {
  return value === "system" ? (prefersDark ? "dark" : "light") : value;
}

/** Palette field → the colour variables set on the document element. */
export const paletteVariables: ReadonlyArray<readonly [string, keyof Palette]> = [
  ["--background", "background"],
  ["--foreground", "foreground"],
  ["--card", "surface"],
  ["--card-foreground", "foreground"],
  ["--popover", "surface"],
  ["--popover-foreground", "foreground"],
  ["--secondary", "muted"],
  ["--secondary-foreground", "foreground"],
  ["--muted", "muted"],
  ["--muted-foreground", "mutedText"],
  ["--accent", "muted"],
  ["--accent-foreground", "foreground"],
  ["--primary", "primary"],
  ["--primary-foreground", "primaryText"],
  ["--border", "border"],
  ["--input", "border"],
  ["--ring", "primary"],
  ["--sidebar", "surface"],
  ["--sidebar-foreground", "foreground"],
  ["--sidebar-primary", "primary"],
  ["--sidebar-primary-foreground", "primaryText"],
  ["--sidebar-accent", "muted"],
  ["--sidebar-accent-foreground", "foreground"],
  ["--sidebar-border", "border"],
  ["--sidebar-ring", "primary"],
];

// The reds of warnings and removals, strongest first: on a light page the first dark red that keeps
// AA contrast as text on the page, a surface, a muted box and the faint red of an error box; on a
// dark page a light red by the same test. The palettes carry no red of their own.
const lightReds = ["#b42318", "#a61b12", "#912018", "#7a1a12", "#5c140e"];
const darkReds = ["#ff8a80", "#ffa39b", "#ffbab3", "#ffd2cd", "#ffe6e3"];

/** The destructive colour of a palette and the text drawn on it. */
export function destructiveColors(palette: Palette, dark: boolean): { destructive: string; destructiveForeground: string } {
  const readsOn = (red: string) =>
    [palette.background, palette.surface, palette.muted, blend(red, 10, palette.background), blend(red, 10, palette.surface)].every((under) => contrast(red, under) >= AA_CONTRAST);
  const reds = dark ? darkReds : lightReds;
  const destructive = reds.find(readsOn) ?? reds[reds.length - 1];
  const ink = [dark ? palette.background : "#ffffff", "#000000", "#ffffff"].find((colour) => contrast(colour, destructive) >= AA_CONTRAST) ?? "#000000";
  return { destructive, destructiveForeground: ink };
}

// The chapter's words in red (the reader's red-letter text), as sRGB: Tailwind's red-700 on a
// light page and red-300 on a dark one.
export const RED_LETTER = { light: "#c10007", dark: "#ffa2a2" } as const;
// The reds red-letter text may take on a highlight, the page's own first: deeper reds for a light
// highlight (Tailwind's red-700 to red-900), paler ones for a dark one (red-300, red-200).
const deepReds = [RED_LETTER.light, "#9f0712", "#82181a"];
const paleReds = [RED_LETTER.dark, "#ffc9c9"];
export const RED_LETTER_REDS = { light: [...deepReds, ...paleReds], dark: [...paleReds, ...deepReds] } as const;

const findAmber = "#fcd34d";
const findOrange = "#fb923c";
// The rings of the active match, strongest first: the first that stands out from the page and
// from a mark by 3:1, as a control's outline must.
const lightRings = ["#c2410c", "#9a3412", "#7c2d12", "#431407"];
const darkRings = ["#fb923c", "#fdba74", "#fed7aa", "#ffedd5"];

/** The find marks' colours on a palette: a match and the active match, each as strong as it can
 * be drawn (a match at most 40 % amber over the page, the active match at most 80 % orange; the
 * active match's ring tells it apart where the two come out alike) while the page's text, its secondary text and red-letter
 * text on it keep WCAG AA contrast, and the active match's ring. */
export function findMarkColors(palette: Palette, dark: boolean): { mark: string; active: string; ring: string } {
  const inks = [palette.foreground, palette.mutedText, dark ? RED_LETTER.dark : RED_LETTER.light];
  const strongest = (hue: string, most: number) => {
    for (let opacity = most; opacity > 0; opacity -= 1) {
      const drawn = blend(hue, opacity, palette.background);
      if (inks.every((ink) => contrast(ink, drawn) >= AA_CONTRAST)) return drawn;
    }
    return palette.background;
  };
  const mark = strongest(findAmber, 40);
  const active = strongest(findOrange, 80);
  const rings = dark ? darkRings : lightRings;
  const ring = rings.find((colour) => [palette.background, mark, active].every((under) => contrast(colour, under) >= 3)) ?? rings[rings.length - 1];
  return { mark, active, ring };
}

export function applyPalette(element: HTMLElement, palette: Palette, dark = false): void {
  for (const [variable, field] of paletteVariables) element.style.setProperty(variable, palette[field]);
  const { destructive, destructiveForeground } = destructiveColors(palette, dark);
  element.style.setProperty("--destructive", destructive);
  element.style.setProperty("--destructive-foreground", destructiveForeground);
  const find = findMarkColors(palette, dark);
  element.style.setProperty("--find-mark", find.mark);
  element.style.setProperty("--find-mark-active", find.active);
  element.style.setProperty("--find-ring", find.ring);
}

/** Puts a resolved theme on the document element: its light/dark class, data-theme, the colour
 * scheme and the palette's variables. */
export function applyResolvedTheme(element: HTMLElement, resolved: string): void {
  const theme = findTheme(resolved) ?? findTheme(DEFAULT_THEME)!;
  element.classList.remove("light", "dark");
  element.classList.add(theme.dark ? "dark" : "light");
  element.dataset.theme = theme.value;
  element.style.colorScheme = theme.dark ? "dark" : "light";
  if (theme.palette) applyPalette(element, theme.palette, theme.dark);
}
