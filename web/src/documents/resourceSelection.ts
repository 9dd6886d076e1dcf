// Which study resource, and which section of it, the resources panel opens on, and the places it
// is asked to open. Kept apart from the panel so that the shell can choose a resource without
// loading the panel's viewers.

export const SELECTED_KEY = "eluvora-reading-resource";
export const sectionKey = (id: number) => `eluvora-resource-section-${id}`;

/** Makes a resource, at a section, the one the panel opens on next. */
export function chooseStoredResource(id: number, section = 0): void {
  localStorage.setItem(SELECTED_KEY, String(id));
  localStorage.setItem(sectionKey(id), String(section));
}

export function storedId(): number | null {
  const value = Number(localStorage.getItem(SELECTED_KEY));
  return Number.isSafeInteger(value) && value > 0 ? value : null;
}

export function storedSection(id: number): number {
  const value = Number(localStorage.getItem(sectionKey(id)));
  return Number.isSafeInteger(value) && value >= 0 && value <= 9999 ? value : 0;
}

/** A place to open: a resource, its section (a PDF's page − 1) and the fraction of the PDF page;
 * each revision is opened once. */
export interface ResourceLocation {
  id: number;
  section: number;
  pdfTop?: number;
  revision: number;
  /** Text to look for inside the resource (a search hit's query). */
  find?: string;
}

/** Reading progress to give back to a text document: the fraction of its scroll range, for the
 * resource and section it was read at; each revision is applied once. */
export interface RestoredResourceScroll {
  resourceId: number;
  section: number;
  progress: number;
  revision: number;
}
