// Stands in for the command palette until it is first opened: Ctrl+K (⌘K) or the Commands
// button loads the palette's code and opens it; from then on the palette handles its shortcut
// itself. As the palette does, the shortcut (not the button) is ignored while the palette is
// disabled or another dialog is open.

import { useCallback, useEffect, useRef, useState, type ComponentType, type MutableRefObject } from "react";
import { useLatest } from "../shared/useLatest";
import type { CommandPaletteProps } from "./CommandPalette";
import type { PaletteRootProps } from "./PaletteRoot";

let loaded: ComponentType<PaletteRootProps> | null = null;
let loading: Promise<ComponentType<PaletteRootProps>> | null = null;

/** Loads the palette's code (the shell also calls it once the start is over). */
export function preloadPalette(): Promise<ComponentType<PaletteRootProps>> {
  return (loading ??= import("./PaletteRoot").then((module) => (loaded = module.PaletteRoot)).catch((error: unknown) => {
    // A failed load is tried again by the next opening.
    loading = null;
    throw error;
  }));
}

interface Props extends CommandPaletteProps {
  /** Set to the function that opens or closes the palette. */
  toggleRef: MutableRefObject<() => void>;
}

export function LazyPalette({ toggleRef, ...props }: Props) {
  const [Root, setRoot] = useState<ComponentType<PaletteRootProps> | null>(() => loaded);
  const [openOnMount, setOpenOnMount] = useState(false);
  const paletteToggle = useRef<(() => void) | null>(null);
  const disabled = useLatest(props.disabled);

  const open = useCallback(() => {
    if (paletteToggle.current) return paletteToggle.current();
    preloadPalette().then(
      (palette) => {
        setOpenOnMount(true);
        setRoot(() => palette);
      },
      () => {},
    );
  }, []);
  useEffect(() => {
    toggleRef.current = open;
  }, [toggleRef, open]);

  useEffect(() => {
    if (Root) return;
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== "k" || event.repeat) return;
      if (disabled.current || document.querySelector("[role=dialog],[role=alertdialog]")) return;
      event.preventDefault();
      open();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [Root, open, disabled]);

  if (!Root) return null;
  return <Root {...props} toggle={paletteToggle} openOnMount={openOnMount} />;
}
