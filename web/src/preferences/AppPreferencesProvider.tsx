// The app preferences of the window, with update (merge and re-validate), reset and the flag
// that tells the settings screen the last write failed.

import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import {
  applyAppPreferences,
  defaultAppPreferences,
  loadAppPreferences,
  saveAppPreferences,
  validateAppPreferences,
  type AppPreferences,
} from "./appPreferences";

export interface AppPreferencesState extends AppPreferences {
  update: (partial: Partial<AppPreferences>) => void;
  reset: () => void;
  storageError: boolean;
}

const AppPreferencesContext = createContext<AppPreferencesState | null>(null);

export function AppPreferencesProvider({ children, initial }: { children: ReactNode; initial?: AppPreferences }) {
  const [preferences, setPreferences] = useState<AppPreferences>(() => initial ?? loadAppPreferences());
  const [storageError, setStorageError] = useState(false);
  const [changed, setChanged] = useState(false);

  useEffect(() => {
    applyAppPreferences(preferences);
    // The stored record is written only when it changes, never on load.
    if (changed) setStorageError(!saveAppPreferences(preferences));
  }, [preferences, changed]);

  const update = useCallback((partial: Partial<AppPreferences>) => {
    setPreferences((current) => validateAppPreferences({ ...current, ...partial }));
    setChanged(true);
  }, []);
  const reset = useCallback(() => {
    setPreferences({ ...defaultAppPreferences, commentaryByBible: {} });
    setChanged(true);
  }, []);

  const state = useMemo(() => ({ ...preferences, update, reset, storageError }), [preferences, update, reset, storageError]);
  return <AppPreferencesContext.Provider value={state}>{children}</AppPreferencesContext.Provider>;
}

export function useAppPreferences(): AppPreferencesState {
  const state = useContext(AppPreferencesContext);
  if (!state) throw new Error("useAppPreferences requires AppPreferencesProvider");
  return state;
}
