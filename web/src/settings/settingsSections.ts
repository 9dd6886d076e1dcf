// The Settings screen's categories and sections, the rows each section shows (the index its search
// runs over), the search itself, and the choice lists the controls offer. A section name asked for
// that is not here opens "Appearance".

import { audioEditions } from "../native/contentCatalog";
import { START_PAGES, PLAYBACK_RATES, type AppPreferences } from "../preferences/appPreferences";
import { amharicFonts, readingFonts, type ReadingPreferences } from "../preferences/readingPreferences";
import { themes } from "../preferences/themes";
import { isBuilt } from "../shared/pages";
import { feedbackOffered } from "../shared/site";
import { updateServiceOffered } from "../updates/updateController";

export const settingsCategories = [
  { name: "Appearance", sections: ["Appearance"] },
  { name: "Reading", sections: ["Reading", "Study tools"] },
  { name: "Bible versions", sections: ["Bible versions"] },
  { name: "Audio & video", sections: ["Audio & video"] },
  { name: "Home screen", sections: ["Home screen", "Notifications", "Reading progress"] },
  { name: "Language & region", sections: ["Language & region"] },
  { name: "Privacy & data", sections: ["Privacy & data", "Advanced"] },
  { name: "Help & feedback", sections: ["Help & feedback", "Keyboard shortcuts"] },
] as const;

export type SettingsCategory = (typeof settingsCategories)[number];
export type SettingsSection = SettingsCategory["sections"][number];
export const settingsSections: readonly SettingsSection[] = settingsCategories.flatMap((category) => category.sections as readonly SettingsSection[]);

/** Names other screens may still ask for, and the section each now lives in. */
const aliases: Record<string, SettingsSection> = { "Account & sync": "Privacy & data" };

export function settingsSection(name: string | null | undefined): SettingsSection {
  const asked = name ?? "";
  if ((settingsSections as readonly string[]).includes(asked)) return asked as SettingsSection;
  return aliases[asked] ?? "Appearance";
}

/** Two sections are shown under shorter names than the ones callers ask for. */
const sectionLabels: Partial<Record<SettingsSection, string>> = { Notifications: "Reminders", "Reading progress": "Progress" };

export function sectionLabel(section: SettingsSection): string {
  return sectionLabels[section] ?? section;
}

export function categoryOf(section: SettingsSection): SettingsCategory {
  return settingsCategories.find((category) => (category.sections as readonly string[]).includes(section))!;
}

export const languageChoices: ReadonlyArray<{ value: AppPreferences["uiLanguage"]; label: string }> = [
  { value: "en", label: "English" },
  { value: "am", label: "አማርኛ (Amharic)" },
];

export const dateLocaleChoices: ReadonlyArray<{ value: AppPreferences["dateLocale"]; label: string; locale?: string }> = [
  { value: "system", label: "Device language" },
  { value: "en", label: "English", locale: "en-US" },
  { value: "am", label: "Amharic", locale: "am-ET" },
];

export const bibleLanguageChoices: ReadonlyArray<{ value: AppPreferences["bibleLanguage"]; label: string }> = [
  { value: "any", label: "Any language" },
  { value: "en", label: "English" },
  { value: "am", label: "Amharic" },
];

/** Start pages this build has screens for. */
export const startPageChoices: ReadonlyArray<AppPreferences["startPage"]> = START_PAGES.filter((page) => isBuilt(page));

export const playbackRateChoices: readonly number[] = PLAYBACK_RATES;

export const playerLayoutChoices: ReadonlyArray<{ value: AppPreferences["audioPlayerLayout"]; label: string }> = [
  { value: "minimal", label: "Minimal" },
  { value: "expanded", label: "Expanded" },
];

export const lineSpacingChoices: ReadonlyArray<{ value: number; label: string }> = [1.4, 1.6, 1.9, 2.1, 2.4].map((value) => ({ value, label: `${value}×` }));

export const paragraphSpacingChoices: ReadonlyArray<{ value: number; label: string }> = [
  { value: 0.3, label: "Compact" },
  { value: 0.8, label: "Comfortable" },
  { value: 1.5, label: "Spacious" },
];

export const readingWidthChoices: ReadonlyArray<{ value: ReadingPreferences["width"]; label: string }> = [
  { value: "narrow", label: "Narrow" },
  { value: "comfortable", label: "Comfortable" },
  { value: "wide", label: "Wide" },
];

export const alignmentChoices: ReadonlyArray<{ value: ReadingPreferences["alignment"]; label: string }> = [
  { value: "start", label: "Natural" },
  { value: "justify", label: "Justified" },
];

/** One row of a section: its title (also its marker in the page), the description it shows, and
 *  the extra words the search finds it by. A row that exists only inside the application, or only
 *  outside it, says so. */
export interface SettingRow {
  section: SettingsSection;
  title: string;
  description?: string;
  keywords?: readonly string[];
  only?: "host" | "browser" | "desktop";
  /** Shown only while this holds, inside the application or not (a row whose outside site or
   *  service is a placeholder of the build is left out). */
  offered?: (native: boolean) => boolean;
}

/** The longer descriptions of the switches whose rows show a shorter one: the search finds a row
 *  by them too. */
export const longDescriptions = {
  "Verse numbers": "Show verse numbers beside the text. You can select verse text when numbers are hidden.",
  "Section headings": "Show headings supplied by your Bible edition.",
  "Words of Jesus in red": "Use red letters where the publisher marks Jesus’ words. Unmarked editions keep their original text.",
  "Saved highlights": "Display your highlight colors in the reader.",
  "Footnotes & cross-references": "Show publisher footnotes and reference markers in Study mode.",
  "Note markers": "Show saved notes beside their verses in Study mode.",
} as const;

const themeWords = ["appearance", "colour", "color", "palette", "dark", "light", "theme", ...themes.map((theme) => theme.label)];
const typefaceWords = ["font", "typeface", "letters", "serif", "sans"];

/** The keys of the application's shortcuts, as they are shown. */
export const keyboardShortcuts: ReadonlyArray<{ action: string; keys: string }> = [
  { action: "Search study & commands", keys: "Ctrl / ⌘ + K" },
  { action: "Find in the reading pane", keys: "Ctrl / ⌘ + F" },
  { action: "Toggle sidebar", keys: "Ctrl / ⌘ + B" },
  { action: "Exit focus reading", keys: "Esc" },
  { action: "Cancel verse selection", keys: "Esc" },
  { action: "Audio play / pause", keys: "Space / K" },
  { action: "Audio seek", keys: "← / →" },
  { action: "Audio seek 15 seconds", keys: "Shift + ← / →" },
  { action: "Audio mute", keys: "M" },
];

export const settingRows: readonly SettingRow[] = [
  { section: "Appearance", title: "Reading theme", description: "Choose the page and contrast that feel comfortable in your lighting.", keywords: themeWords },
  { section: "Appearance", title: "Reduce motion", description: "Keep theme and layout changes still.", keywords: ["Use quiet transitions and avoid animated movement.", "animation"] },

  { section: "Reading", title: "Reading font", keywords: [...typefaceWords, ...readingFonts.map((font) => font.label)] },
  { section: "Reading", title: "Amharic font", keywords: [...typefaceWords, "Ethiopic", "Ge'ez", ...amharicFonts.map((font) => font.label)] },
  { section: "Reading", title: "Font style", keywords: ["Regular", "Bold", "Italic", "typeface"] },
  { section: "Reading", title: "Text size", keywords: ["font size", "larger", "smaller", "zoom"] },
  { section: "Reading", title: "Line spacing", keywords: ["line height", "leading", "spacing", ...lineSpacingChoices.map((choice) => choice.label)] },
  { section: "Reading", title: "Paragraph spacing", keywords: ["spacing", "paragraph", ...paragraphSpacingChoices.map((choice) => choice.label)] },
  { section: "Reading", title: "Reading width", keywords: ["width", "column", "margins", ...readingWidthChoices.map((choice) => choice.label)] },
  { section: "Reading", title: "Text alignment", keywords: ["align", "justify", ...alignmentChoices.map((choice) => choice.label)] },
  { section: "Reading", title: "Verse numbers", description: "Small numbers beside each verse.", keywords: [longDescriptions["Verse numbers"]] },
  { section: "Reading", title: "Section headings", description: "Titles supplied by your Bible edition.", keywords: [longDescriptions["Section headings"]] },
  { section: "Reading", title: "Words of Jesus in red", description: "Red letters where your Bible marks Jesus’ words.", keywords: [longDescriptions["Words of Jesus in red"]] },
  { section: "Reading", title: "Saved highlights", description: "Show your saved colors on the page.", keywords: [longDescriptions["Saved highlights"]] },

  { section: "Study tools", title: "Reader mode", description: "Reading keeps the page simple. Study shows note, quotation and reference tools.", keywords: ["Reading", "Study", "mode"] },
  { section: "Study tools", title: "Footnotes & cross-references", description: "Publisher notes and references in Study mode.", keywords: [longDescriptions["Footnotes & cross-references"]] },
  { section: "Study tools", title: "Note markers", description: "A note icon beside verses you have written about.", keywords: [longDescriptions["Note markers"]] },
  { section: "Study tools", title: "Link Bible passages", description: "Keep both panes on the same passage." },
  { section: "Study tools", title: "Synchronize scrolling", description: "Scroll both Bible panes together." },
  { section: "Study tools", title: "Compare, write & teach", keywords: ["Your workspaces", "Open study", "Split view", "workspace"] },
  { section: "Study tools", title: "Your study library", keywords: ["Your workspaces", "Notes", "Bookmarks", "Sermons"] },

  { section: "Bible versions", title: "Default Bible", description: "Your starting edition. Continue reading keeps your saved passage.", keywords: ["translation", "version", "edition", "Last read / automatic"] },
  { section: "Bible versions", title: "Installed on this device", keywords: ["translation", "version", "Offline"] },
  { section: "Bible versions", title: "Browse Bibles", description: "Download or import an edition to read offline.", keywords: ["catalog", "download", "translation", "Import USX", "USX"] },

  { section: "Audio & video", title: "Player layout", keywords: ["audio", "player", "Minimal", "Expanded"], only: "desktop" },
  { section: "Audio & video", title: "Automatic next chapter", description: "Continue when a chapter ends, unless a sleep timer stops playback.", keywords: ["audio", "playback"] },
  { section: "Audio & video", title: "Bible recording", keywords: ["audio", "narrator", "edition", "recording"], offered: () => audioEditions().length > 0 },
  { section: "Audio & video", title: "Playback speed", keywords: ["audio", "rate", "faster", "slower", ...PLAYBACK_RATES.map((rate) => `${rate}×`)] },
  { section: "Audio & video", title: "Starting volume", keywords: ["audio", "loudness", "sound"] },
  { section: "Audio & video", title: "Play when opened", description: "Start a recording when you choose a chapter or saved file.", keywords: ["audio", "autoplay"] },
  { section: "Audio & video", title: "Follow audio verses", description: "Follow the spoken verse. Scroll manually to pause following.", keywords: ["audio", "scroll"] },
  { section: "Audio & video", title: "Your offline media", keywords: ["Saved recordings", "audio", "video", "downloads", "Manage audio", "Manage videos"] },

  { section: "Home screen", title: "Open on launch", keywords: ["start page", "startup", ...START_PAGES] },
  { section: "Home screen", title: "Verse of the Day & devotional", keywords: ["Home", "daily", "verse", "card"] },
  { section: "Home screen", title: "Today’s reading plan", keywords: ["Home", "plans", "card"] },
  { section: "Home screen", title: "Study workspace shortcut", keywords: ["Home", "Split view", "card"] },
  { section: "Home screen", title: "Recently opened passages", keywords: ["Home", "recent", "card"] },
  { section: "Home screen", title: "Highlights card", keywords: ["Home", "highlights", "card"] },

  { section: "Notifications", title: "Daily reading reminder", description: "A reminder while the app is open, at your device’s local time.", keywords: ["reminder", "notification", "Show a gentle reminder while Eluvora is open. Uses your device’s local time."], only: "host" },
  { section: "Notifications", title: "Reminder time", keywords: ["reminder", "time", "clock"], only: "host" },

  { section: "Reading progress", title: "Reading plans", description: "Completion stays under your control: mark a passage complete when you finish it.", keywords: ["plans", "progress", "View plans"] },
  { section: "Reading progress", title: "Daily progress", description: "Revisit devotional and prayer completion by date.", keywords: ["daily", "devotional", "prayer", "progress", "View daily"] },

  { section: "Language & region", title: "Interface language", keywords: ["English", "Amharic", "locale", "UI language", "አማርኛ"] },
  { section: "Language & region", title: "Preferred Bible language", description: "Used when choosing an automatic default Bible.", keywords: ["Any language", "English", "Amharic"] },
  { section: "Language & region", title: "Date language", keywords: ["date", "calendar", "locale", "Device language", "English", "Amharic"] },

  { section: "Privacy & data", title: "Remember reading history", description: "Keep a list of the chapters you open on this device.", keywords: ["history", "privacy", "record"] },
  { section: "Privacy & data", title: "Clear recent reading", description: "Clears chapter visits while keeping your Bibles, notes and last reading position.", keywords: ["history", "Clear history", "privacy"], only: "host" },
  {
    section: "Privacy & data",
    title: "Study backup & restore",
    description: "Include notes, resources, plans, bookmarks, sermons, daily progress and workspaces. Downloaded Bible and media files stay on the device.",
    keywords: ["backup", "restore", "export", "import"],
  },
  { section: "Privacy & data", title: "Notes backup", keywords: ["backup", "restore", "notes"] },

  { section: "Advanced", title: "Startup screen", description: "Preview the launch artwork without restarting or changing your study session.", keywords: ["splash", "launch", "Preview startup screen"] },
  { section: "Advanced", title: "Restore last study workspace", description: "Return to the passages and panes you left open.", keywords: ["Split view", "resume", "workspace"] },
  { section: "Advanced", title: "Reset preferences", description: "Restore the default theme, reading layout, Home and playback settings. Your saved study stays intact.", keywords: ["Reset all", "defaults"] },

  { section: "Help & feedback", title: "App updates", description: "Installed version", keywords: ["update", "version", "download"], only: "host", offered: () => updateServiceOffered() },
  { section: "Help & feedback", title: "Check automatically", description: "Check for app updates daily while Eluvora is open.", keywords: ["updates"], only: "host", offered: () => updateServiceOffered() },
  { section: "Help & feedback", title: "Report a problem", description: "Open the public feedback page in your browser. A GitHub account is needed to submit a report.", keywords: ["feedback", "bug", "issue", "support"], offered: () => feedbackOffered() },
  { section: "Help & feedback", title: "Open-source licences", description: "The licences of the software and fonts Eluvora carries.", keywords: ["license", "licence", "open source", "fonts", "View licences"] },
  { section: "Help & feedback", title: "App version", keywords: ["version"], offered: (native) => !native || !updateServiceOffered() },

  ...keyboardShortcuts.map((shortcut): SettingRow => ({ section: "Keyboard shortcuts", title: shortcut.action, keywords: ["keyboard", "shortcut", "keys", shortcut.keys] })),
];


/** The rows this surface shows (inside the application or in a browser; "desktop" rows are left
 *  out of the phone build only). */
export function shownRows(native: boolean, phone = false): SettingRow[] {
  return settingRows.filter(
    (row) => (row.offered?.(native) ?? true) && (row.only === undefined || (row.only === "desktop" ? !phone : row.only === (native ? "host" : "browser"))),
  );
}

export function settingRow(title: string): SettingRow | undefined {
  return settingRows.find((row) => row.title === title);
}

/** Compatibility decomposition without combining marks, lower case, trimmed. */
export function normalizeSearchText(text: string): string {
  return text.normalize("NFKD").replace(/\p{M}/gu, "").toLowerCase().trim();
}

/** The rows matching every word of the query, those whose title starts with the whole query
 *  first, otherwise in index order. An empty query matches nothing. */
export function searchSettings(query: string, rows: readonly SettingRow[], t: (text: string) => string): SettingRow[] {
  const whole = normalizeSearchText(query);
  if (whole === "") return [];
  const words = whole.split(/\s+/u);
  const matches = rows.filter((row) => {
    const parts = [row.title, t(row.title), row.section, sectionLabel(row.section), t(sectionLabel(row.section))];
    if (row.description) parts.push(row.description, t(row.description));
    for (const keyword of row.keywords ?? []) parts.push(keyword, t(keyword));
    const haystack = normalizeSearchText(parts.join(" "));
    return words.every((word) => haystack.includes(word));
  });
  const leads = (row: SettingRow) => normalizeSearchText(row.title).startsWith(whole) || normalizeSearchText(t(row.title)).startsWith(whole);
  return [...matches.filter(leads), ...matches.filter((row) => !leads(row))];
}
