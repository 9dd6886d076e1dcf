// What the sidebar, the bottom bar and the "More" drawer list, with their icons.

import type { LucideIcon } from "lucide-react";
import Bookmark from "lucide-react/icons/bookmark";
import BookOpen from "lucide-react/icons/book-open";
import CalendarCheck from "lucide-react/icons/calendar-check";
import Clapperboard from "lucide-react/icons/clapperboard";
import Columns2 from "lucide-react/icons/columns-2";
import Headphones from "lucide-react/icons/headphones";
import Highlighter from "lucide-react/icons/highlighter";
import History from "lucide-react/icons/rotate-ccw-clock";
import House from "lucide-react/icons/house";
import Library from "lucide-react/icons/library";
import Newspaper from "lucide-react/icons/newspaper";
import NotebookPen from "lucide-react/icons/notebook-pen";
import type { Page } from "../shared/pages";

export const pageIcons: Record<Page, LucideIcon> = {
  Home: House,
  Bible: BookOpen,
  Catalog: Library,
  Corvane: Newspaper,
  Audio: Headphones,
  Videos: Clapperboard,
  Plans: CalendarCheck,
  Notes: NotebookPen,
  Sermons: NotebookPen,
  History: History,
  Bookmarks: Bookmark,
  Highlights: Highlighter,
  Daily: House,
  "Split view": Columns2,
};

/** The sidebar's main group: the workspace item follows Bible. */
export const mainGroup: Page[] = ["Home", "Bible", "Split view", "Catalog", "Corvane", "Audio", "Plans", "Videos"];
export const documentsGroup: Page[] = ["History", "Bookmarks", "Notes", "Highlights"];
export const moreTiles: Page[] = ["Home", "Catalog", "Corvane", "Bookmarks", "Highlights", "History", "Plans", "Audio", "Videos"];

/** Home is also active on Daily; Notes also on Sermons. */
export function isActiveItem(item: Page, current: Page | null): boolean {
  if (item === current) return true;
  return (item === "Home" && current === "Daily") || (item === "Notes" && current === "Sermons");
}

/** The shortcut text of the command palette: "⌘K" on Apple platforms, "Ctrl K" elsewhere. */
export function paletteShortcut(platform: string = typeof navigator === "undefined" ? "" : navigator.platform): string {
  return /Mac|iPhone|iPad/.test(platform) ? "⌘K" : "Ctrl K";
}
