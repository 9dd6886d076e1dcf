// The starting Bible of first-run setup and the "Start reading" sequence that installs it when
// the library lacks it. This build's starting Bible is the first Bible built into its catalog.

import { hostedBibles, type CatalogRow } from "../native/catalogRows";
import { firstReadablePosition } from "../native/positions";
import type { Library, ReadingPosition, Translation } from "../native/types";

export const notOpenedMessage = "Your Bible could not be opened. Retry to finish setup.";

/** The first built-in Bible of the catalog, or null when this build has none. */
export function startingBible(rows: CatalogRow[] = hostedBibles()): CatalogRow | null {
  return rows.find((row) => row.bundled) ?? null;
}

/** Whether every installed translation is one of the Bibles built into the program (matched by
 *  abbreviation and language, without regard to case): a library nobody has added to yet. A new
 *  library comes with the built-in Bibles installed, so first-run setup looks for this, not for
 *  an empty library. */
export function holdsOnlyBuiltIns(library: Library, rows: CatalogRow[] = hostedBibles()): boolean {
  const builtIn = new Set(rows.filter((row) => row.bundled).map((row) => `${row.abbreviation.toLowerCase()}\u0000${row.language.toLowerCase()}`));
  return library.translations.every((translation) => builtIn.has(`${translation.abbreviation.toLowerCase()}\u0000${translation.language.toLowerCase()}`));
}

/** The installed translation with the starting Bible's abbreviation and language (no case). */
export function findStartingBible(library: Library, row: CatalogRow): Translation | null {
  const abbreviation = row.abbreviation.toLowerCase();
  const language = row.language.toLowerCase();
  return (
    library.translations.find(
      (translation) => translation.abbreviation.toLowerCase() === abbreviation && translation.language.toLowerCase() === language,
    ) ?? null
  );
}

/** John 1 when the translation has it, else its first readable position. */
export function openingPosition(translation: Translation): ReadingPosition | null {
  const john = translation.books.find((book) => book.code === "JHN");
  if (john?.chapters.includes(1)) return { translationId: translation.id, bookCode: "JHN", chapter: 1 };
  return firstReadablePosition(translation);
}

export interface StartReadingSteps {
  /** Reads the library again. */
  reload: () => Promise<Library>;
  /** Installs the starting Bible from the catalog and resolves once it is in. */
  install: (row: CatalogRow) => Promise<unknown>;
}

/** Installs the starting Bible unless the library already holds it, and returns it with the
 * passage to open. Fails with one sentence when it cannot be found afterwards. */
export async function prepareStartingBible(row: CatalogRow, steps: StartReadingSteps): Promise<{ translation: Translation; position: ReadingPosition }> {
  let translation = findStartingBible(await steps.reload(), row);
  if (!translation) {
    await steps.install(row);
    translation = findStartingBible(await steps.reload(), row);
  }
  const position = translation && openingPosition(translation);
  if (!translation || !position) throw new Error(notOpenedMessage);
  return { translation, position };
}
