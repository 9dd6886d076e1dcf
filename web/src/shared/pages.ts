// The pages of the main window, their hash routes and which of them this build has a screen for.
// Screens ask for a page by name; the shell's route table (shell/routes.ts) maps each built page to
// its screen, and a page whose screen is not built yet shows the empty page.

import { isPlaceholderUrl } from "../native/placeholder";
import type { StartPage } from "../preferences/appPreferences";

declare const __ELUVORA_CORVANE_API_URL__: string;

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
  return page === "Sermons" ? "Notes" : page === "Daily" ? "Daily reading" : page;
}

/** The pages this build has a screen for, in the order of `pages`: every page, now that the daily
 * reading has its screen. The shell's route table has exactly these keys, so the compiler keeps
 * the two in step; a page added without a screen goes into `pages` only, and this list names the
 * ones that have one. */
export const builtPageNames = pages;

export type BuiltPage = (typeof builtPageNames)[number];

/** Pages whose whole content comes from an outside host, a setting of the build: the article
 * library reads everything from its API. */
export const outsideHostOf: Readonly<Partial<Record<Page, string>>> = {
  Corvane: typeof __ELUVORA_CORVANE_API_URL__ === "string" ? __ELUVORA_CORVANE_API_URL__ : "",
};

/** Whether this build has a screen for the page, and, for a page served by an outside host, a
 * real host for it (not a placeholder). Navigation lists only such pages, so no link leads to a
 * page that cannot do anything. */
export function isBuilt(page: Page, hosts: Readonly<Partial<Record<Page, string>>> = outsideHostOf): boolean {
  if (!(builtPageNames as readonly Page[]).includes(page)) return false;
  const host = hosts[page];
  return host === undefined || !isPlaceholderUrl(host);
}

/** The pages of a navigation list that this build has screens for, in their order. */
export function builtPages(list: readonly Page[]): Page[] {
  return list.filter((page) => isBuilt(page));
}
