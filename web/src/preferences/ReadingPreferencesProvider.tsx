// Reading typography of the window, stored under "eluvora-reading-preferences" and applied as
// document variables on start and after every change.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  applyReadingPreferences,
  defaultReadingPreferences,
  normalizeReadingPreferences,
  type ReadingPreferences,
} from "./readingPreferences";
import { readStoredJson, storageKeys, writeStorage } from "./storage";

export interface ReadingPreferencesState extends ReadingPreferences {
  update: (partial: Partial<ReadingPreferences>) => void;
  setFontSize: (size: number) => void;
  reset: () => void;
  storageError: boolean;
}

const ReadingPreferencesContext = createContext<ReadingPreferencesState | null>(null);

export function ReadingPreferencesProvider({ children }: { children: ReactNode }) {
  const [preferences, setPreferences] = useState(() => normalizeReadingPreferences(readStoredJson(storageKeys.readingPreferences)));
  const [storageError, setStorageError] = useState(false);
  const loaded = useRef(true);

  useEffect(() => {
    applyReadingPreferences(preferences);
    if (loaded.current) {
      loaded.current = false;
      return;
    }
    setStorageError(!writeStorage(storageKeys.readingPreferences, JSON.stringify(preferences)));
  }, [preferences]);

  const update = useCallback((partial: Partial<ReadingPreferences>) => {
    setPreferences((current) => normalizeReadingPreferences({ ...current, ...partial }));
  }, []);
  const setFontSize = useCallback((fontSize: number) => update({ fontSize }), [update]);
  const reset = useCallback(() => setPreferences({ ...defaultReadingPreferences }), []);

  const state = useMemo(
    () => ({ ...preferences, update, setFontSize, reset, storageError }),
    [preferences, update, setFontSize, reset, storageError],
  );
  return <ReadingPreferencesContext.Provider value={state}>{children}</ReadingPreferencesContext.Provider>;
}

export function useReadingPreferences(): ReadingPreferencesState {
  const state = useContext(ReadingPreferencesContext);
  if (!state) throw new Error("useReadingPreferences must be used within a ReadingPreferencesProvider");
  return state;
}
