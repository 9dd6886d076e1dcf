// The command palette with the palette library's provider around it: loaded the first time the
// palette opens (see LazyPalette), so the library and the study search it runs are not part of
// the first screen's script.

import { useEffect, useRef, type MutableRefObject } from "react";
import { KBarProvider, useKBar } from "kbar";
import { CommandPalette, type CommandPaletteProps } from "./CommandPalette";

// The palette is drawn whole in its first frame: no fade or scale in and out, which left it nearly
// transparent for its first 200 ms, and kept the window repainting every frame meanwhile.
const paletteOptions = { disableScrollbarManagement: true, animations: { enterMs: 0, exitMs: 0 } };

export interface PaletteRootProps extends CommandPaletteProps {
  /** Set to the palette's own toggle while it is mounted. */
  toggle: MutableRefObject<(() => void) | null>;
  /** Opens the palette once mounted: the press that loaded it asked for it. */
  openOnMount: boolean;
}

function Opener({ toggle, openOnMount }: Pick<PaletteRootProps, "toggle" | "openOnMount">) {
  const { query } = useKBar();
  const opened = useRef(false);
  useEffect(() => {
    toggle.current = () => query.toggle();
    if (openOnMount && !opened.current) {
      opened.current = true;
      query.toggle();
    }
    return () => {
      toggle.current = null;
    };
  }, [query, toggle, openOnMount]);
  return null;
}

export function PaletteRoot({ toggle, openOnMount, ...props }: PaletteRootProps) {
  return (
    <KBarProvider options={paletteOptions}>
      <Opener toggle={toggle} openOnMount={openOnMount} />
      <CommandPalette {...props} />
    </KBarProvider>
  );
}
