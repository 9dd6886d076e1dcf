// The route table: the screen of each page this build has. It is the one place that imports the
// screens; the page names and routes are in shared/pages.ts, below the screens.

import type { ComponentType } from "react";
import type { BuiltPage, Page } from "../shared/pages";
import { AudioScreen } from "../audio/AudioScreen";
import { BibleScreen } from "../bible/BibleScreen";
import { CatalogScreen } from "../catalog/CatalogScreen";
import { CorvaneRoute } from "../corvane/CorvaneRoute";
import { NotesScreen } from "../notes/NotesScreen";
import { BookmarksScreen } from "../personal/BookmarksScreen";
import { DailyScreen } from "../personal/daily/DailyScreen";
import { HomeScreen } from "../personal/HomeScreen";
import { PlansScreen } from "../personal/PlansScreen";
import { HighlightsScreen } from "../saved/HighlightsScreen";
import { HistoryScreen } from "../saved/HistoryScreen";
import { SermonsScreen } from "../sermons/SermonsScreen";
import { VideosScreen } from "../videos/VideosScreen";
import { SplitViewScreen } from "../workspaces/SplitViewScreen";

const screenTable: Record<BuiltPage, ComponentType<{ active: boolean }>> = {
  Audio: AudioScreen,
  Videos: VideosScreen,
  Bible: BibleScreen,
  Catalog: CatalogScreen,
  Corvane: CorvaneRoute,
  Notes: NotesScreen,
  Sermons: SermonsScreen,
  Home: HomeScreen,
  Plans: PlansScreen,
  Bookmarks: BookmarksScreen,
  History: HistoryScreen,
  Highlights: HighlightsScreen,
  Daily: DailyScreen,
  "Split view": SplitViewScreen,
};

/** Screens by page; the rest show the empty page. A screen stays mounted once shown; `active`
 * tells whether it is current. */
export const screens: Partial<Record<Page, ComponentType<{ active: boolean }>>> = screenTable;
