// "Link to a note": find another saved note and link to it from the open one.

import { useMemo, useState } from "react";
import type { Note } from "../native/types";
import { useTranslation } from "../preferences/i18n";
import { ModalDialog } from "../shared/ModalDialog";
import { linkCandidates } from "./noteLinks";

export function NoteLinkDialog(props: { notes: readonly Note[]; selfId: number | null; onChoose: (note: Note) => void; onClose: () => void }) {
  const { t } = useTranslation();
  const [query, setQuery] = useState("");
  const found = useMemo(() => linkCandidates(props.notes, props.selfId, query), [props.notes, props.selfId, query]);
  return (
    <ModalDialog
      onClose={props.onClose}
      outsidePress={false}
      label={t("Link to a note")}
      className="fixed top-1/2 left-1/2 z-50 flex max-h-[min(36rem,calc(100vh-2rem))] w-[min(30rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-2xl border border-border bg-popover p-5 text-popover-foreground shadow-2xl"
    >
      <h2 className="font-display text-lg font-semibold">{t("Link to a note")}</h2>
      <p className="text-sm text-muted-foreground">{t("Connect related writing. The linked note will show a backlink to this note.")}</p>
      <input
        type="search"
        aria-label={t("Find a note to link")}
        placeholder={t("Search notes…")}
        className="mt-3 h-9 rounded-lg border border-border bg-background px-3 text-sm"
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      <ul className="mt-2 min-h-0 flex-1 overflow-auto">
        {found.length === 0 ? (
          <li className="p-2 text-sm text-muted-foreground">{t("No other saved notes match. Create another note to link your writing.")}</li>
        ) : (
          found.map((note) => (
            <li key={note.id}>
              <button type="button" className="w-full rounded-lg px-3 py-2 text-left hover:bg-accent" onClick={() => props.onChoose(note)}>
                <span className="block truncate font-medium">{note.title.trim() || t("Untitled note")}</span>
                <span className="line-clamp-2 block text-sm text-muted-foreground">{note.plainText}</span>
              </button>
            </li>
          ))
        )}
      </ul>
      <div className="mt-4 flex justify-end">
        <button type="button" className="h-9 rounded-lg px-3 text-sm hover:bg-accent" onClick={props.onClose}>{t("Cancel")}</button>
      </div>
    </ModalDialog>
  );
}
