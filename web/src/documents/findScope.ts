// Which Ctrl+F (⌘F) belongs to a viewer's find: only one pressed with the focus inside the area
// the viewer fills (its resources panel, or the viewer alone), or on an element around that area
// such as the dialog holding it. Focus on the page body, in another pane or in another dialog
// leaves the key to whoever owns it there.

export function isFindKey(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "f";
}

export function keyInFindArea(area: Element | null, target: EventTarget | null): boolean {
  if (!area || !(target instanceof Node)) return false;
  const page = area.ownerDocument;
  if (target === page.body || target === page.documentElement || target === page) return false;
  return area.contains(target) || target.contains(area);
}

/** The area a viewer's find answers for: the nearest marked area around it, else the viewer. */
export function findAreaOf(viewer: Element | null): Element | null {
  return viewer?.closest("[data-find-area]") ?? viewer;
}

/** Brings the focus back to a find field that is already open, with its text selected. */
export function refocusField(field: HTMLInputElement | null | undefined): boolean {
  if (!field) return false;
  field.focus();
  field.select();
  return true;
}
