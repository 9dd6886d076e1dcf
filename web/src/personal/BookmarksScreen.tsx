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
import { BookmarkDialog, sameBookmark } from "./BookmarkDialog";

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

/** Whether a bookmark matches a search: its "{title} {passage label} {abbreviation}", lower-cased,
 * holds the trimmed, lower-cased query. */
export function bookmarkMatches(bookmark: PassageBookmark, query: string): boolean {
  const wanted = query.trim().toLowerCase();
  return `${bookmark.title} ${passageLabel(bookmark.passage)} ${bookmark.passage.abbreviation}`.toLowerCase().includes(wanted);
}

export function BookmarksScreen() {
  const { t } = useTranslation();
  const stores = useShellStores();
  const state = useStore(stores.personal);
  const openPassage = useOpenSavedPassage();
  const [deleting, setDeleting] = useState<PassageBookmark | null>(null);
  const [editing, setEditing] = useState<PassageBookmark | null>(null);
  const [error, setError] = useState("");
  const [choosing, setChoosing] = useState(false);
  const [query, setQuery] = useState("");
  const translations = useStoreSelection(stores.library, (state) => state.library.translations);
  // Newest saved first: the store puts each save at the top.
  const bookmarks = state.bookmarks as unknown as PassageBookmark[];
  const searching = query.trim() !== "";
  const shown = searching ? bookmarks.filter((bookmark) => bookmarkMatches(bookmark, query)) : bookmarks;
  const ready = isNative() && !state.loading && !state.error;
  const canAdd = ready && translations.length > 0 && !state.busy;
  const nameOf = (bookmark: PassageBookmark) => bookmark.title || passageLabel(bookmark.passage);
  const addButton = (
    <button type="button" className={primaryButton} disabled={!canAdd} onClick={() => setChoosing(true)} data-add-bookmark="">
      {t("Add bookmark")}
    </button>
  );
  return (
    <section className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-6" aria-labelledby="bookmarks-title">
      <header className="flex items-end gap-3">
        <div className="flex-1">
          <h2 id="bookmarks-title" className="font-display text-2xl font-semibold tracking-tight">{t("Bookmarks")}</h2>
          <p className="text-sm text-muted-foreground">{t("Quick access to the passages you want to return to.")}</p>
        </div>
        {addButton}
      </header>
      {!ready && <StatusLine state={state} store={stores.personal} />}
      <div className="relative">
        <input
          type="search"
          aria-label={t("Search bookmarks")}
          placeholder={t("Find a bookmark or passage…")}
          className="h-10 w-full rounded-xl border border-input bg-background px-3 pr-10 text-sm"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
        {query && (
          <button type="button" aria-label={t("Clear bookmark search")} className="absolute right-1 top-1 h-8 w-8 rounded-lg text-muted-foreground hover:bg-muted" onClick={() => setQuery("")}>
            ×
          </button>
        )}
      </div>
      <p className="flex gap-2 text-xs text-muted-foreground">
        <span className="flex-1" data-bookmark-count="">
          {searching
            ? fill(t("{shown} of {total} bookmarks"), { shown: shown.length, total: bookmarks.length })
            : fill(t(bookmarks.length === 1 ? "{n} bookmark" : "{n} bookmarks"), { n: bookmarks.length })}
        </span>
        <span>{t("Saved on this device")}</span>
      </p>
      {!state.loading && shown.length === 0 && (
        <div className="flex flex-col items-center gap-2 rounded-2xl border border-border p-6 text-center">
          <h3 className="font-semibold">{t(searching ? "No matching bookmarks" : "Your saved passages")}</h3>
          <p className="text-sm text-muted-foreground">
            {t(searching ? "Try a passage, Bible abbreviation, or bookmark name." : "Select verses while reading to bookmark them, or save a whole chapter from the reader toolbar.")}
          </p>
          {searching ? (
            <button type="button" className={secondaryButton} onClick={() => setQuery("")}>{t("Clear search")}</button>
          ) : (
            translations.length > 0 && addButton
          )}
        </div>
      )}
      <ul className="flex flex-col gap-2" aria-label={t("Bookmarks")}>
        {shown.map((bookmark) => (
          <li key={bookmark.id} className="flex items-center gap-2 rounded-xl border border-border p-3">
            <button type="button" className="flex-1 text-left" data-bookmark={bookmark.id} onClick={() => openPassage(bookmark.passage)}>
              <span className="block font-medium">{nameOf(bookmark)}</span>
              <span className="block text-xs text-muted-foreground">{`${passageLabel(bookmark.passage)} · ${bookmark.passage.abbreviation}`}</span>
            </button>
            <button type="button" className={secondaryButton} disabled={state.busy} aria-label={fill(t("Edit {name}"), { name: nameOf(bookmark) })} data-edit-bookmark="" onClick={() => setEditing(bookmark)}>
              {t("Edit")}
            </button>
            <button type="button" className={secondaryButton} disabled={state.busy} aria-label={fill(t("Delete {name}"), { name: nameOf(bookmark) })} onClick={() => setDeleting(bookmark)}>
              {t("Delete")}
            </button>
          </li>
        ))}
      </ul>
      {editing && <BookmarkDialog passage={editing.passage} existing={editing} onClose={() => setEditing(null)} />}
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
  const same = sameBookmark(passage, existing);
  return same ? { ...same } : { id: newId(), title: "", passage, createdAt: now };
}
