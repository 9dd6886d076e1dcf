// A control's hint drawn by the interface instead of the title attribute. The web view shows a
// title as a window-system tooltip and shows it again, at once, when the title under a resting
// pointer changes; a toggle whose title names the next state (the study-mode button) therefore
// kept a tooltip on screen after every press. This hint closes when its control is pressed and
// opens again only after the pointer has left and come back.

import { useRef, useState, type KeyboardEvent, type ReactElement, type ReactNode } from "react";
import { Tooltip } from "@base-ui/react/tooltip";

/** `text` is a short hint, or a preview (footnote text, notes) whose popup can be hovered. */
export function Hint({ text, children, preview = false }: { text: ReactNode; children: ReactElement; preview?: boolean }) {
  if (preview) return <PreviewHint text={text}>{children}</PreviewHint>;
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

const focusable = "button:not(:disabled), a[href]";

/**
 * A preview that the keyboard can enter as the pointer can: ArrowDown on the control opens it on
 * its first button, the arrow keys, Home and End move between its buttons, and Escape or Tab
 * closes it with the focus back on the control.
 */
function PreviewHint({ text, children }: { text: ReactNode; children: ReactElement }) {
  const [open, setOpen] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const popup = useRef<HTMLDivElement | null>(null);
  // Set when the keyboard asked for the preview: its first button takes the focus once drawn.
  const entering = useRef(false);
  const buttons = () => [...(popup.current?.querySelectorAll<HTMLElement>(focusable) ?? [])];
  // Set while the focus goes back to the control, so that its focus does not open the preview again.
  const returning = useRef(false);
  const leave = () => {
    setOpen(false);
    returning.current = true;
    trigger.current?.focus();
  };
  const onTriggerKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== "ArrowDown" || event.altKey || event.ctrlKey || event.metaKey) return;
    if (open && buttons().length > 0) {
      event.preventDefault();
      buttons()[0].focus();
    } else if (!open) {
      event.preventDefault();
      entering.current = true;
      setOpen(true);
    }
  };
  const onPopupKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape" || event.key === "Tab") {
      event.preventDefault();
      event.stopPropagation();
      leave();
      return;
    }
    const all = buttons();
    const at = all.indexOf(document.activeElement as HTMLElement);
    const next = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: all.length - 1 }[event.key];
    if (next === undefined || at < 0) return;
    event.preventDefault();
    all[Math.min(all.length - 1, Math.max(0, next))].focus();
  };
  const attach = (element: HTMLDivElement | null) => {
    popup.current = element;
    if (!element || !entering.current) return;
    entering.current = false;
    const first = element.querySelector<HTMLElement>(focusable);
    // A preview without buttons (a footnote's text) is only shown; the focus stays.
    first?.focus();
  };
  return (
    <Tooltip.Root
      open={open}
      onOpenChange={(next, details) => {
        // Escape while a button of the preview has the focus brings the focus back first.
        if (!next && details.reason === "escape-key" && popup.current?.contains(document.activeElement)) {
          leave();
          return;
        }
        if (next && returning.current && details.reason === "trigger-focus") {
          returning.current = false;
          return;
        }
        setOpen(next);
      }}
    >
      <Tooltip.Trigger ref={trigger} render={children} onKeyDown={onTriggerKey} onBlur={() => (returning.current = false)} />
      <Tooltip.Portal>
        <Tooltip.Positioner sideOffset={6} className="z-50">
          <Tooltip.Popup ref={attach} className="w-72 rounded-xl border border-border bg-popover p-3 text-sm text-popover-foreground shadow-xl" data-hint="preview" onKeyDown={onPopupKey}>
            {text}
          </Tooltip.Popup>
        </Tooltip.Positioner>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}
