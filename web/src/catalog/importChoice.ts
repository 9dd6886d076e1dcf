// The import dialog's file rules: what a choice of files may hold, and the size limits checked
// before anything is sent to the native import.

export const CHOICE_ERROR = "Choose one .json Bible or .usx files from one translation.";
export const COUNT_ERROR = "Choose one JSON Bible or between 1 and 200 USX files.";
export const SIZE_ERROR = "Choose USX files under 5 MB each or one JSON Bible under 30 MB.";

export interface ChosenFile {
  name: string;
  size: number;
}

const isJson = (name: string) => name.toLowerCase().endsWith(".json");
const isUsx = (name: string) => name.toLowerCase().endsWith(".usx");

/** The choice's fault, or null: only .usx and .json names, and a .json file only on its own. */
export function choiceError(files: ChosenFile[]): string | null {
  if (files.some((file) => !isJson(file.name) && !isUsx(file.name))) return CHOICE_ERROR;
  if (files.some((file) => isJson(file.name)) && files.length > 1) return CHOICE_ERROR;
  return null;
}

/** The submit checks, in order: the number of files, then the sizes. */
export function submitError(files: ChosenFile[]): string | null {
  if (files.length === 0 || files.length > 200) return COUNT_ERROR;
  const total = files.reduce((sum, file) => sum + file.size, 0);
  const tooLarge = files.some((file) => (isJson(file.name) ? file.size > 30_000_000 : file.size > 5_000_000));
  if (tooLarge || total > 30_000_000) return SIZE_ERROR;
  return null;
}

export function isJsonChoice(files: ChosenFile[]): boolean {
  return files.length === 1 && isJson(files[0].name);
}
