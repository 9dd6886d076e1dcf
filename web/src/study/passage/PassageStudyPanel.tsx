// The passage study pane: for one verse of an open chapter, its Strong's tags and dictionary
// entries (with the lexicon edition card), its cross references (with the treasury edition
// card), its passage commentaries and the same verse in every installed Bible. Everything comes from the native study
// commands; what is not installed offers its download through the one download controller.
// The reference passages, the download cards, the lexicon lookup and the version comparison have
// their own files beside this one.

import { useCallback, useContext, useEffect, useMemo, useRef, useState } from "react";
import SquareArrowOutUpRight from "lucide-react/icons/square-arrow-up-right-exit";
import { getChapter } from "../../native/commands";
import { errorText } from "../../native/errors";
import type { Translation } from "../../native/types";
import { fill, useTranslation } from "../../preferences/i18n";
import { buildVerseIndex } from "../../reader/verseIndex";
import type { Chapter } from "../../reader/content";
import type { DownloadController } from "../../downloads/downloadController";
import { standardBook } from "../../native/books";
import { ShellStoresContext } from "../../shared/ShellStores";
import { HighlightableText } from "./HighlightableText";
import { emphasisOf } from "../emphasis";
import type { StudyVerseActions } from "./StudyVerses";
import { chapterCache, type ReadChapter } from "./referencePassage";
import { getPassageStudy, mergeStudies, studyEditions, verseLabelNumbers, type MergedStudy } from "./studyData";
import { CompareVersions } from "./CompareVersions";
import { LexiconLookup } from "./LexiconLookup";
import { ReferencePassageView, TreasuryLink, type PassageSources } from "./ReferencePassages";
import { EditionCard, PackageCard } from "./StudyDownloads";
import { useStudyToolsOffered } from "./studyOffer";
import type { StudyPosition } from "./studyPosition";
import { CommentariesPanel } from "../commentaries/CommentariesPanel";

export type PassageStudyTool = "strongs" | "references" | "commentaries" | "compare";

export type { StudyPosition } from "./studyPosition";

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
  /** Only an active panel loads its commentaries (a hidden tab does not). */
  active?: boolean;
}

const tools: ReadonlyArray<{ tool: PassageStudyTool; label: string }> = [
  { tool: "strongs", label: "Strong’s" },
  { tool: "references", label: "Cross-references" },
  { tool: "commentaries", label: "Commentaries" },
  { tool: "compare", label: "Compare versions" },
];

export function PassageStudyPanel({ position, translations, downloads, tool: requested = "strongs", onVerseChange, onToolChange, onOpenReference, verseActions, standalone = false, onOpenInOwnTab, active = true }: Props) {
  const { t } = useTranslation();
  const offered = useStudyToolsOffered();
  const [chosen, setTool] = useState<PassageStudyTool>(requested);
  useEffect(() => setTool(requested), [requested]);
  // A tool this build no longer offers (a tab restored from a workspace saved when it did)
  // shows the Strong's tool in its place.
  const tool = offered.includes(chosen) ? chosen : "strongs";
  const shownTools = tools.filter((entry) => offered.includes(entry.tool));
  const [labels, setLabels] = useState<string[]>([]);
  const [verse, setVerse] = useState<string>(position?.verse ?? "1");
  const [error, setError] = useState("");
  const installed = translations.find((candidate) => candidate.id === position?.translationId);
  const translation = installed ?? translations[0];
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
      {/* The tools and the verse stay in reach while the person reads down a long tool; one row
          where they fit, so that a short pane keeps room for the tool itself. */}
      <div className="sticky top-0 z-10 flex flex-wrap items-center gap-x-3 gap-y-2 border-b border-border bg-background pb-2 pt-3" data-study-tools="">
        {standalone ? (
          <h2 className="flex-1 font-display text-base font-semibold">{t(tools.find((entry) => entry.tool === tool)!.label)}</h2>
        ) : (
          <div className="flex min-w-64 flex-1 items-center gap-1">
            <div role="tablist" className="flex flex-1 gap-1 overflow-x-auto">
              {shownTools.map((entry) => (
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
      </div>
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
      ) : tool === "commentaries" ? (
        // Commentaries need the verse to be one of the chapter's labels and its Bible installed.
        labels.includes(verse) && installed ? (
          <CommentariesPanel bookCode={position.bookCode} chapter={position.chapter} verse={verse} bible={{ abbreviation: installed.abbreviation, language: installed.language }} downloads={downloads} active={active} />
        ) : null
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
  const studyFacts = useContext(ShellStoresContext)?.study;

  useEffect(() => {
    if (numbers.length === 0) return;
    const load = ++guard.current;
    setStudy(null);
    Promise.all(numbers.map((number) => getPassageStudy(position.bookCode, position.chapter, number))).then(
      (replies) => {
        // Each reply also says what the library holds as a whole (an install shows here first).
        if (replies[0]) studyFacts?.apply(replies[0]);
        if (load === guard.current) setStudy(mergeStudies(replies, numbers, bookName));
      },
      (failure) => load === guard.current && onError(errorText(failure)),
    );
  }, [numbers, position.bookCode, position.chapter, bookName, onError, revision, studyFacts]);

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
                <HighlightableText
                  identity={`strongs/${entry.number}/definition`}
                  text={entry.definition}
                  label={entry.number}
                  emphasis={emphasisOf(entry.emphasis, "definition", entry.definition)}
                />
              </p>
              {entry.pronunciation && (
                <p>
                  {t("Pronunciation:")} {entry.pronunciation}
                </p>
              )}
              {entry.usage && (
                <p>
                  {t("KJV usage:")}{" "}
                  <HighlightableText
                    identity={`strongs/${entry.number}/usage`}
                    text={entry.usage}
                    label={t("KJV usage:")}
                    emphasis={emphasisOf(entry.emphasis, "usage", entry.usage)}
                  />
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
