// The web view's local storage, with every failure caught: reads give null, writes report false.
// Storage is shared by the main window and the note windows.

export const storageKeys = {
  appPreferences: "eluvora-app-preferences",
  playbackSpeed: "eluvora-playback-speed",
  audioEdition: "eluvora-audio-edition",
  theme: "vite-ui-theme",
  lastActivity: "eluvora-last-activity",
  readingPreferences: "eluvora-reading-preferences",
  highlightPalette: "eluvora-highlight-palette",
  lastWorkspace: "eluvora-last-workspace",
  savedWorkspaces: "eluvora-saved-workspaces",
  linkedPassages: "eluvora-linked-passages",
  syncScrolling: "eluvora-sync-scrolling",
  updateChecked: (version: string) => `eluvora-update-checked-${version}`,
} as const;

export function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Writes one value; false when storage is full or disabled. */
export function writeStorage(key: string, value: string): boolean {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** The stored JSON value, or undefined when absent or unreadable. */
export function readStoredJson(key: string): unknown {
  const text = readStorage(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
