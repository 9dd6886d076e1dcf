// What the shell offers the screens besides the stores: the current page and navigation, the
// passage another screen asked the reader to open, focus reading, the shell message and today.

import { createContext, useContext } from "react";
import type { ReadingPosition } from "../native/types";
import type { Page } from "./pages";

export interface ShellContextValue {
  /** Today's local date, YYYY-MM-DD. */
  today: string;
  page: Page | null;
  navigate: (page: Page) => void;
  /** A passage to open in the reader; each new object is opened once. */
  requestedPassage: ReadingPosition | null;
  /** Opens a passage in the reader on the Bible page (at its verse when given). */
  openPassage: (position: ReadingPosition) => void;
  focusReading: boolean;
  setFocusReading: (on: boolean) => void;
  /** Shows one line as an error notification. */
  showMessage: (text: string) => void;
  openSettings: (section?: string) => void;
  /** The Bible page with the import dialog over it. */
  importBible: () => void;
  /** Opens a study resource at its first section in the study resources panel. */
  openResource?: (id: number) => void;
  /** The page header's place for the reader's passage selectors (null while the header is hidden). */
  readerHeader: HTMLElement | null;
  /** The page header's place for a page's own actions (null while the header is hidden). */
  pageActions?: HTMLElement | null;
  /** Removes a Bible with the shell's steps around the command (refusal, flush, reloads). */
  removeBible: (translationId: number) => Promise<void>;
}

export const ShellContext = createContext<ShellContextValue | null>(null);

export function useShell(): ShellContextValue {
  const value = useContext(ShellContext);
  if (!value) throw new Error("useShell must be used within the shell");
  return value;
}
