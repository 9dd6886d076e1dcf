// The reader's personal-library verse actions: "Bookmark passage" (the bookmark dialog; an identical
// passage already bookmarked is edited instead of saved twice) and "Share verses" (the verse card).

import { useState, type ReactNode } from "react";
import { toast } from "sonner";
import type { SavedPassage } from "../native/types";
import { useTranslation } from "../preferences/i18n";
import type { SelectedVerse } from "../reader/verseActions";
import type { ChapterLocation } from "../reader/ChapterText";
import { useShellStores } from "../shared/ShellStores";
import { BookmarkDialog, sameBookmark } from "./BookmarkDialog";
import { VerseCardDialog } from "./VerseCardDialog";

export function useVerseActions(): { bookmark: (verses: SelectedVerse[]) => void; bookmarkChapter: (chapter: ChapterLocation) => void; share: (verses: SelectedVerse[]) => void; dialog: ReactNode } {
  const { t } = useTranslation();
  const stores = useShellStores();
  const [sharing, setSharing] = useState<SelectedVerse[] | null>(null);
  const [bookmarking, setBookmarking] = useState<SavedPassage | null>(null);
  // The bookmark dialog names the passage; an identical passage already bookmarked is edited.
  const bookmark = (verses: SelectedVerse[]) => {
    const first = verses[0];
    if (first) save(first, verses.map((v) => v.verse));
  };
  /** A whole chapter is a passage without verses. */
  const save = (first: Omit<SelectedVerse, "verse" | "text">, verses: string[]) => {
    setBookmarking({ abbreviation: first.abbreviation, language: first.language, bookCode: first.bookCode, bookName: first.bookName, chapter: first.chapter, verses });
  };
  return {
    bookmark,
    bookmarkChapter: (chapter) => save(chapter, []),
    share: (verses) => setSharing(verses),
    dialog: (
      <>
        {sharing && <VerseCardDialog verses={sharing} onClose={() => setSharing(null)} />}
        {bookmarking && (
          <BookmarkDialog
            passage={bookmarking}
            existing={sameBookmark(bookmarking, stores.personal.getSnapshot().bookmarks)}
            onClose={() => setBookmarking(null)}
            onSaved={() => toast.success(t("Bookmark saved"), { duration: 4_000 })}
          />
        )}
      </>
    ),
  };
}
