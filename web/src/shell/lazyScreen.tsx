// A page's screen whose code is loaded when the page is first shown, or earlier by `preload` (the
// shell preloads every such screen once the start is over and the window has time to spare), so
// that the first screen's script is all the start parses.

import { lazy, Suspense, useState, type ComponentType } from "react";
import { useTranslation } from "../preferences/i18n";

type Screen = ComponentType<{ active: boolean }>;

export interface LazyScreen {
  Screen: Screen;
  preload: () => Promise<unknown>;
}

function Opening() {
  const { t } = useTranslation();
  return <p className="px-6 py-6 text-sm text-muted-foreground" role="status">{t("Loading…")}</p>;
}

export function lazyScreen(load: () => Promise<Screen>): LazyScreen {
  let loaded: Screen | null = null;
  let loading: Promise<Screen> | null = null;
  const preload = () => (loading ??= load().then((screen) => (loaded = screen)).catch((error: unknown) => {
    // A failed load is tried again by the next showing of the page.
    loading = null;
    throw error;
  }));
  const Pending = lazy(() => preload().then((screen) => ({ default: screen })));
  function Screen(props: { active: boolean }) {
    // Decided once for this mount: a screen shown before its code was in keeps its lazy wrapper,
    // since changing the element type would mount it afresh and lose its state.
    const [Ready] = useState(() => loaded);
    if (Ready) return <Ready {...props} />;
    return (
      <Suspense fallback={<Opening />}>
        <Pending {...props} />
      </Suspense>
    );
  }
  return { Screen, preload };
}

/** A dialog of the shell whose code is loaded the first time it opens (or by `preload`). Until
 * then it renders nothing, as a closed dialog does. */
export function lazyDialog<P extends object>(load: () => Promise<ComponentType<P>>, opened: (props: P) => boolean): { Dialog: ComponentType<P>; preload: () => Promise<unknown> } {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const preload = () => (loading ??= load().then((dialog) => (loaded = dialog)).catch((error: unknown) => {
    loading = null;
    throw error;
  }));
  const Pending = lazy(() => preload().then((dialog) => ({ default: dialog })));
  function Dialog(props: P) {
    const [Ready] = useState(() => loaded);
    const [wanted, setWanted] = useState(false);
    if (!wanted && opened(props)) setWanted(true);
    if (Ready) return <Ready {...props} />;
    if (!wanted && !opened(props)) return null;
    return (
      <Suspense fallback={null}>
        <Pending {...props} />
      </Suspense>
    );
  }
  return { Dialog, preload };
}
