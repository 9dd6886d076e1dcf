// The reader toolbar's passage selectors: the translation, the book (a popover with a search field
// and the BookPicker) and the chapter. They report the chosen position; they never call the host.

import { useState } from "react";
import { Popover } from "@base-ui/react/popover";
import ChevronDown from "lucide-react/icons/chevron-down";
import Search from "lucide-react/icons/search";
import { positionInTranslation } from "../native/positions";
import type { Translation } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import { openingChapter } from "./navigation";
import type { ReaderPosition } from "./visitHistory";
import { BookPicker } from "./BookPicker";
import { bookQuery, matchingBooks, selectableBooks, selectableTranslations } from "./bookGroups";

interface Props {
  translations: readonly Translation[];
  translation: Translation;
  position: ReaderPosition;
  disabled: boolean;
  onPassage: (position: ReaderPosition) => void;
}

export function ReaderSelectors({ translations, translation, position, disabled, onPassage }: Props) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const books = selectableBooks(translation);
  const book = translation.books.find((candidate) => candidate.code === position.bookCode);
  /** Opens a book: at the chapter typed after its name when the book has it, else its opening chapter. */
  const pick = (candidate: (typeof books)[number]) => {
    const { chapter: typed, verse } = bookQuery(books, query);
    const found = typed !== null && candidate.chapters.includes(typed);
    const chapter = found ? typed : openingChapter(candidate);
    setOpen(false);
    if (chapter !== undefined) onPassage({ translationId: translation.id, bookCode: candidate.code, chapter, ...(found && verse ? { verse } : {}) });
  };
  const control = "h-8 rounded-lg border border-border bg-background px-2 text-sm hover:bg-accent disabled:opacity-50";

  return (
    <div className="flex min-w-0 items-center gap-1.5">
      <select
        className={`${control} min-w-12 max-w-28 shrink font-semibold`}
        aria-label={fill(t("Bible translation: {abbreviation}"), { abbreviation: translation.abbreviation })}
        disabled={disabled}
        value={translation.id}
        onChange={(event) => {
          const target = translations.find((candidate) => candidate.id === Number(event.target.value));
          const next = target && positionInTranslation(target, position);
          if (next) onPassage(next);
        }}
      >
        {selectableTranslations(translations).map((candidate) => (
          <option key={candidate.id} value={candidate.id} label={candidate.abbreviation} title={candidate.name}>
            {candidate.name}
          </option>
        ))}
      </select>
      <Popover.Root
        open={open}
        onOpenChange={(next) => {
          setOpen(next);
          if (next) setQuery("");
        }}
      >
        <Popover.Trigger className={`${control} flex min-w-0 items-center gap-1 font-medium`} disabled={disabled} aria-label={t("Choose book")} data-book-button="">
          <span className="truncate">{book?.name ?? position.bookCode}</span>
          <ChevronDown className="h-3.5 w-3.5 shrink-0 text-muted-foreground" aria-hidden />
        </Popover.Trigger>
        <Popover.Portal>
          <Popover.Positioner sideOffset={6} align="start" className="z-50">
            <Popover.Popup className="flex max-h-[min(32rem,75vh)] w-72 flex-col gap-2 rounded-2xl border border-border bg-popover p-3 text-popover-foreground shadow-2xl" data-book-picker="">
              <label className="flex h-8 items-center gap-2 rounded-lg border border-input bg-background px-2">
                <Search className="h-3.5 w-3.5 text-muted-foreground" aria-hidden />
                <input
                  autoFocus
                  className="min-w-0 flex-1 bg-transparent text-sm outline-none"
                  placeholder={t("Search books")}
                  aria-label={t("Search books")}
                  value={query}
                  onChange={(event) => setQuery(event.target.value)}
                  onKeyDown={(event) => {
                    // Enter opens the first book listed, at the typed chapter when there is one.
                    if (event.key !== "Enter") return;
                    const first = matchingBooks(books, query)[0];
                    if (!first) return;
                    event.preventDefault();
                    pick(first);
                  }}
                />
              </label>
              <div className="min-h-0 flex-1 overflow-y-auto">
                <BookPicker
                  books={books}
                  currentBook={position.bookCode}
                  query={query}
                  renderRow={(candidate) => (
                    <button
                      type="button"
                      data-book={candidate.code}
                      aria-current={candidate.code === position.bookCode ? "true" : undefined}
                      className="flex w-full items-center justify-between rounded-lg px-2 py-1.5 text-left text-sm hover:bg-accent aria-[current]:font-semibold"
                      onClick={() => pick(candidate)}
                    >
                      <span>{candidate.name}</span>
                      <span className="text-xs text-muted-foreground">{candidate.chapters.filter((number) => number > 0).length}</span>
                    </button>
                  )}
                />
              </div>
            </Popover.Popup>
          </Popover.Positioner>
        </Popover.Portal>
      </Popover.Root>
      <select
        className={control}
        aria-label={t("Chapter")}
        disabled={disabled || !book}
        value={position.chapter}
        onChange={(event) => onPassage({ translationId: translation.id, bookCode: position.bookCode, chapter: Number(event.target.value) })}
      >
        {(book?.chapters ?? []).map((chapter) => (
          <option key={chapter} value={chapter} label={chapter === 0 ? t("Intro") : String(chapter)}>
            {chapter === 0 ? t("Introduction") : fill(t("Chapter {n}"), { n: chapter })}
          </option>
        ))}
      </select>
    </div>
  );
}
