// The reader's personal-library verse actions: "Bookmark passage" (an identical passage already
// bookmarked moves to the top instead of being saved twice) and "Share verses" (the verse card).

import { useState, type ReactNode } from "react";
import { toast } from "sonner";
import { errorText } from "../native/errors";
import type { PersonalRecord } from "../native/types";
import { useTranslation } from "../preferences/i18n";
import type { SelectedVerse } from "../reader/verseActions";
import type { ChapterLocation } from "../reader/ChapterText";
import { useShellStores } from "../shared/ShellStores";
import { bookmarkFor } from "./BookmarksScreen";
import { VerseCardDialog } from "./VerseCardDialog";

export function useVerseActions(): { bookmark: (verses: SelectedVerse[]) => void; bookmarkChapter: (chapter: ChapterLocation) => void; share: (verses: SelectedVerse[]) => void; dialog: ReactNode } {
  const { t } = useTranslation();
  const stores = useShellStores();
  const [sharing, setSharing] = useState<SelectedVerse[] | null>(null);
  const bookmark = (verses: SelectedVerse[]) => {
    const first = verses[0];
    if (first) save(first, verses.map((v) => v.verse));
  };
  /** A whole chapter is a passage without verses. */
  const save = (first: Omit<SelectedVerse, "verse" | "text">, verses: string[]) => {
    const passage = { abbreviation: first.abbreviation, language: first.language, bookCode: first.bookCode, bookName: first.bookName, chapter: first.chapter, verses };
    const item = bookmarkFor(passage, stores.personal.getSnapshot().bookmarks, Date.now(), () => crypto.randomUUID());
    stores.personal.save({ kind: "bookmark", item: item as unknown as PersonalRecord }).then(
      () => toast.success(t("Bookmark saved"), { duration: 4_000 }),
      (error) => toast.error(t("Could not save the bookmark."), { description: t(errorText(error)), duration: 10_000 }),
    );
  };
  return {
    bookmark,
    bookmarkChapter: (chapter) => save(chapter, []),
    share: (verses) => setSharing(verses),
    dialog: sharing ? <VerseCardDialog verses={sharing} onClose={() => setSharing(null)} /> : null,
  };
}
