// The "Bookmarks" page: saved passages to return to, newest first, each opened in the reader
// through its translation's abbreviation and language.

import { useState } from "react";
import { isNative } from "../native/bridge";
import { errorText } from "../native/errors";
import type { PersonalRecord, SavedPassage } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { useShell } from "../shared/ShellContext";
import { useShellStores } from "../shared/ShellStores";
import { useStore, useStoreSelection } from "../stores/store";
import type { PassageBookmark } from "./plans";
import { PassageChooser } from "../notes/PassageChooser";
import { copyPassage, passageLabel, resolvePassage } from "./savedPassage";
import { primaryButton, secondaryButton, StatusLine } from "../shared/StatusLine";

/** Opens a saved passage in the reader, or says which Bible to import. */
export function useOpenSavedPassage(): (passage: SavedPassage) => boolean {
  const { t } = useTranslation();
  const shell = useShell();
  const stores = useShellStores();
  return (passage) => {
    const position = resolvePassage(passage, stores.library.getSnapshot().library.translations);
    if (position) {
      shell.openPassage?.(position);
      return true;
    }
    shell.showMessage(fill(t("Import {abbreviation} ({language}) with {passage} to open this saved passage."), { abbreviation: passage.abbreviation, language: passage.language, passage: passageLabel(passage) }));
    return false;
  };
}

export function BookmarksScreen() {
  const { t } = useTranslation();
  const stores = useShellStores();
  const state = useStore(stores.personal);
  const openPassage = useOpenSavedPassage();
  const [deleting, setDeleting] = useState<PassageBookmark | null>(null);
  const [error, setError] = useState("");
  const [choosing, setChoosing] = useState(false);
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  const bookmarks = state.bookmarks as unknown as PassageBookmark[];
  const ready = isNative() && !state.loading && !state.error;
  return (
    <section className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-6" aria-labelledby="bookmarks-title">
      <header className="flex items-end gap-3">
        <h2 id="bookmarks-title" className="flex-1 font-display text-2xl font-semibold tracking-tight">{t("Bookmarks")}</h2>
        <button type="button" className={primaryButton} disabled={!ready || translations.length === 0 || state.busy} onClick={() => setChoosing(true)}>
          {t("Add bookmark")}
        </button>
      </header>
      <StatusLine state={state} store={stores.personal} />
      {!state.loading && bookmarks.length === 0 && <p className="text-sm text-muted-foreground">{t("No bookmarks yet. Choose Bookmark passage in the verse menu to keep a passage here.")}</p>}
      <ul className="flex flex-col gap-2" aria-label={t("Bookmarks")}>
        {bookmarks.map((bookmark) => (
          <li key={bookmark.id} className="flex items-center gap-3 rounded-xl border border-border p-3">
            <button type="button" className="flex-1 text-left" data-bookmark={bookmark.id} onClick={() => openPassage(bookmark.passage)}>
              <span className="block font-medium">{bookmark.title || passageLabel(bookmark.passage)}</span>
              <span className="block text-xs text-muted-foreground">{`${passageLabel(bookmark.passage)} · ${bookmark.passage.abbreviation}`}</span>
            </button>
            <button type="button" className={secondaryButton} disabled={state.busy} onClick={() => setDeleting(bookmark)}>
              {t("Delete")}
            </button>
          </li>
        ))}
      </ul>
      {choosing && (
        <PassageChooser
          translations={translations}
          mode="bookmark"
          onClose={() => setChoosing(false)}
          onChoose={async (passage) => {
            // A passage already bookmarked is saved again, which moves it to the top.
            const item = bookmarkFor(copyPassage(passage), stores.personal.getSnapshot().bookmarks, Date.now(), () => crypto.randomUUID());
            await stores.personal.save({ kind: "bookmark", item: item as unknown as PersonalRecord });
          }}
        />
      )}
      {deleting && (
        <div role="alertdialog" aria-label={fill(t("Delete {name}?"), { name: deleting.title || passageLabel(deleting.passage) })} className="rounded-xl border border-border p-4">
          <p className="font-semibold">{fill(t("Delete {name}?"), { name: deleting.title || passageLabel(deleting.passage) })}</p>
          <p className="text-sm text-muted-foreground">{t("This removes the saved item from this device. Your Bible, notes, and resources stay available.")}</p>
          {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
          <div className="mt-3 flex gap-2">
            <button type="button" className={secondaryButton} disabled={state.busy} onClick={() => setDeleting(null)}>{t("Cancel")}</button>
            <button
              type="button"
              className={primaryButton}
              disabled={state.busy}
              onClick={() => void stores.personal.remove("bookmark", deleting.id).then(() => setDeleting(null), (e) => setError(errorText(e)))}
            >
              {t("Delete")}
            </button>
          </div>
        </div>
      )}
    </section>
  );
}

/** The bookmark for selected verses of one chapter: an existing bookmark of the identical passage
 * is saved again (moving to the top) rather than duplicated. */
export function bookmarkFor(passage: SavedPassage, existing: readonly PersonalRecord[], now: number, newId: () => string): PassageBookmark {
  const equal = (a: SavedPassage, b: SavedPassage) =>
    a.abbreviation === b.abbreviation && a.language === b.language && a.bookCode === b.bookCode && a.bookName === b.bookName && a.chapter === b.chapter && a.verses.join("\n") === b.verses.join("\n") && a.verses.length === b.verses.length;
  const same = (existing as unknown as PassageBookmark[]).find((b) => equal(b.passage, passage));
  return same ? { ...same } : { id: newId(), title: "", passage, createdAt: now };
}
