// The passage chooser: a Bible, a book and a chapter, then up to 200 of that chapter's verses by
// check box. Notes use it to link a passage ("link") and to quote verses ("quote").

import { memo, useCallback, useEffect, useState } from "react";
import { getChapter } from "../native/commands";
import { errorText } from "../native/errors";
import type { ReadingPosition, Translation } from "../native/types";
import { bookGroups } from "../pickers/bookGroups";
import { fill, useTranslation } from "../preferences/i18n";
import type { Chapter } from "../reader/content";
import type { SelectedVerse } from "../reader/verseActions";
import { buildVerseIndex } from "../reader/verseIndex";
import type { EditorPassage } from "./editorDraft";

export const MAX_CHOSEN_VERSES = 200;

export type ChooserMode = "link" | "quote";

const modes: Record<ChooserMode, { title: string; description: string; action: string; saving: string }> = {
  link: { title: "Link note to a passage", description: "Choose up to 200 verses in one chapter. Your writing stays intact.", action: "Link", saving: "Linking…" },
  quote: {
    title: "Insert Bible verses",
    description: "Choose up to 200 verses. Insert a quotation after the current paragraph with its passage and translation reference.",
    action: "Insert",
    saving: "Inserting…",
  },
};

/** The given position when its Bible, book and chapter exist, else the first Bible's first book
 * and its first listed chapter. */
export function startingPosition(translations: readonly Translation[], initial: ReadingPosition | null | undefined): ReadingPosition | null {
  const translation = translations.find((candidate) => candidate.id === initial?.translationId);
  if (initial && translation?.books.some((book) => book.code === initial.bookCode && book.chapters.includes(initial.chapter))) return initial;
  const first = translations.find((candidate) => candidate.books.length > 0);
  const book = first?.books.find((candidate) => candidate.chapters.length > 0);
  return first && book ? { translationId: first.id, bookCode: book.code, chapter: book.chapters[0] } : null;
}

export function PassageChooser(props: {
  translations: readonly Translation[];
  initial?: ReadingPosition | null;
  mode: ChooserMode;
  onChoose: (passage: EditorPassage, verses: SelectedVerse[]) => Promise<void>;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const mode = modes[props.mode];
  const [position, setPosition] = useState(() => startingPosition(props.translations, props.initial));
  const [verses, setVerses] = useState<Array<{ label: string; text: string }> | null>(null);
  const [checked, setChecked] = useState<Set<string>>(new Set());
  const [loadError, setLoadError] = useState("");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  const translation = props.translations.find((candidate) => candidate.id === position?.translationId);
  const book = translation?.books.find((candidate) => candidate.code === position?.bookCode);

  // Every move loads that chapter's verses afresh and clears the selection; a late answer for an
  // earlier position is dropped.
  useEffect(() => {
    setVerses(null);
    setChecked(new Set());
    setLoadError("");
    if (!position) return;
    let live = true;
    getChapter<Chapter>(position).then(
      (chapter) => {
        if (!live) return;
        const index = buildVerseIndex(chapter.content);
        setVerses(index.order.map((label) => ({ label, text: index.texts.get(label) ?? "" })));
      },
      (failure) => live && setLoadError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [position?.translationId, position?.bookCode, position?.chapter]); // eslint-disable-line react-hooks/exhaustive-deps

  const moveTo = (translationId: number, bookCode?: string, chapter?: number) => {
    const nextTranslation = props.translations.find((candidate) => candidate.id === translationId);
    const nextBook = nextTranslation?.books.find((candidate) => candidate.code === bookCode) ?? nextTranslation?.books[0];
    if (!nextTranslation || !nextBook) return;
    setPosition({ translationId, bookCode: nextBook.code, chapter: chapter ?? nextBook.chapters[0] ?? 0 });
  };

  const confirm = async () => {
    if (saving || !translation || !book || !position || !verses || checked.size === 0) return;
    const chosen = verses.filter((verse) => checked.has(verse.label));
    const location = { ...position, bookName: book.name, abbreviation: translation.abbreviation, language: translation.language, direction: translation.direction };
    setSaving(true);
    setError("");
    try {
      await props.onChoose({ ...location, verses: chosen.map((verse) => verse.label) }, chosen.map((verse) => ({ ...location, verse: verse.label, text: verse.text })));
      props.onClose();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  };

  const full = checked.size >= MAX_CHOSEN_VERSES;
  const toggle = useCallback(
    (label: string) =>
      setChecked((current) => {
        const next = new Set(current);
        if (next.has(label)) next.delete(label);
        else if (next.size < MAX_CHOSEN_VERSES) next.add(label);
        return next;
      }),
    [],
  );
  const actionLabel = saving
    ? t(mode.saving)
    : checked.size === 0
      ? fill(t("{action} selected verses"), { action: t(mode.action) })
      : fill(checked.size === 1 ? t("{action} {n} verse") : t("{action} {n} verses"), { action: t(mode.action), n: checked.size });
  const field = "h-9 rounded-md border border-border bg-background px-2 text-sm";

  return (
    <div role="dialog" aria-modal="true" aria-label={t(mode.title)} className="fixed inset-0 z-50 grid place-items-center bg-black/30" onKeyDown={(event) => event.key === "Escape" && !saving && props.onClose()}>
      <div className="flex max-h-[min(40rem,calc(100vh-2rem))] w-[min(34rem,calc(100vw-2rem))] flex-col rounded-2xl border border-border bg-popover p-5 text-popover-foreground shadow-2xl">
        <h2 className="font-display text-lg font-semibold">{t(mode.title)}</h2>
        <p className="text-sm text-muted-foreground">{t(mode.description)}</p>
        <div className="mt-3 grid grid-cols-3 gap-2">
          <select aria-label={t("Passage Bible")} className={field} value={position?.translationId ?? ""} disabled={saving} onChange={(event) => moveTo(Number(event.target.value))}>
            {props.translations.map((candidate) => <option key={candidate.id} value={candidate.id}>{candidate.abbreviation}</option>)}
          </select>
          <select aria-label={t("Passage book")} className={field} value={position?.bookCode ?? ""} disabled={saving || !translation} onChange={(event) => translation && moveTo(translation.id, event.target.value)}>
            {bookGroups(translation?.books ?? []).map((group) => (
              <optgroup key={group.name} label={t(group.name)}>
                {group.books.map((candidate) => <option key={candidate.code} value={candidate.code}>{candidate.name}</option>)}
              </optgroup>
            ))}
          </select>
          <select aria-label={t("Passage chapter")} className={field} value={position?.chapter ?? ""} disabled={saving || !book} onChange={(event) => translation && book && moveTo(translation.id, book.code, Number(event.target.value))}>
            {(book?.chapters ?? []).map((chapter) => <option key={chapter} value={chapter}>{chapter === 0 ? t("Introduction") : fill(t("Chapter {n}"), { n: chapter })}</option>)}
          </select>
        </div>
        <div className="mt-3 min-h-24 flex-1 overflow-auto rounded-lg border border-border p-2 text-sm" dir={translation?.direction === "rtl" ? "rtl" : "ltr"} lang={translation?.language}>
          {loadError ? (
            <p role="alert">{loadError}</p>
          ) : !verses ? (
            <p className="text-muted-foreground">{t("Loading verses…")}</p>
          ) : (
            <ul className="grid gap-1">
              {verses.map((verse) => (
                <VerseRow key={verse.label} label={verse.label} text={verse.text} checked={checked.has(verse.label)} disabled={saving || (full && !checked.has(verse.label))} onToggle={toggle} />
              ))}
            </ul>
          )}
        </div>
        {error && <p role="alert" className="mt-2 text-sm text-destructive">{error}</p>}
        <div className="mt-4 flex justify-end gap-2">
          <button type="button" className="h-9 rounded-lg px-3 text-sm hover:bg-accent" disabled={saving} onClick={props.onClose}>{t("Cancel")}</button>
          <button type="button" className="h-9 rounded-lg bg-primary px-3 text-sm text-primary-foreground disabled:opacity-50" disabled={saving || checked.size === 0} onClick={() => void confirm()}>
            {actionLabel}
          </button>
        </div>
      </div>
    </div>
  );
}

// A chapter can list hundreds of verses; a check only repaints its own row.
const VerseRow = memo(function VerseRow(props: { label: string; text: string; checked: boolean; disabled: boolean; onToggle: (label: string) => void }) {
  const { t } = useTranslation();
  return (
    <li>
      <label className="flex gap-2">
        <input type="checkbox" aria-label={fill(t("Verse {label}"), { label: props.label })} checked={props.checked} disabled={props.disabled} onChange={() => props.onToggle(props.label)} />
        <span><sup className="mr-1 font-semibold">{props.label}</sup>{props.text}</span>
      </label>
    </li>
  );
});
