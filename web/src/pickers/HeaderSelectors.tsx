// The page header's passage selectors: the translation's abbreviation and the passage, each opening
// one dialog ("Bible versions" or "Choose book and chapter"). They report the chosen position to
// their owner; they never call the host.

import { useState } from "react";
import { Dialog } from "@base-ui/react/dialog";
import { Tabs } from "@base-ui/react/tabs";
import Check from "lucide-react/icons/check";
import ChevronDown from "lucide-react/icons/chevron-down";
import Search from "lucide-react/icons/search";
import X from "lucide-react/icons/x";
import { positionInTranslation } from "../native/positions";
import type { Book, Translation } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import type { ReaderPosition } from "./visitHistory";
import { BookPicker } from "./BookPicker";
import { useTypedPassage, type ChapterVerses } from "./useTypedPassage";
import { languageName, matchingBooks, matchingTranslations, selectableBooks, selectableTranslations } from "./bookGroups";
import { useOpenerFocus } from "../shared/openerFocus";

interface Props {
  translations: readonly Translation[];
  position: ReaderPosition | null;
  loading: boolean;
  /** A passage chosen; `through` is the last verse of a typed range inside its chapter. */
  onPassage: (position: ReaderPosition, through?: string | null) => void;
  onCatalog?: () => void;
  /** The verse labels of a chapter, to check a typed verse against the Bible. */
  chapterVerses: ChapterVerses;
}

type Open = "versions" | "passage" | null;
type PassageTab = "book" | "chapter";

export function HeaderSelectors({ translations, position, loading, onPassage, onCatalog, chapterVerses }: Props) {
  const { t } = useTranslation();
  const [open, setOpen] = useState<Open>(null);
  const [query, setQuery] = useState("");
  const [tab, setTab] = useState<PassageTab>("book");
  const [chosenBook, setChosenBook] = useState<string | null>(null);
  const finalFocus = useOpenerFocus(open !== null);

  const selectable = selectableTranslations(translations);
  const translation = selectable.find((candidate) => candidate.id === position?.translationId) ?? selectable[0];
  const books = translation ? selectableBooks(translation) : [];
  const typed = useTypedPassage(open === "passage" ? query : "", translation, books, chapterVerses);
  const control = "flex h-8 min-w-0 items-center gap-1 rounded-lg border border-border bg-background px-2 text-sm hover:bg-accent disabled:opacity-50";

  if (!translation) {
    return onCatalog ? (
      <button type="button" className={control} onClick={onCatalog}>
        {t("Browse Bibles")}
      </button>
    ) : null;
  }

  const currentBook = books.find((book) => book.code === position?.bookCode) ?? books[0];
  const currentChapter =
    position && currentBook && position.bookCode === currentBook.code ? position.chapter : currentBook?.chapters.find((chapter) => chapter > 0) ?? 1;
  const shownBook = books.find((book) => book.code === chosenBook) ?? currentBook;
  const passageText = currentBook
    ? currentChapter === 0
      ? `${currentBook.name} ${t("Introduction")}`
      : `${currentBook.name} ${currentChapter}`
    : "";

  const show = (which: Open) => {
    setQuery("");
    setTab("book");
    setChosenBook(currentBook?.code ?? null);
    setOpen(which);
  };
  const finish = (next: ReaderPosition | null, through?: string | null) => {
    setOpen(null);
    if (next) onPassage(next, through);
  };
  // A typed passage is offered once the Bible is known to have it; one it lacks says so.
  const found = typed.result.kind === "found" ? typed.result : null;
  const typedRow =
    found ? (
      <button
        type="button"
        data-typed-passage=""
        className="mb-1 flex w-full items-center gap-2 rounded-lg bg-accent px-2 py-1.5 text-left text-sm font-medium hover:bg-accent/70"
        onClick={() => finish(found.position, found.through)}
      >
        {fill(t("Open {reference}"), { reference: found.label })}
      </button>
    ) : typed.result.kind === "missing" ? (
      <p role="status" data-typed-missing="" className="mb-1 rounded-lg border border-border px-2 py-1.5 text-sm">
        {fill(t("{reference} is not in {abbreviation}."), { reference: typed.result.label, abbreviation: typed.result.abbreviation })}
      </p>
    ) : null;
  const chooseBook = (book: Book) => {
    setChosenBook(book.code);
    setQuery("");
    setTab("chapter");
  };

  return (
    <div className="flex min-w-0 items-center gap-1.5" data-header-selectors="">
      <button
        type="button"
        className={`${control} font-semibold`}
        disabled={loading}
        aria-label={fill(t("Bible translation: {abbreviation}"), { abbreviation: translation.abbreviation })}
        onClick={() => show("versions")}
        data-translation-button=""
      >
        {translation.abbreviation}
        <ChevronDown className="h-3.5 w-3.5 shrink-0 text-muted-foreground" aria-hidden />
      </button>
      <button type="button" className={`${control} font-medium`} disabled={loading || !currentBook} aria-label={t("Choose book and chapter")} onClick={() => show("passage")} data-passage-button="">
        <span className="truncate">{passageText}</span>
        <ChevronDown className="h-3.5 w-3.5 shrink-0 text-muted-foreground" aria-hidden />
      </button>

      <Dialog.Root open={open !== null} onOpenChange={(next) => !next && setOpen(null)}>
        <Dialog.Portal>
          <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/30" />
          <Dialog.Popup finalFocus={finalFocus}
            className="fixed top-[10vh] left-1/2 z-50 flex max-h-[80vh] w-[min(28rem,calc(100vw-2rem))] -translate-x-1/2 flex-col gap-3 rounded-2xl border border-border bg-popover p-4 text-popover-foreground shadow-2xl outline-none"
            data-header-picker={open ?? ""}
          >
            <div className="flex items-start gap-2">
              <div className="min-w-0 flex-1">
                <Dialog.Title className="font-display text-lg font-semibold">{open === "versions" ? t("Bible versions") : t("Choose book and chapter")}</Dialog.Title>
                <Dialog.Description className="text-sm text-muted-foreground">
                  {open === "versions" ? t("Choose an installed Bible. Your passage stays with you.") : `${translation.name} · ${shownBook?.name ?? ""}`}
                </Dialog.Description>
              </div>
              <Dialog.Close className="grid h-8 w-8 place-items-center rounded-lg text-muted-foreground hover:bg-accent" aria-label={t("Close")}>
                <X className="h-4 w-4" aria-hidden />
              </Dialog.Close>
            </div>

            {open === "versions" && (
              <>
                <SearchField label={t("Search translations")} value={query} onChange={setQuery} />
                <div className="min-h-0 flex-1 overflow-y-auto">
                  <VersionRows
                    translations={matchingTranslations(selectable, query)}
                    currentId={translation.id}
                    onChoose={(target) => finish(positionInTranslation(target, position))}
                  />
                </div>
                {onCatalog && (
                  <button
                    type="button"
                    className="h-9 rounded-lg border border-border text-sm font-medium hover:bg-accent"
                    onClick={() => {
                      setOpen(null);
                      onCatalog();
                    }}
                  >
                    {t("Browse Bibles")}
                  </button>
                )}
              </>
            )}

            {open === "passage" && (
              <Tabs.Root value={tab} onValueChange={(value) => setTab(value as PassageTab)} className="flex min-h-0 flex-1 flex-col gap-2">
                <Tabs.List aria-label={t("Passage picker")} className="flex gap-1 rounded-lg bg-muted p-1">
                  {(["book", "chapter"] as const).map((value) => (
                    <Tabs.Tab
                      key={value}
                      value={value}
                      data-tab={value}
                      className="h-7 flex-1 rounded-md px-2 text-xs font-medium text-muted-foreground data-[active]:bg-background data-[active]:text-foreground data-[active]:shadow-sm"
                    >
                      {value === "book" ? t("Book") : t("Chapter")}
                    </Tabs.Tab>
                  ))}
                </Tabs.List>
                <Tabs.Panel value="book" className="flex min-h-0 flex-1 flex-col gap-2">
                  <SearchField
                    label={t("Search books")}
                    value={query}
                    onChange={setQuery}
                    onEnter={() => {
                      // Enter opens a typed passage once it is checked, else takes the first book listed.
                      void typed.settle().then((checked) => {
                        if (checked.kind === "found") return finish(checked.position, checked.through);
                        if (checked.kind === "missing") return;
                        const first = matchingBooks(books, query)[0];
                        if (first) chooseBook(first);
                      });
                    }}
                  />
                  <div className="min-h-0 flex-1 overflow-y-auto">
                    {typedRow}
                    <BookPicker
                      books={books}
                      currentBook={shownBook?.code ?? null}
                      query={query}
                      renderRow={(book) => (
                        <button
                          type="button"
                          data-book={book.code}
                          aria-current={book.code === shownBook?.code ? "true" : undefined}
                          className="flex w-full items-center justify-between rounded-lg px-2 py-1.5 text-left text-sm hover:bg-accent aria-[current]:font-semibold"
                          onClick={() => chooseBook(book)}
                        >
                          <span>{book.name}</span>
                          <span className="text-xs text-muted-foreground">{book.chapters.filter((number) => number > 0).length}</span>
                        </button>
                      )}
                    />
                  </div>
                </Tabs.Panel>
                <Tabs.Panel value="chapter" className="min-h-0 flex-1 overflow-y-auto">
                  {shownBook && (
                    <>
                      <p className="mb-2 text-sm font-semibold">{shownBook.name}</p>
                      <div className="grid grid-cols-6 gap-1.5">
                        {shownBook.chapters.map((chapter) => {
                          const current = shownBook.code === currentBook?.code && chapter === currentChapter;
                          return (
                            <button
                              key={chapter}
                              type="button"
                              data-chapter={chapter}
                              aria-current={current ? "true" : undefined}
                              className="h-9 rounded-lg border border-border text-sm hover:bg-accent aria-[current]:border-primary aria-[current]:bg-primary aria-[current]:text-primary-foreground"
                              onClick={() => finish({ translationId: translation.id, bookCode: shownBook.code, chapter })}
                            >
                              {chapter === 0 ? t("Intro") : chapter}
                            </button>
                          );
                        })}
                      </div>
                    </>
                  )}
                </Tabs.Panel>
              </Tabs.Root>
            )}
          </Dialog.Popup>
        </Dialog.Portal>
      </Dialog.Root>
    </div>
  );
}

function SearchField({ label, value, onChange, onEnter }: { label: string; value: string; onChange: (value: string) => void; onEnter?: () => void }) {
  return (
    <label className="flex h-9 shrink-0 items-center gap-2 rounded-lg border border-input bg-background px-2">
      <Search className="h-3.5 w-3.5 text-muted-foreground" aria-hidden />
      <input
        autoFocus
        className="min-w-0 flex-1 bg-transparent text-sm outline-none"
        placeholder={label}
        aria-label={label}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== "Enter" || !onEnter) return;
          event.preventDefault();
          onEnter();
        }}
      />
    </label>
  );
}

function VersionRows({ translations, currentId, onChoose }: { translations: readonly Translation[]; currentId: number; onChoose: (translation: Translation) => void }) {
  const { t } = useTranslation();
  if (translations.length === 0) return <p className="px-2 py-6 text-center text-sm text-muted-foreground">{t("No matching translations")}</p>;
  return (
    <ul className="flex flex-col">
      {translations.map((candidate) => (
        <li key={candidate.id}>
          <button
            type="button"
            data-translation={candidate.id}
            aria-current={candidate.id === currentId ? "true" : undefined}
            className="flex w-full items-center gap-3 rounded-lg px-2 py-2 text-left hover:bg-accent"
            onClick={() => onChoose(candidate)}
          >
            <span className="w-14 shrink-0 text-sm font-semibold">{candidate.abbreviation}</span>
            <span className="min-w-0 flex-1">
              <span className="block truncate text-sm" lang={candidate.language} dir={candidate.direction === "rtl" ? "rtl" : undefined}>
                {candidate.name}
              </span>
              <span className="block text-xs text-muted-foreground">{languageName(candidate.language)}</span>
            </span>
            {candidate.id === currentId && <Check className="h-4 w-4 shrink-0 text-primary" aria-hidden />}
          </button>
        </li>
      ))}
    </ul>
  );
}
