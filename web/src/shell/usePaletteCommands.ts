// The shell's commands in the command palette: its pages and settings, the theme, the sidebar, and
// the study search it runs from there.

import { useMemo, type Dispatch, type SetStateAction } from "react";
import type { ReadingPosition, Translation } from "../native/types";
import type { PaletteStudy } from "./CommandPalette";
import type { Page } from "../shared/pages";
import { StudySearch } from "../search/studySearch";
import type { ResourceHit } from "../search/studySearch";

export interface PaletteCommandSources {
  theme: string;
  setTheme: (theme: string) => void;
  navigate: (page: Page) => void;
  importBible: () => void;
  openSearch: () => void;
  openSettings: () => void;
  setSidebarCollapsed: Dispatch<SetStateAction<boolean>>;
  translations: readonly Translation[];
  readingTranslationId: number | null;
  openReader: (position: ReadingPosition) => void;
  openResourceHit: (hit: ResourceHit, query: string) => void;
  studySearch: StudySearch;
}

export function usePaletteCommands({ theme, setTheme, navigate, importBible, openSearch, openSettings, setSidebarCollapsed, translations, readingTranslationId, openReader, openResourceHit, studySearch }: PaletteCommandSources) {
  const targets = useMemo(
    () => ({
      theme,
      navigate,
      openSearch,
      importBible,
      openSettings: () => openSettings(),
      toggleSidebar: () => setSidebarCollapsed((value) => !value),
      setTheme,
    }),
    [theme, navigate, importBible, openSearch, openSettings, setTheme, setSidebarCollapsed],
  );
  const study = useMemo<PaletteStudy>(
    () => ({
      translations,
      readingTranslationId,
      onOpenVerse: (hit) => openReader({ translationId: hit.translationId, bookCode: hit.bookCode, chapter: hit.chapter, verse: hit.verse }),
      onOpenNote: () => navigate("Notes"),
      onOpenResource: openResourceHit,
      onKeepOpen: (query, filters) => {
        studySearch.setFilters(filters);
        studySearch.setQuery(query);
        openSearch();
      },
    }),
    [translations, readingTranslationId, openReader, navigate, openResourceHit, studySearch, openSearch],
  );
  return { targets, study };
}
