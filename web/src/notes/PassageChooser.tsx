// The passage chooser: a Bible, a book and a chapter, then up to 200 of the chapter's verses.
// Notes link and quote with it, sermons quote with it and bookmarks save with it; the mode sets
// the wording. The dialog stays open, showing the failure, when the caller's choice fails.

import { memo, useCallback, useEffect, useState } from "react";
import { getChapter } from "../native/commands";
import { errorText } from "../native/errors";
import type { Translation } from "../native/types";
import type { EditorPassage } from "./editorDraft";
import { fill, useTranslation } from "../preferences/i18n";
import { bookGroups } from "../pickers/bookGroups";
import type { Chapter } from "../reader/content";
import type { SelectedVerse } from "../reader/verseActions";
import { buildVerseIndex } from "../reader/verseIndex";
import { ModalDialog } from "../shared/ModalDialog";
import { primaryButton, secondaryButton } from "../shared/StatusLine";

export type ChooserMode = "link" | "quote" | "bookmark" | "sermon";

export const MAX_CHOSEN_VERSES = 200;

const modes: Record<ChooserMode, { title: string; description: string; action: string; saving: string }> = {
  link: { title: "Link note to a passage", description: "Choose up to 200 verses in one chapter. Your writing stays intact.", action: "Link", saving: "Linking…" },
  quote: {
    title: "Insert Bible verses",
    description: "Choose up to 200 verses. Insert a quotation after the current paragraph with its passage and translation reference.",
    action: "Insert",
    saving: "Inserting…",
  },
  bookmark: { title: "Choose bookmark passage", description: "Choose verses to save for quick access.", action: "Save", saving: "Saving…" },
  sermon: { title: "Quote Scripture", description: "Choose verses to add to your sermon with their passage and translation reference.", action: "Add", saving: "Adding…" },
};

export interface ChooserPosition {
  translationId: number;
  bookCode: string;
  chapter: number;
}

/** The position itself when an installed Bible has its book and chapter, else null. */
export function installedPosition(translations: readonly Translation[], position?: ChooserPosition | null): ChooserPosition | null {
  if (!position) return null;
  const book = translations.find((candidate) => candidate.id === position.translationId)?.books.find((candidate) => candidate.code === position.bookCode);
  return book?.chapters.includes(position.chapter) ? { translationId: position.translationId, bookCode: position.bookCode, chapter: position.chapter } : null;
}

/** The given position while it is installed, else the first translation's first book at its
 * first listed chapter. */
export function startingPosition(translations: readonly Translation[], initial?: ChooserPosition | null): ChooserPosition | null {
  const given = installedPosition(translations, initial);
  if (given) return given;
  const translation = translations[0];
  const book = translation?.books[0];
  return translation && book ? { translationId: translation.id, bookCode: book.code, chapter: book.chapters[0] ?? 1 } : null;
}

/** "{action} {n} verse(s)", or "{action} selected verses" while nothing is checked. */
export function actionLabel(t: (text: string) => string, action: string, count: number): string {
  if (count === 0) return fill(t("{action} selected verses"), { action: t(action) });
  return fill(t(count === 1 ? "{action} {n} verse" : "{action} {n} verses"), { action: t(action), n: String(count) });
}

interface LoadedVerses {
  key: string;
  verses: { label: string; text: string }[];
  error: string;
}

export function PassageChooser(props: {
  translations: readonly Translation[];
  initial?: ChooserPosition | null;
  mode?: ChooserMode;
  onChoose: (passage: EditorPassage, verses: SelectedVerse[]) => Promise<void>;
  onClose: () => void;
  loadChapter?: (position: ChooserPosition) => Promise<Chapter>;
}) {
  const { t } = useTranslation();
  const mode = modes[props.mode ?? "link"];
  const [position, setPosition] = useState(() => startingPosition(props.translations, props.initial));
  const [loaded, setLoaded] = useState<LoadedVerses | null>(null);
  const [checked, setChecked] = useState<Set<string>>(new Set());
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const translation = props.translations.find((candidate) => candidate.id === position?.translationId);
  const book = translation?.books.find((candidate) => candidate.code === position?.bookCode);
  const key = position ? `${position.translationId}/${position.bookCode}/${position.chapter}` : "";
  const load = props.loadChapter ?? ((p: ChooserPosition) => getChapter<Chapter>(p));

  useEffect(() => {
    if (!position) return;
    let current = true;
    setChecked(new Set());
    load(position).then(
      (chapter) => {
        if (!current) return;
        const index = buildVerseIndex(chapter.content);
        setLoaded({ key, verses: index.order.map((label) => ({ label, text: index.texts.get(label) ?? "" })), error: "" });
      },
      (e) => current && setLoaded({ key, verses: [], error: t(errorText(e)) }),
    );
    return () => {
      current = false;
    };
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps

  const verses = loaded?.key === key ? loaded.verses : null;
  const full = checked.size >= MAX_CHOSEN_VERSES;
  // A toggle redraws only its own row (and every row when the cap is reached or left): a long
  // chapter's list is not drawn again on every press.
  const toggle = useCallback((label: string, on: boolean) => {
    setChecked((previous) => {
      if (on === previous.has(label) || (on && previous.size >= MAX_CHOSEN_VERSES)) return previous;
      const next = new Set(previous);
      if (on) next.add(label);
      else next.delete(label);
      return next;
    });
  }, []);

  const confirm = async () => {
    if (saving || !translation || !book || !position || !verses) return;
    const chosen = verses.filter((verse) => checked.has(verse.label));
    if (chosen.length === 0) return;
    const passage: EditorPassage = {
      translationId: translation.id,
      bookCode: book.code,
      chapter: position.chapter,
      verses: chosen.map((verse) => verse.label),
      bookName: book.name,
      abbreviation: translation.abbreviation,
      language: translation.language,
      direction: translation.direction,
    };
    const selected: SelectedVerse[] = chosen.map((verse) => ({
      translationId: translation.id,
      bookCode: book.code,
      chapter: position.chapter,
      bookName: book.name,
      abbreviation: translation.abbreviation,
      language: translation.language,
      direction: translation.direction,
      verse: verse.label,
      text: verse.text,
    }));
    setSaving(true);
    setError("");
    try {
      await props.onChoose(passage, selected);
      setSaving(false);
      props.onClose();
    } catch (e) {
      setSaving(false);
      setError(t(errorText(e)));
    }
  };

  const select = "h-9 rounded-md border border-border bg-background px-2 text-sm";
  return (
    <ModalDialog
      onClose={props.onClose}
      locked={saving}
      outsidePress={false}
      label={t(mode.title)}
      backdropClassName="fixed inset-0 z-50 bg-black/40"
      className="fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] w-[min(36rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-3 rounded-xl border border-border bg-background p-5 shadow-xl"
    >
      <h3 className="text-lg font-semibold">{t(mode.title)}</h3>
      <p className="text-sm text-muted-foreground">{t(mode.description)}</p>
      <div className="flex flex-wrap gap-2">
        <select
          aria-label={t("Passage Bible")}
          className={select}
          disabled={saving}
          value={position?.translationId ?? ""}
          onChange={(event) => {
            const next = props.translations.find((candidate) => candidate.id === Number(event.target.value));
            const first = next?.books[0];
            if (next && first) setPosition({ translationId: next.id, bookCode: first.code, chapter: first.chapters[0] ?? 1 });
          }}
        >
          {props.translations.map((candidate) => (
            <option key={candidate.id} value={candidate.id}>
              {candidate.abbreviation}
            </option>
          ))}
        </select>
        <select
          aria-label={t("Passage book")}
          className={select}
          disabled={saving || !translation}
          value={position?.bookCode ?? ""}
          onChange={(event) => {
            const next = translation?.books.find((candidate) => candidate.code === event.target.value);
            if (next && position) setPosition({ ...position, bookCode: next.code, chapter: next.chapters[0] ?? 1 });
          }}
        >
          {bookGroups(translation?.books ?? []).map((group) => (
            <optgroup key={group.name} label={t(group.name)}>
              {group.books.map((candidate) => (
                <option key={candidate.code} value={candidate.code}>
                  {candidate.name}
                </option>
              ))}
            </optgroup>
          ))}
        </select>
        <select
          aria-label={t("Passage chapter")}
          className={select}
          disabled={saving || !book}
          value={position?.chapter ?? ""}
          onChange={(event) => position && setPosition({ ...position, chapter: Number(event.target.value) })}
        >
          {(book?.chapters ?? []).map((chapter) => (
            <option key={chapter} value={chapter}>
              {chapter === 0 ? t("Introduction") : fill(t("Chapter {n}"), { n: String(chapter) })}
            </option>
          ))}
        </select>
      </div>
      <div className="min-h-32 flex-1 overflow-y-auto rounded-lg border border-border p-2">
        {loaded?.key === key && loaded.error ? (
          <p role="alert" className="text-sm text-destructive">{loaded.error}</p>
        ) : !verses ? (
          <p role="status" className="text-sm text-muted-foreground">{t("Loading verses…")}</p>
        ) : (
          <ul className="flex flex-col gap-1">
            {verses.map((verse) => (
              <VerseRow
                key={verse.label}
                label={verse.label}
                text={verse.text}
                name={fill(t("Verse {label}"), { label: verse.label })}
                checked={checked.has(verse.label)}
                disabled={saving || (full && !checked.has(verse.label))}
                onToggle={toggle}
              />
            ))}
          </ul>
        )}
      </div>
      {error && <p role="alert" className="text-sm text-destructive">{error}</p>}
      <div className="flex justify-end gap-2">
        <button type="button" className={secondaryButton} disabled={saving} onClick={props.onClose}>
          {t("Cancel")}
        </button>
        <button type="button" className={primaryButton} disabled={saving || checked.size === 0} onClick={() => void confirm()}>
          {saving ? t(mode.saving) : actionLabel(t, mode.action, checked.size)}
        </button>
      </div>
    </ModalDialog>
  );
}

const VerseRow = memo(function VerseRow(props: {
  label: string;
  text: string;
  name: string;
  checked: boolean;
  disabled: boolean;
  onToggle: (label: string, on: boolean) => void;
}) {
  return (
    <li>
      <label className="flex items-start gap-2 text-sm">
        <input
          type="checkbox"
          aria-label={props.name}
          className="mt-1"
          checked={props.checked}
          disabled={props.disabled}
          onChange={(event) => props.onToggle(props.label, event.target.checked)}
        />
        <span>
          <sup className="mr-1 font-semibold">{props.label}</sup>
          {props.text}
        </span>
      </label>
    </li>
  );
});
