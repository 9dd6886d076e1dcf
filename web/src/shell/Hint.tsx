// A control's hint drawn by the interface instead of the title attribute. The web view shows a
// title as a window-system tooltip and shows it again, at once, when the title under a resting
// pointer changes; a toggle whose title names the next state (the study-mode button) therefore
// kept a tooltip on screen after every press. This hint closes when its control is pressed and
// opens again only after the pointer has left and come back.

import type { ReactElement } from "react";
import { Tooltip } from "@base-ui/react/tooltip";

export function Hint({ text, children }: { text: string; children: ReactElement }) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger render={children} />
      <Tooltip.Portal>
        <Tooltip.Positioner sideOffset={6} className="z-50">
          <Tooltip.Popup className="rounded-md bg-foreground px-2 py-1 text-xs text-background shadow" data-hint="">
            {text}
          </Tooltip.Popup>
        </Tooltip.Positioner>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}
