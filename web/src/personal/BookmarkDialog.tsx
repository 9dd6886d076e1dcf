// The bookmark dialog: names (or renames) a bookmark of one passage. An existing bookmark keeps
// its id and time; a new one gets both now.

import { useState } from "react";
import { errorText } from "../native/errors";
import type { PersonalRecord, SavedPassage } from "../native/types";
import { useTranslation } from "../preferences/i18n";
import { ModalDialog } from "../shared/ModalDialog";
import { useShellStores } from "../shared/ShellStores";
import { primaryButton, secondaryButton } from "../shared/StatusLine";
import { useStore } from "../stores/store";
import type { PassageBookmark } from "./plans";
import { passageLabel } from "./savedPassage";

export function BookmarkDialog({ passage, existing, onClose, onSaved }: { passage: SavedPassage; existing: PassageBookmark | null; onClose: () => void; onSaved?: () => void }) {
  const { t } = useTranslation();
  const stores = useShellStores();
  const { busy } = useStore(stores.personal);
  const [title, setTitle] = useState(existing?.title ?? "");
  const [error, setError] = useState("");
  const save = async () => {
    setError("");
    const item: PassageBookmark = { id: existing?.id ?? crypto.randomUUID(), title: title.trim(), passage, createdAt: existing?.createdAt ?? Date.now() };
    try {
      await stores.personal.save({ kind: "bookmark", item: item as unknown as PersonalRecord });
      onSaved?.();
      onClose();
    } catch (e) {
      setError(t(errorText(e)));
    }
  };
  return (
    <ModalDialog
      onClose={onClose}
      locked={busy}
      labelledBy="bookmark-dialog-title"
      className="fixed top-1/2 left-1/2 z-50 flex w-[min(28rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-3 rounded-2xl border border-border bg-popover p-6 text-popover-foreground shadow-2xl"
      render={
        <form
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        />
      }
    >
      <h3 id="bookmark-dialog-title" className="font-display text-xl font-semibold">{t(existing ? "Edit bookmark" : "Save passage bookmark")}</h3>
      <p className="text-sm text-muted-foreground">{`${passageLabel(passage)} · ${passage.abbreviation}`}</p>
      <label className="grid gap-1 text-sm">
        {t("Bookmark name (optional)")}
        <input className="h-9 rounded-lg border border-border bg-background px-2" maxLength={120} placeholder={t("A passage to return to")} value={title} onChange={(e) => setTitle(e.target.value)} />
      </label>
      {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
      <div className="flex justify-end gap-2">
        <button type="button" className={secondaryButton} disabled={busy} onClick={onClose}>{t("Cancel")}</button>
        <button type="submit" className={primaryButton} disabled={busy}>{busy ? t("Saving…") : t("Save bookmark")}</button>
      </div>
    </ModalDialog>
  );
}

/** The bookmark whose passage equals this one in all six fields, if any. */
export function sameBookmark(passage: SavedPassage, bookmarks: readonly PersonalRecord[]): PassageBookmark | null {
  const equal = (a: SavedPassage, b: SavedPassage) =>
    a.abbreviation === b.abbreviation && a.language === b.language && a.bookCode === b.bookCode && a.bookName === b.bookName && a.chapter === b.chapter && a.verses.length === b.verses.length && a.verses.every((v, i) => v === b.verses[i]);
  return (bookmarks as unknown as PassageBookmark[]).find((b) => equal(b.passage, passage)) ?? null;
}
