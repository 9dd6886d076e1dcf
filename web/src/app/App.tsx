// The page of the main window and of every note window: the providers, outermost first, then the
// router (main window) or the standalone note page (note window).

import { createContext, lazy, StrictMode, Suspense, useContext, useEffect, useState, type ReactNode } from "react";
import { createHashRouter, RouterProvider } from "react-router";
import { Tooltip } from "@base-ui/react/tooltip";
import { isAndroid } from "../native/bridge";
import { AppPreferencesProvider, useAppPreferences } from "../preferences/AppPreferencesProvider";
import { ReadingPreferencesProvider } from "../preferences/ReadingPreferencesProvider";
import { ThemeProvider } from "../preferences/ThemeProvider";
import { openFirstPage, Shell } from "../shell/Shell";
import { pages, routeOf } from "../shared/pages";
import { useMobileLayout } from "../shared/useMobileLayout";
import type { WindowRole } from "./windowRole";

export type LayoutAppearance = "mac" | "default";
const LayoutAppearanceContext = createContext<LayoutAppearance>("mac");
export const useLayoutAppearance = () => useContext(LayoutAppearanceContext);

function LayoutAppearanceProvider({ children }: { children: ReactNode }) {
  const mobile = useMobileLayout();
  const appearance: LayoutAppearance = isAndroid() || !mobile ? "mac" : "default";
  useEffect(() => {
    document.documentElement.toggleAttribute("data-mobile-layout", mobile);
  }, [mobile]);
  return <LayoutAppearanceContext.Provider value={appearance}>{children}</LayoutAppearanceContext.Provider>;
}

/** One root "/" rendering the shell, with an index child, one child per page and a catch-all. */
export function createRoutes() {
  const empty = () => null;
  return [
    {
      path: "/",
      Component: Shell,
      children: [
        { index: true, Component: empty },
        ...pages.map((page) => ({ path: routeOf[page].slice(1), Component: empty })),
        { path: "*", Component: empty },
      ],
    },
  ];
}

const NoteWindowPage = lazy(() => import("../notes/NoteWindowPage").then((module) => ({ default: module.NoteWindowPage })));

function MainWindow() {
  const preferences = useAppPreferences();
  const [router] = useState(() => {
    openFirstPage(preferences);
    return createHashRouter(createRoutes());
  });
  // A route change renders at once, not as a transition: a transition renders the new page in
  // slices between frames, and any other update meanwhile starts it again, so that a first visit
  // waited many frames for its page.
  return <RouterProvider router={router} useTransitions={false} />;
}

export function App({ role }: { role: WindowRole }) {
  return (
    <StrictMode>
      <ThemeProvider>
        <AppPreferencesProvider>
          <ReadingPreferencesProvider>
            <LayoutAppearanceProvider>
              <Tooltip.Provider delay={350}>
                {role.kind === "note" ? <Suspense fallback={null}><NoteWindowPage noteId={role.noteId} /></Suspense> : <MainWindow />}
              </Tooltip.Provider>
            </LayoutAppearanceProvider>
          </ReadingPreferencesProvider>
        </AppPreferencesProvider>
      </ThemeProvider>
    </StrictMode>
  );
}
