// The pages of the main window and their hash routes. The route table is the one place that maps
// a page to its route and its screen; a page whose screen is not built yet shows the empty page.

import type { ComponentType } from "react";
import type { StartPage } from "../preferences/appPreferences";
import { BibleScreen } from "../reader/BibleScreen";
import { CatalogScreen } from "../catalog/CatalogScreen";
import { CorvaneRoute } from "../corvane/CorvaneRoute";
import { NotesScreen } from "../notes/NotesScreen";
import { BookmarksScreen } from "../personal/BookmarksScreen";
import { HomeScreen } from "../personal/HomeScreen";
import { PlansScreen } from "../personal/PlansScreen";
import { HighlightsScreen } from "../saved/HighlightsScreen";
import { HistoryScreen } from "../saved/HistoryScreen";
import { SermonsScreen } from "../sermons/SermonsScreen";
import { SplitViewScreen } from "../workspaces/SplitViewScreen";

export const pages = [
  "Home",
  "Bible",
  "Catalog",
  "Corvane",
  "Audio",
  "Videos",
  "Plans",
  "Notes",
  "Sermons",
  "History",
  "Bookmarks",
  "Highlights",
  "Daily",
  "Split view",
] as const;

export type Page = (typeof pages)[number];

export const routeOf: Readonly<Record<Page, string>> = {
  Home: "/home",
  Bible: "/bible",
  Catalog: "/catalog",
  Corvane: "/corvane",
  Audio: "/audio",
  Videos: "/videos",
  Plans: "/plans",
  Notes: "/notes",
  Sermons: "/notes/sermons",
  History: "/history",
  Bookmarks: "/bookmarks",
  Highlights: "/highlights",
  Daily: "/home/daily",
  "Split view": "/bible/split",
};

/** The page whose route equals the path without trailing slashes, or null. */
export function pageForPath(path: string): Page | null {
  const trimmed = path.replace(/\/+$/, "") || "/";
  return pages.find((page) => routeOf[page] === trimmed) ?? null;
}

/** "Split view" when the remembered workspace was open and resuming is on, else the start page. */
export function initialPage(preferences: { resumeWorkspace: boolean; startPage: StartPage }, workspaceWasOpen: boolean): Page {
  return preferences.resumeWorkspace && workspaceWasOpen ? "Split view" : preferences.startPage;
}

/** The title shown in the page header (Sermons belongs to Notes). */
export function pageTitle(page: Page): string {
  return page === "Sermons" ? "Notes" : page;
}

/** Screens that exist so far, by page; the rest show the empty page. Feature folders register
 * their screen here. A screen stays mounted once shown; `active` tells whether it is current. */
export const screens: Partial<Record<Page, ComponentType<{ active: boolean }>>> = {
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
  "Split view": SplitViewScreen,
};

/** Whether this build has a screen for the page. Navigation lists only such pages, so no link
 * leads to a page that cannot do anything yet. */
export function isBuilt(page: Page): boolean {
  return screens[page] !== undefined;
}

/** The pages of a navigation list that this build has screens for, in their order. */
export function builtPages(list: readonly Page[]): Page[] {
  return list.filter(isBuilt);
}
