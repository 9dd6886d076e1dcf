// The fixed actions of the command palette, by section. Names and subtitles are English keys;
// the palette translates them.

import { themes } from "../preferences/themes";
import { isBuilt, type Page } from "../shared/pages";

export interface PaletteAction {
  id: string;
  name: string;
  subtitle?: string;
  section: "Navigation" | "General" | "Appearance";
  run: () => void;
}

export interface PaletteTargets {
  native: boolean;
  theme: string;
  navigate: (page: Page) => void;
  openSearch: () => void;
  importBible: () => void;
  openSettings: () => void;
  toggleSidebar: () => void;
  setTheme: (value: string) => void;
  /** Translates a text before a placeholder is filled in. */
  t: (text: string) => string;
}

export function paletteActions(targets: PaletteTargets): PaletteAction[] {
  const { navigate, t } = targets;
  // Pages this build has no screen for yet are not offered.
  const go = (id: string, name: string, page: Page, section: PaletteAction["section"], subtitle?: string): PaletteAction | null =>
    isBuilt(page) ? { id, name, subtitle, section, run: () => navigate(page) } : null;
  const actions: Array<PaletteAction | null> = [
    { id: "open-study-search", name: "Open search panel", subtitle: "Keep results beside Scripture", section: "Navigation", run: targets.openSearch },
    go("bible-catalog", "Browse and download Bibles", "Catalog", "Navigation"),
    go("corvane-library", "Corvane library", "Corvane", "Navigation"),
    go("audio-bibles", "Audio Bibles", "Audio", "Navigation"),
    go("bible-videos", "Bible videos", "Videos", "Navigation"),
    go("daily-reading", "Daily verse, devotional and prayer", "Daily", "Navigation"),
    go("reading-plans", "Reading plans", "Plans", "Navigation"),
    go("passage-bookmarks", "Bookmarks", "Bookmarks", "Navigation"),
    go("sermon-projects", "Sermon projects", "Sermons", "Navigation"),
    go("open-home", "Open Home", "Home", "General", "Your reading at a glance"),
    go("open-history", "Reading history", "History", "General", "Revisit recently opened chapters"),
    go("open-highlights", "Open highlights", "Highlights", "General", "Return to your saved verses"),
    go("open-notes", "Open notes", "Notes", "General", "Revisit your reflections on Scripture"),
    go("open-bible", "Open Bible", "Bible", "General", "Continue reading your offline Bible"),
    go("open-split-view", "Open split view", "Split view", "General", "Read Bibles, write notes, and study resources side by side"),
  ];
  if (targets.native) {
    actions.push({ id: "import-bible", name: "Import Bible", subtitle: "Add USX files to your offline library", section: "General", run: targets.importBible });
  }
  actions.push(
    { id: "settings", name: "Open settings", subtitle: "Customize how Eluvora looks and reads", section: "General", run: targets.openSettings },
    { id: "toggle-sidebar", name: "Toggle sidebar", subtitle: "Show or hide the navigation sidebar", section: "General", run: targets.toggleSidebar },
  );
  for (const theme of themes) {
    const subtitle =
      theme.value === targets.theme
        ? t("Currently selected")
        : theme.value === "system"
          ? t("Match your device's appearance")
          : t("Switch to {value} mode").replace("{value}", theme.value);
    actions.push({
      id: `theme-${theme.value}`,
      name: t("{label} theme").replace("{label}", t(theme.label)),
      subtitle,
      section: "Appearance",
      run: () => targets.setTheme(theme.value),
    });
  }
  return actions.filter((action): action is PaletteAction => action !== null);
}
