// Each Settings section's view, by its name in the section table: a section listed there without a
// view here fails the type check.

import type { ReactNode } from "react";
import type { Page } from "../../shared/pages";
import type { UpdateController } from "../../updates/updateController";
import type { SettingsSection } from "../settingsSections";
import { AdvancedSection } from "./AdvancedSection";
import { AppearanceSection } from "./AppearanceSection";
import { AudioSection } from "./AudioSection";
import { BibleVersionsSection } from "./BibleVersionsSection";
import { HelpSection } from "./HelpSection";
import { HomeScreenSection } from "./HomeScreenSection";
import { LanguageSection } from "./LanguageSection";
import { PrivacySection } from "./PrivacySection";
import { ProgressSection } from "./ProgressSection";
import { ReadingSection } from "./ReadingSection";
import { RemindersSection } from "./RemindersSection";
import { ShortcutsSection } from "./ShortcutsSection";
import { StudyToolsSection } from "./StudyToolsSection";

/** What rows do beyond changing a preference; each closes the dialog first. */
export interface SettingsActions {
  go: (page: Page) => void;
  importBible: () => void;
  clearHistory: () => void;
}

export interface SectionContext {
  actions: SettingsActions;
  updates?: UpdateController;
}

export const sectionViews: Record<SettingsSection, (context: SectionContext) => ReactNode> = {
  Appearance: () => <AppearanceSection />,
  Reading: () => <ReadingSection />,
  "Study tools": ({ actions }) => <StudyToolsSection go={actions.go} />,
  "Bible versions": ({ actions }) => <BibleVersionsSection go={actions.go} importBible={actions.importBible} />,
  "Audio & video": ({ actions }) => <AudioSection go={actions.go} />,
  "Home screen": () => <HomeScreenSection />,
  Notifications: () => <RemindersSection />,
  "Reading progress": ({ actions }) => <ProgressSection go={actions.go} />,
  "Language & region": () => <LanguageSection />,
  "Privacy & data": ({ actions }) => <PrivacySection clearHistory={actions.clearHistory} />,
  Advanced: () => <AdvancedSection />,
  "Help & feedback": ({ updates }) => <HelpSection updates={updates} />,
  "Keyboard shortcuts": () => <ShortcutsSection />,
};
