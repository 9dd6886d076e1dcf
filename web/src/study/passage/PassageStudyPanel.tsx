// The passage study pane: for one verse of an open chapter, its Strong's tags and dictionary
// entries (with the lexicon edition card), its cross references (with the treasury edition
// card) and the same verse in every installed Bible. Everything comes from the native study
// commands; what is not installed offers its download through the one download controller.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { SquareArrowOutUpRight } from "lucide-react";
import { getChapter } from "../../native/commands";
import { errorText } from "../../native/errors";
import type { Translation } from "../../native/types";
import { fill, useTranslation } from "../../preferences/i18n";
import { placeVerseLabels } from "../../reader/verseLabels";
import { buildVerseIndex } from "../../reader/verseIndex";
import type { Chapter } from "../../reader/content";
import { DownloadProgressView } from "../../downloads/DownloadProgressView";
import { isCancellation, type DownloadController } from "../../downloads/downloadController";
import { useStore } from "../../stores/store";
import { standardBook } from "../../native/books";
import { HighlightableText } from "./HighlightableText";
import { StudyVerseList, type StudyVerseActions } from "./StudyVerses";
import { chapterCache, loadReferencePassage, type ReadChapter, type ReferencePassage } from "./referencePassage";
import {
  editionAvailable,
  getPassageStudy,
  getStepLexicon,
  hostedStudyPackage,
  mergeStudies,
  sizeMb,
  studyEditions,
  verseLabelNumbers,
  type CrossReference,
  type LexiconSense,
  type MergedStudy,
  type StudyEdition,
} from "./studyData";

export type PassageStudyTool = "strongs" | "references" | "compare";

export interface StudyPosition {
  translationId: number;
  bookCode: string;
  chapter: number;
  verse?: string;
}

interface Props {
  position: StudyPosition | null;
  translations: readonly Translation[];
  downloads: DownloadController;
  tool?: PassageStudyTool;
  onVerseChange?: (verse: string) => void;
  onToolChange?: (tool: PassageStudyTool) => void;
  /** Opens a reference ("JHN 3:16") in the reader, resolved in the given translation. */
  onOpenReference?: (reference: string, translationId: number) => Promise<void>;
  /** The reader's verse actions, offered on the verses of cross references. */
  verseActions?: StudyVerseActions;
  /** One tool only: a heading with its name instead of the tool switcher. */
  standalone?: boolean;
  /** Where the host can, the switcher offers to open the current tool at the chosen verse in its own tab. */
  onOpenInOwnTab?: (tool: PassageStudyTool, verse: string) => void;
}

const tools: ReadonlyArray<{ tool: PassageStudyTool; label: string }> = [
  { tool: "strongs", label: "Strong’s" },
  { tool: "references", label: "Cross-references" },
  { tool: "compare", label: "Compare versions" },
];

const card = "flex flex-col gap-2 rounded-xl border border-border p-3";
const buttonClass = "h-8 rounded-lg bg-primary px-3 text-sm font-medium text-primary-foreground disabled:opacity-60";

export function PassageStudyPanel({ position, translations, downloads, tool: requested = "strongs", onVerseChange, onToolChange, onOpenReference, verseActions, standalone = false, onOpenInOwnTab }: Props) {
  const { t } = useTranslation();
  const [tool, setTool] = useState<PassageStudyTool>(requested);
  useEffect(() => setTool(requested), [requested]);
  const [labels, setLabels] = useState<string[]>([]);
  const [verse, setVerse] = useState<string>(position?.verse ?? "1");
  const [error, setError] = useState("");
  const translation = translations.find((candidate) => candidate.id === position?.translationId) ?? translations[0];
  const bookName = useCallback(
    (code: string) => translation?.books.find((book) => book.code === code)?.name ?? standardBook(code)?.name ?? code,
    [translation],
  );
  // Reference passages read each chapter once while the installed Bibles stay the same.
  const read = useMemo<ReadChapter>(
    () => chapterCache((translationId, bookCode, chapter) => getChapter<Chapter>({ translationId, bookCode, chapter })),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [translations],
  );

  useEffect(() => {
    if (!position) return;
    let live = true;
    getChapter<Chapter>({ translationId: position.translationId, bookCode: position.bookCode, chapter: position.chapter }).then(
      (chapter) => {
        if (!live) return;
        const order = buildVerseIndex(chapter.content).order;
        setLabels(order);
        setVerse(position.verse && order.includes(position.verse) ? position.verse : (order[0] ?? "1"));
      },
      (failure) => live && setError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [position]);

  if (!position) return <p className="text-sm text-muted-foreground">{t("Open a Bible chapter to study a passage.")}</p>;
  return (
    <section className="flex flex-col gap-3" aria-label={t("Passage study")}>
      {standalone ? (
        <h2 className="font-display text-base font-semibold">{t(tools.find((entry) => entry.tool === tool)!.label)}</h2>
      ) : (
        <div className="flex items-center gap-1">
          <div role="tablist" className="flex flex-1 gap-1 overflow-x-auto">
            {tools.map((entry) => (
              <button
                key={entry.tool}
                role="tab"
                type="button"
                aria-selected={tool === entry.tool}
                className="rounded-lg px-3 py-1.5 text-sm aria-selected:bg-accent aria-selected:font-medium"
                onClick={() => {
                  setTool(entry.tool);
                  onToolChange?.(entry.tool);
                }}
              >
                {t(entry.label)}
              </button>
            ))}
          </div>
          {onOpenInOwnTab && (
            <button
              type="button"
              className="grid h-8 w-8 shrink-0 place-items-center rounded-lg text-muted-foreground hover:bg-accent"
              aria-label={t("Open study tool in its own tab")}
              title={t("Open study tool in its own tab")}
              onClick={() => onOpenInOwnTab(tool, verse)}
            >
              <SquareArrowOutUpRight className="h-4 w-4" aria-hidden />
            </button>
          )}
        </div>
      )}
      <label className="flex items-center gap-2 text-sm">
        {t("Study verse")}
        <select
          className="rounded-md border border-border bg-background px-2 py-1"
          value={verse}
          onChange={(event) => {
            setVerse(event.target.value);
            onVerseChange?.(event.target.value);
          }}
        >
          {(labels.length ? labels : [verse]).map((label) => (
            <option key={label} value={label}>
              {fill(t("Verse {label}"), { label })}
            </option>
          ))}
        </select>
      </label>
      {error && (
        <div role="alert" className="flex items-start justify-between gap-2 rounded-xl border border-destructive/40 bg-destructive/10 p-3 text-sm">
          <span>{error}</span>
          <button type="button" className="text-xs" onClick={() => setError("")}>
            {t("Dismiss")}
          </button>
        </div>
      )}
      {tool === "compare" ? (
        <CompareVersions position={position} verse={verse} translations={translations} onOpenReference={onOpenReference} verseActions={verseActions} />
      ) : (
        <NumberedTool
          tool={tool}
          position={position}
          verse={verse}
          bookName={bookName}
          downloads={downloads}
          onError={setError}
          passages={{ translations, read, onOpen: onOpenReference, actions: verseActions }}
        />
      )}
    </section>
  );
}

function NumberedTool(props: {
  tool: "strongs" | "references";
  position: StudyPosition;
  verse: string;
  bookName: (code: string) => string;
  downloads: DownloadController;
  onError: (text: string) => void;
  passages: PassageSources;
}) {
  const { t } = useTranslation();
  const { position, verse, bookName, downloads, onError, passages } = props;
  const numbers = useMemo(() => verseLabelNumbers(verse), [verse]);
  const [study, setStudy] = useState<MergedStudy | null>(null);
  const [revision, setRevision] = useState(0);
  const guard = useRef(0);

  useEffect(() => {
    if (numbers.length === 0) return;
    const load = ++guard.current;
    setStudy(null);
    Promise.all(numbers.map((number) => getPassageStudy(position.bookCode, position.chapter, number))).then(
      (replies) => load === guard.current && setStudy(mergeStudies(replies, numbers, bookName)),
      (failure) => load === guard.current && onError(errorText(failure)),
    );
  }, [numbers, position.bookCode, position.chapter, bookName, onError, revision]);

  const reload = () => setRevision((value) => value + 1);
  if (numbers.length === 0) return <p className="text-sm">{t("This verse label has no verified mapping to the study numbering.")}</p>;
  if (!study) return <p className="text-sm text-muted-foreground">{t("Loading study data…")}</p>;
  if (!study.installed) return <PackageCard downloads={downloads} onDone={reload} onError={onError} />;

  const attribution = (
    <details className="text-xs text-muted-foreground">
      <summary>{t("Source & attribution")}</summary>
      <p>{study.attribution}</p>
    </details>
  );
  if (props.tool === "references") {
    return (
      <div className="flex flex-col gap-3">
        <p className="text-sm text-muted-foreground">
          {t("References use KJV verse numbering. Check the numbering when editions differ. Longer ranges open at their first verse.")}
        </p>
        {study.references.length === 0 ? (
          <p className="text-sm">{t("No cross-references are available for this verse.")}</p>
        ) : (
          <div className="flex flex-col gap-2">
            {study.references.map(({ label, reference }) => (
              <ReferencePassageView key={label} label={label} reference={reference} sourceId={position.translationId} sources={passages} />
            ))}
          </div>
        )}
        <EditionCard edition={studyEditions[0]} study={study} downloads={downloads} onDone={reload} onError={onError}>
          {study.treasury.map(({ verse: number, parts }) =>
            parts.length === 0 ? (
              <p key={number} className="text-sm">{t("No Treasury entry for this verse.")}</p>
            ) : (
              <p key={number} className="text-sm">
                {parts.map((part, i) =>
                  part[1] ? (
                    <TreasuryLink key={i} text={part[0]} reference={part[1]} sourceId={position.translationId} onOpen={passages.onOpen} />
                  ) : (
                    <span key={i}>{part[0]}</span>
                  ),
                )}
              </p>
            ),
          )}
        </EditionCard>
        {attribution}
      </div>
    );
  }
  const first = numbers[0];
  return (
    <div className="flex flex-col gap-3">
      <p className="text-sm text-muted-foreground">
        {fill(t("Strong’s tags for the KJV passage at {chapter}:{verse}. Use the quoted KJV text alongside your Bible; tags apply to the whole verse."), {
          chapter: position.chapter,
          verse: numbers.length > 1 ? `${first}-${numbers[numbers.length - 1]}` : first,
        })}
      </p>
      {study.tagged.map((tagged) => (
        <blockquote key={tagged.verse} className="border-l-2 border-primary pl-3 text-sm" aria-label={`KJV · ${tagged.chapter}:${tagged.verse}`}>
          <HighlightableText
            identity={`strongs/kjv/${tagged.bookCode}/${tagged.chapter}/${tagged.verse}`}
            text={`${tagged.verse} ${tagged.text}`}
            label={`KJV · ${tagged.chapter}:${tagged.verse}`}
          />
        </blockquote>
      ))}
      {study.entries.length === 0 ? (
        <p className="text-sm">{t("No dictionary entries are available for this verse.")}</p>
      ) : (
        <div className="flex flex-col gap-1">
          {study.entries.map((entry) => (
            <details key={entry.number} className="rounded-lg border border-border px-3 py-2 text-sm">
              <summary>
                <span className="font-medium">{entry.number}</span> {entry.lemma} <span className="italic">{entry.transliteration}</span>
              </summary>
              <p className="mt-1">
                <HighlightableText identity={`strongs/${entry.number}/definition`} text={entry.definition} label={entry.number} />
              </p>
              {entry.pronunciation && (
                <p>
                  {t("Pronunciation:")} {entry.pronunciation}
                </p>
              )}
              {entry.usage && (
                <p>
                  {t("KJV usage:")} <HighlightableText identity={`strongs/${entry.number}/usage`} text={entry.usage} label={t("KJV usage:")} />
                </p>
              )}
            </details>
          ))}
        </div>
      )}
      <EditionCard edition={studyEditions[1]} study={study} downloads={downloads} onDone={reload} onError={onError}>
        <LexiconLookup numbers={[...new Set(study.tagged.flatMap((tagged) => tagged.numbers))]} onError={onError} />
      </EditionCard>
      {attribution}
    </div>
  );
}

interface PassageSources {
  translations: readonly Translation[];
  read: ReadChapter;
  onOpen?: (reference: string, translationId: number) => Promise<void>;
  actions?: StudyVerseActions;
}

/** Opens a reference and keeps the failure to show beside the control that asked. */
function useOpener(onOpen: PassageSources["onOpen"], sourceId: number) {
  const [failure, setFailure] = useState("");
  const open = onOpen
    ? (reference: string) => {
        setFailure("");
        onOpen(reference, sourceId).catch((error) => setFailure(errorText(error)));
      }
    : undefined;
  return { open, failure };
}

function TreasuryLink({ text, reference, sourceId, onOpen }: { text: string; reference: string; sourceId: number; onOpen: PassageSources["onOpen"] }) {
  const { t } = useTranslation();
  const { open, failure } = useOpener(onOpen, sourceId);
  if (!open) return <span>{text}</span>;
  return (
    <>
      <button type="button" className="text-primary underline" aria-label={fill(t("Open {reference} in study pane"), { reference })} onClick={() => open(reference)}>
        {text}
      </button>
      {failure && <span role="alert" className="ml-1 text-xs text-destructive">{failure}</span>}
    </>
  );
}

function ReferencePassageView({ label, reference, sourceId, sources }: { label: string; reference: CrossReference; sourceId: number; sources: PassageSources }) {
  const { t } = useTranslation();
  const [full, setFull] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [state, setState] = useState<{ passage: ReferencePassage | null; error: string }>({ passage: null, error: "" });
  const { open, failure } = useOpener(sources.onOpen, sourceId);
  const { translations, read } = sources;

  useEffect(() => {
    let live = true;
    loadReferencePassage(reference, translations, sourceId, read, full).then(
      (passage) => live && setState({ passage, error: "" }),
      (error) => live && setState({ passage: null, error: errorText(error) }),
    );
    return () => {
      live = false;
    };
  }, [reference, translations, sourceId, read, full, attempt]);

  const { passage, error } = state;
  const heading = passage ? `${label} · ${passage.translation.abbreviation}` : label;
  const start = `${reference.start.bookCode} ${reference.start.chapter}:${reference.start.verse}`;
  const nameIn = (code: string) => passage?.translation.books.find((book) => book.code === code)?.name ?? standardBook(code)?.name ?? code;
  const verseNumber = (shown: ReferencePassage["verses"][number]) =>
    `${passage?.spansBooks ? `${nameIn(shown.bookCode)} ` : ""}${passage?.spansChapters ? `${shown.chapter}:` : ""}${shown.label}`;
  return (
    <article className={card} aria-label={label}>
      {open ? (
        <button type="button" className="self-start text-left font-medium text-primary hover:underline" onClick={() => open(start)}>
          {heading}
        </button>
      ) : (
        <h3 className="font-medium">{heading}</h3>
      )}
      {failure && <p role="alert" className="text-xs text-destructive">{failure}</p>}
      {error ? (
        <div role="alert" className="flex items-center gap-2 text-sm">
          <span>{error}</span>
          <button type="button" className="rounded-md border border-border px-2 py-0.5 text-xs" onClick={() => setAttempt((value) => value + 1)}>
            {t("Retry")}
          </button>
        </div>
      ) : !passage ? (
        <p className="text-sm text-muted-foreground">{t("Loading passage…")}</p>
      ) : (
        <>
          {sources.actions ? (
            <StudyVerseList
              actions={sources.actions}
              empty={t("The source retains an empty verse here.")}
              items={passage.verses.map((shown) => ({
                verse: {
                  translationId: passage.translation.id,
                  bookCode: shown.bookCode,
                  chapter: shown.chapter,
                  bookName: nameIn(shown.bookCode),
                  abbreviation: passage.translation.abbreviation,
                  direction: passage.translation.direction,
                  language: passage.translation.language,
                  verse: shown.label,
                  text: shown.text,
                },
                number: verseNumber(shown),
              }))}
            />
          ) : (
            <div className="flex flex-col gap-1 text-sm">
              {passage.verses.map((shown) => (
                <p key={`${shown.bookCode}/${shown.chapter}/${shown.label}`}>
                  <sup className="mr-1 font-medium">{verseNumber(shown)}</sup>
                  {shown.text || <span className="italic text-muted-foreground">{t("The source retains an empty verse here.")}</span>}
                </p>
              ))}
            </div>
          )}
          {passage.incomplete && <p className="text-xs text-muted-foreground">{t("Some verses in this range are unavailable in this edition.")}</p>}
          {passage.hasMore && (
            <button type="button" className="self-start rounded-md border border-border px-2 py-1 text-xs" onClick={() => setFull(true)}>
              {t("Show full range")}
            </button>
          )}
        </>
      )}
    </article>
  );
}

function useDownload(downloads: DownloadController, onDone: () => void, onError: (text: string) => void) {
  const { active } = useStore(downloads);
  const start = (run: () => Promise<unknown>) =>
    run().then(onDone, (failure) => {
      if (!isCancellation(failure)) onError(errorText(failure));
    });
  return { busy: active !== null, start };
}

function PackageCard({ downloads, onDone, onError }: { downloads: DownloadController; onDone: () => void; onError: (text: string) => void }) {
  const { t } = useTranslation();
  const { busy, start } = useDownload(downloads, onDone, onError);
  return (
    <div className={card}>
      <h3 className="font-medium">{t("Add Strong’s and cross-references")}</h3>
      <p className="text-sm">{t("Save the dictionary, KJV verse tags and cross-references once, then use them alongside any Bible offline.")}</p>
      {hostedStudyPackage ? (
        <button type="button" className={buttonClass} disabled={busy} onClick={() => start(() => downloads.study())}>
          {fill(t("Save study resources · {size} MB"), { size: sizeMb(hostedStudyPackage.downloadBytes) })}
        </button>
      ) : (
        <p className="text-sm text-muted-foreground">{t("Resource downloads are being prepared.")}</p>
      )}
      <DownloadProgressView controller={downloads} targetId="kjv-study" />
    </div>
  );
}

function EditionCard(props: {
  edition: StudyEdition;
  study: MergedStudy;
  downloads: DownloadController;
  onDone: () => void;
  onError: (text: string) => void;
  children: React.ReactNode;
}) {
  const { t } = useTranslation();
  const { edition, study, downloads } = props;
  const { busy, start } = useDownload(downloads, props.onDone, props.onError);
  const [open, setOpen] = useState(false);
  if (study.installedEditions.includes(edition.id)) {
    return (
      <details className={card} onToggle={(event) => setOpen((event.target as HTMLDetailsElement).open)}>
        <summary className="font-medium">{edition.name}</summary>
        {open && props.children}
        <p className="text-xs text-muted-foreground">{edition.attribution}</p>
      </details>
    );
  }
  return (
    <div className={card}>
      <h3 className="font-medium">{edition.name}</h3>
      {editionAvailable(edition) ? (
        <button type="button" className={buttonClass} disabled={busy} onClick={() => start(() => downloads.studyEdition(edition.id, edition.name))}>
          {fill(t("Download · {size} MB"), { size: sizeMb(edition.downloadBytes) })}
        </button>
      ) : (
        <p className="text-sm text-muted-foreground">{t("This study edition is not available yet.")}</p>
      )}
      <DownloadProgressView controller={downloads} targetId={edition.id} />
    </div>
  );
}

function LexiconLookup({ numbers, onError }: { numbers: string[]; onError: (text: string) => void }) {
  const { t } = useTranslation();
  const [senses, setSenses] = useState<LexiconSense[] | null>(null);
  const [typed, setTyped] = useState("");
  const [looked, setLooked] = useState("");
  const lookUp = useCallback(
    (number: string) => {
      setSenses(null);
      setLooked(number);
      getStepLexicon(number).then(setSenses, (failure) => onError(errorText(failure)));
    },
    [onError],
  );
  useEffect(() => {
    if (numbers[0]) lookUp(numbers[0]);
  }, [numbers, lookUp]);
  return (
    <div className="flex flex-col gap-2 text-sm">
      <div className="flex flex-wrap gap-1">
        {numbers.map((number) => (
          <button key={number} type="button" className="rounded-md border border-border px-2 py-0.5" onClick={() => lookUp(number)}>
            {number}
          </button>
        ))}
      </div>
      <form
        className="flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          lookUp(typed.trim().toUpperCase());
        }}
      >
        <input aria-label={t("Strong’s number")} placeholder="G3056 / H430" value={typed} onChange={(event) => setTyped(event.target.value)} className="rounded-md border border-border px-2" />
        <button type="submit" className={buttonClass}>
          {t("Look up")}
        </button>
      </form>
      {senses?.length === 0 && <p>{t("No STEPBible entries for this number.")}</p>}
      {senses?.map((sense, i) => (
        <details key={`${sense.tag}/${i}`} open={senses.length === 1} className="rounded-lg border border-border px-3 py-2">
          <summary>
            {sense.lemma} · {sense.gloss} {sense.tag.split(" ")[0]}
          </summary>
          <p>
            {sense.transliteration} · {sense.morphology} · {sense.tag} {sense.related}
          </p>
          <p className="whitespace-pre-line">
            <HighlightableText identity={`step/${looked}/${sense.tag}/${i}`} text={sense.definition} label={sense.lemma} />
          </p>
        </details>
      ))}
    </div>
  );
}

interface CompareRow {
  translation: Translation;
  /** The labels that hold the verse in this Bible, and their texts; null when it has none. */
  verses: Array<{ label: string; text: string }> | null;
  error?: string;
}

function CompareVersions({ position, verse, translations, onOpenReference, verseActions }: { position: StudyPosition; verse: string; translations: readonly Translation[]; onOpenReference?: Props["onOpenReference"]; verseActions?: StudyVerseActions }) {
  const { t } = useTranslation();
  const [rows, setRows] = useState<CompareRow[] | null>(null);
  const [failure, setFailure] = useState("");
  useEffect(() => {
    let live = true;
    setRows(null);
    Promise.all(
      translations.map(async (translation): Promise<CompareRow> => {
        if (!translation.books.some((book) => book.code === position.bookCode)) return { translation, verses: null };
        try {
          const chapter = await getChapter<Chapter>({ translationId: translation.id, bookCode: position.bookCode, chapter: position.chapter });
          const index = buildVerseIndex(chapter.content);
          // The same label, else the labels whose numbers cover the verse's number or range.
          const labels = placeVerseLabels([verse], index.order);
          return { translation, verses: labels && labels.map((label) => ({ label, text: index.texts.get(label) ?? "" })) };
        } catch (error) {
          return { translation, verses: null, error: errorText(error) };
        }
      }),
    ).then((made) => live && setRows(made));
    return () => {
      live = false;
    };
  }, [translations, position.bookCode, position.chapter, verse]);
  const read = (translation: Translation, label: string) => {
    setFailure("");
    onOpenReference?.(`${position.bookCode} ${position.chapter}:${label}`, translation.id).catch((error) => setFailure(errorText(error)));
  };
  return (
    <div className="flex flex-col gap-2">
      <p className="text-sm text-muted-foreground">{t("Compare the same verse numbers in your installed Bibles. Some editions use different numbering.")}</p>
      {translations.length < 2 && <p className="text-sm">{t("Add another Bible from the catalog to compare versions.")}</p>}
      {failure && <p role="alert" className="text-sm text-destructive">{failure}</p>}
      {!rows ? (
        <p className="text-sm text-muted-foreground">{t("Loading versions…")}</p>
      ) : (
        rows.map(({ translation, verses, error }) => {
          const numbered = !!verses && verses.length > 1;
          const bookName = translation.books.find((book) => book.code === position.bookCode)?.name ?? position.bookCode;
          return (
            <article key={translation.id} className={card} data-compare-translation={translation.abbreviation}>
              <div className="flex items-start justify-between gap-2">
                <div>
                  <h3 className="font-medium">{translation.name}</h3>
                  <p className="text-xs text-muted-foreground">{`${translation.abbreviation} · ${position.chapter}:${verses ? verses.map((entry) => entry.label).join(", ") : verse}`}</p>
                </div>
                {verses && onOpenReference && (
                  <button type="button" className="h-7 shrink-0 rounded-md border border-border px-2 text-xs hover:bg-accent" onClick={() => read(translation, verses[0].label)}>
                    {t("Read passage")}
                  </button>
                )}
              </div>
              {error ? (
                <p role="alert" className="text-sm">{error}</p>
              ) : !verses ? (
                <p className="text-sm">{t("This passage is unavailable in this edition.")}</p>
              ) : verseActions ? (
                <StudyVerseList
                  actions={verseActions}
                  empty={t("The source retains an empty verse here.")}
                  items={verses.map((entry) => ({
                    verse: {
                      translationId: translation.id,
                      bookCode: position.bookCode,
                      chapter: position.chapter,
                      bookName,
                      abbreviation: translation.abbreviation,
                      direction: translation.direction,
                      language: translation.language,
                      verse: entry.label,
                      text: entry.text,
                    },
                    number: numbered ? entry.label : null,
                  }))}
                />
              ) : (
                <div className="flex flex-col gap-1 text-sm">
                  {verses.map((entry) => (
                    <p key={entry.label}>
                      {numbered && <sup className="mr-1 font-medium">{entry.label}</sup>}
                      {entry.text || <span className="italic text-muted-foreground">{t("The source retains an empty verse here.")}</span>}
                    </p>
                  ))}
                </div>
              )}
            </article>
          );
        })
      )}
    </div>
  );
}
