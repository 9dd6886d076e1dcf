// What opened a dialog, so that the focus can go back to it when the dialog closes. A press on a
// button does not focus it in every web view (WebKit leaves the focus where it was), so the control
// last pressed stands in when nothing has the focus.

import { useRef } from "react";

const controls = "button, a[href], input, select, textarea, [role=button], [role=menuitem], [role=tab], [tabindex]";
let lastPressed: HTMLElement | null = null;
if (typeof document !== "undefined") {
  document.addEventListener(
    "pointerdown",
    (event) => {
      const target = event.target instanceof Element ? event.target.closest(controls) : null;
      lastPressed = target instanceof HTMLElement ? target : null;
    },
    true,
  );
}

/** The element that has the focus, else the control last pressed while it is still shown. */
export function openerNow(): HTMLElement | null {
  const active = document.activeElement;
  if (active instanceof HTMLElement && active !== document.body) return active;
  return lastPressed?.isConnected ? lastPressed : null;
}

// The nearest region around an element that takes the focus: an ancestor with a tab index, or a
// script-focusable box (tabindex -1, as the chapter's scroller) directly inside one.
function regionOf(element: HTMLElement | null): HTMLElement | null {
  for (let at = element?.parentElement ?? null; at; at = at.parentElement) {
    if (at.matches("[tabindex]")) return at;
    const inner = at.querySelector<HTMLElement>(":scope > [tabindex='-1']");
    if (inner) return inner;
  }
  return null;
}

/** The element a dialog's focus goes back to, taken as the dialog opens. The answer is the dialog
 * library's `finalFocus`: that element while it is still in the page; else, when it went with
 * the dialog's opening (a selection's bar), the focusable region that held it (the chapter); else
 * the library's own choice. */
export function useOpenerFocus(open: boolean): () => HTMLElement | true {
  const opener = useRef<HTMLElement | null>(null);
  const region = useRef<HTMLElement | null>(null);
  const wasOpen = useRef(false);
  if (open && !wasOpen.current) {
    opener.current = openerNow();
    region.current = regionOf(opener.current);
  }
  wasOpen.current = open;
  return () => (opener.current?.isConnected ? opener.current : region.current?.isConnected ? region.current : true);
}
