// The modal dialog every screen's own dialogs are drawn in: it takes the keyboard focus when it
// opens (its first field or button, or the element given), keeps Tab inside, closes with Escape
// (unless it is locked, as while it saves) and gives the focus back to what was focused before.
// A menu or popover opened inside it takes Escape first: only that one closes.

import type { ReactNode, RefObject } from "react";
import { Dialog } from "@base-ui/react/dialog";
import { useOpenerFocus } from "./openerFocus";

export function ModalDialog({
  open = true,
  onClose,
  locked = false,
  outsidePress = true,
  label,
  labelledBy,
  className,
  backdropClassName = "fixed inset-0 z-50 bg-black/30",
  initialFocus,
  render,
  children,
}: {
  open?: boolean;
  onClose: () => void;
  /** While true, Escape and a press outside leave the dialog open. */
  locked?: boolean;
  /** Whether a press outside closes it (Escape always does, unless locked). */
  outsidePress?: boolean;
  label?: string;
  labelledBy?: string;
  className: string;
  backdropClassName?: string;
  initialFocus?: RefObject<HTMLElement | null>;
  /** The element the dialog is (a form, for one that submits). */
  render?: React.ComponentProps<typeof Dialog.Popup>["render"];
  children: ReactNode;
}) {
  const finalFocus = useOpenerFocus(open);
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && !locked && onClose()} disablePointerDismissal={locked || !outsidePress}>
      <Dialog.Portal>
        <Dialog.Backdrop className={backdropClassName} />
        <Dialog.Popup aria-label={label} aria-labelledby={labelledBy} className={className} initialFocus={initialFocus ?? true} finalFocus={finalFocus} render={render}>
          {children}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
