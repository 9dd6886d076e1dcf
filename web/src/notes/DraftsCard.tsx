// "Continue writing": the autosaved drafts other than the open editor's, each resumable or
// dismissable. Shown on the Notes page's dialog and on the home screen.

import { useState } from "react";
import { errorText } from "../native/errors";
import type { NoteDraft } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { useShellStores } from "../shared/ShellStores";
import { useStore } from "../stores/store";
import { useNoteEditors } from "./NoteEditors";

/** The card on the home screen, over the shell's notes and its note editors. */
export function HomeDraftsCard() {
  const stores = useShellStores();
  const editors = useNoteEditors();
  const notes = useStore(stores.notes);
  return (
    <DraftsCard
      drafts={notes.drafts}
      activeKey={editors?.activeKey ?? null}
      onResume={(draft) => editors?.resumeDraft(draft)}
      onDismiss={(key) => stores.notes.dismissDraft(key)}
    />
  );
}

export function otherDrafts(drafts: readonly NoteDraft[], activeKey: string | null): NoteDraft[] {
  return drafts.filter((draft) => draft.key !== activeKey);
}

export function DraftsCard(props: {
  drafts: readonly NoteDraft[];
  activeKey: string | null;
  onResume: (draft: NoteDraft) => Promise<void> | void;
  onDismiss: (key: string) => Promise<void>;
}) {
  const { t } = useTranslation();
  const [error, setError] = useState("");
  const drafts = otherDrafts(props.drafts, props.activeKey);
  if (drafts.length === 0 && !error) return null;
  return (
    <section aria-label={t("Continue writing")} className="rounded-xl border border-border bg-card p-4">
      <h3 className="font-display font-semibold">{t("Continue writing")}</h3>
      <p className="text-sm text-muted-foreground">{t("Your last open notes are ready to resume. Dismissing a draft keeps its saved note.")}</p>
      <ul className="mt-2 grid gap-1">
        {drafts.map((draft) => {
          const title = draft.request.title.trim() || t("Untitled draft");
          return (
            <li key={draft.key} className="flex items-center gap-2">
              <button type="button" className="flex-1 truncate rounded-lg px-2 py-1.5 text-left text-sm hover:bg-accent" onClick={() => {
                setError("");
                Promise.resolve(props.onResume(draft)).catch((failure) => setError(errorText(failure)));
              }}>
                {title}
              </button>
              <button type="button" className="rounded-lg px-2 py-1 text-sm hover:bg-accent" aria-label={fill(t("Dismiss draft {title}"), { title })} onClick={() => {
                setError("");
                props.onDismiss(draft.key).catch((failure) => setError(errorText(failure)));
              }}>
                ✕
              </button>
            </li>
          );
        })}
      </ul>
      {error && <p role="alert" className="mt-2 text-sm text-destructive">{error}</p>}
    </section>
  );
}
