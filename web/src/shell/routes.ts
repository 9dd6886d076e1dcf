// The route table: the screen of each page this build has. It is the one place that imports the
// screens; the page names and routes are in shared/pages.ts, below the screens. Home and the
// Bible, the pages a start opens on most, come with the main script; every other screen is loaded
// when its page is first shown, or by `preloadScreens` while the window has time to spare.

import type { ComponentProps, ComponentType } from "react";
import type { BuiltPage, Page } from "../shared/pages";
import { BibleScreen } from "../bible/BibleScreen";
import { HomeScreen } from "../personal/HomeScreen";
import { lazyDialog, lazyScreen, type LazyScreen } from "./lazyScreen";
import { preloadPalette } from "./LazyPalette";

const later: Partial<Record<BuiltPage, LazyScreen>> = {
  Audio: lazyScreen(() => import("../audio/AudioScreen").then((module) => module.AudioScreen)),
  Videos: lazyScreen(() => import("../videos/VideosScreen").then((module) => module.VideosScreen)),
  Catalog: lazyScreen(() => import("../catalog/CatalogScreen").then((module) => module.CatalogScreen)),
  Corvane: lazyScreen(() => import("../corvane/CorvaneRoute").then((module) => module.CorvaneRoute)),
  Notes: lazyScreen(() => import("../notes/NotesScreen").then((module) => module.NotesScreen)),
  Sermons: lazyScreen(() => import("../sermons/SermonsScreen").then((module) => module.SermonsScreen)),
  Plans: lazyScreen(() => import("../personal/PlansScreen").then((module) => module.PlansScreen)),
  Bookmarks: lazyScreen(() => import("../personal/BookmarksScreen").then((module) => module.BookmarksScreen)),
  History: lazyScreen(() => import("../saved/HistoryScreen").then((module) => module.HistoryScreen)),
  Highlights: lazyScreen(() => import("../saved/HighlightsScreen").then((module) => module.HighlightsScreen)),
  Daily: lazyScreen(() => import("../personal/daily/DailyScreen").then((module) => module.DailyScreen)),
  "Split view": lazyScreen(() => import("../workspaces/SplitViewScreen").then((module) => module.SplitViewScreen)),
};

const screenTable: Record<BuiltPage, ComponentType<{ active: boolean }>> = {
  Bible: BibleScreen,
  Home: HomeScreen,
  ...(Object.fromEntries(Object.entries(later).map(([page, screen]) => [page, screen.Screen])) as Record<Exclude<BuiltPage, "Bible" | "Home">, ComponentType<{ active: boolean }>>),
};

/** Screens by page; the rest show the empty page. A screen stays mounted once shown; `active`
 * tells whether it is current. */
export const screens: Partial<Record<Page, ComponentType<{ active: boolean }>>> = screenTable;

// The dialogs no first screen shows: their code comes the first time one opens, or while the
// window has time to spare after the start (`preloadScreens`).
const settingsDialog = lazyDialog<ComponentProps<typeof import("../settings/SettingsDialog").SettingsDialog>>(
  () => import("../settings/SettingsDialog").then((module) => module.SettingsDialog),
  (props) => props.section !== null,
);
const storageDrawer = lazyDialog<ComponentProps<typeof import("../backup/StorageDrawer").StorageDrawer>>(
  () => import("../backup/StorageDrawer").then((module) => module.StorageDrawer),
  (props) => props.open,
);
const resourcesDialog = lazyDialog<ComponentProps<typeof import("../documents/StudyResourcesDialog").StudyResourcesDialog>>(
  () => import("../documents/StudyResourcesDialog").then((module) => module.StudyResourcesDialog),
  (props) => props.open,
);
// Parts of the shell that no first screen shows either: the media player until something plays,
// the study search pane until it is opened, and the study backup controls of the pages that
// carry them.
const mediaPlayer = lazyDialog<ComponentProps<typeof import("../audio/MediaPlayer").MediaPlayer> & { used: boolean }>(
  () => import("../audio/MediaPlayer").then((module) => module.MediaPlayer),
  (props) => props.used,
);
const studySearchPane = lazyDialog<ComponentProps<typeof import("./StudySearchPane").StudySearchPane>>(
  () => import("./StudySearchPane").then((module) => module.StudySearchPane),
  () => true,
);
const studyBackupControls = lazyDialog<NonNullable<ComponentProps<typeof import("../backup/StudyBackupControls").StudyBackupControls>>>(
  () => import("../backup/StudyBackupControls").then((module) => module.StudyBackupControls),
  () => true,
);
export const SettingsDialog = settingsDialog.Dialog;
/** The media player, loaded the first time `used` is true (something plays, opens or failed). */
export const MediaPlayer = mediaPlayer.Dialog;
export const StudySearchPane = studySearchPane.Dialog;
export const StudyBackupControls = studyBackupControls.Dialog;
export const StorageDrawer = storageDrawer.Dialog;
export const StudyResourcesDialog = resourcesDialog.Dialog;

/** Loads the code of every screen and dialog not in the main script, the command palette's too. */
export function preloadScreens(): Promise<unknown> {
  return Promise.all([preloadPalette(), ...[...Object.values(later), settingsDialog, storageDrawer, resourcesDialog, mediaPlayer, studySearchPane, studyBackupControls].map((part) => part.preload())]);
}
