// A control's hint drawn by the interface instead of the title attribute. The web view shows a
// title as a window-system tooltip and shows it again, at once, when the title under a resting
// pointer changes; a toggle whose title names the next state (the study-mode button) therefore
// kept a tooltip on screen after every press. This hint closes when its control is pressed and
// opens again only after the pointer has left and come back.

import type { ReactElement, ReactNode } from "react";
import { Tooltip } from "@base-ui/react/tooltip";

/** `text` is a short hint, or a preview (footnote text, notes) whose popup can be hovered. */
export function Hint({ text, children, preview = false }: { text: ReactNode; children: ReactElement; preview?: boolean }) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger render={children} />
      <Tooltip.Portal>
        <Tooltip.Positioner sideOffset={6} className="z-50">
          <Tooltip.Popup
            className={preview ? "w-72 rounded-xl border border-border bg-popover p-3 text-sm text-popover-foreground shadow-xl" : "rounded-md bg-foreground px-2 py-1 text-xs text-background shadow"}
            data-hint={preview ? "preview" : ""}
          >
            {text}
          </Tooltip.Popup>
        </Tooltip.Positioner>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}
