// The two-pane split of the mobile layout: the primary reader and one secondary view, with a
// divider, linked passages and synchronised scrolling between the two Bible panes. Passages
// followed from a study tool, a note citation or the audio player open in the secondary pane; a
// verse's study tool opens the word study at that verse.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { ResourcesPanel, type ResourceLocation, type RestoredResourceScroll } from "../documents/ResourcesPanel";
import type { PdfQuotation } from "../documents/PdfViewer";
import { pdfQuotationBlocks } from "../documents/pdfQuotation";
import { useDownloads } from "../downloads/DownloadsContext";
import type { Translation } from "../native/types";
import { useNoteEditors } from "../notes/NoteEditors";
import { NotesView } from "../notes/NotesPage";
import { fill, useTranslation } from "../preferences/i18n";
import { ReaderView, type RestoredScroll } from "../reader/ReaderView";
import { resolveReference } from "../reader/referenceResolver";
import type { StudyTool } from "../reader/SelectionBar";
import type { SelectedVerse } from "../reader/verseActions";
import type { ReaderPosition } from "../pickers/visitHistory";
import type { HighlightStore } from "../stores/highlightStore";
import type { LibraryStore } from "../stores/libraryStore";
import type { NotesStore } from "../stores/notesStore";
import { PassageStudyPanel, type StudyPosition } from "../study/passage/PassageStudyPanel";
import { useStudyToolsOffered } from "../study/passage/studyOffer";
import { readSnapshotPosition, secondaryViews, type SecondaryView, type SnapshotPosition, type WorkspaceSnapshot } from "./model";
import { ScrollSync } from "./scrollSync";
import { verseProgress } from "../reader/versePlace";
import { setSplitViewFlags } from "./splitViewFlags";
import { Separator } from "./WorkspaceSplit";
import { offerWorkspaceControl } from "./workspaceControl";
import { subscribeStudyRequests, takeStudyRequest } from "../shared/studyRequest";

export interface TwoPaneSplitProps {
  snapshot: WorkspaceSnapshot;
  onChange: (change: (snapshot: WorkspaceSnapshot) => WorkspaceSnapshot) => void;
  active: boolean;
  translations: readonly Translation[];
  library: LibraryStore;
  highlights: HighlightStore;
  notes: NotesStore;
  onPrimaryPosition: (position: ReaderPosition) => void;
  onOpenCatalog: () => void;
  onOpenSettings: () => void;
  onMessage: (text: string) => void;
  /** Increased whenever a snapshot is applied, so that the panes take its passages and scroll. */
  revision: number;
}

const same = (a: SnapshotPosition | null, b: SnapshotPosition | null) =>
  !!a && !!b && a.translationId === b.translationId && a.bookCode === b.bookCode && a.chapter === b.chapter && a.verse === b.verse;

/** The same book and chapter (and verse) in a translation, or null when it lacks them. */
export function samePassageIn(translation: Translation | undefined, position: SnapshotPosition): SnapshotPosition | null {
  const book = translation?.books.find((candidate) => candidate.code === position.bookCode);
  return translation && book && book.chapters.includes(position.chapter) ? { ...position, translationId: translation.id } : null;
}

export function TwoPaneSplit(props: TwoPaneSplitProps) {
  const { t } = useTranslation();
  const { snapshot, onChange, translations } = props;
  const box = useRef<HTMLDivElement>(null);
  const [boxWidth, setBoxWidth] = useState(0);
  const [painted, setPainted] = useState<number | null>(null);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setBoxWidth(element.getBoundingClientRect().width);
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => observer?.disconnect();
  }, []);
  const sideBySide = snapshot.direction === "horizontal" || (snapshot.direction === "auto" && boxWidth >= 720);
  const width = painted ?? snapshot.width;

  // Passages handed to each reader: from a snapshot, from linking, from "Match Bible passage".
  const [requests, setRequests] = useState<{ primary: ReaderPosition | null; secondary: ReaderPosition | null }>({ primary: null, secondary: null });
  const restores = useMemo<{ primary: RestoredScroll | null; secondary: RestoredScroll | null }>(
    () => ({
      primary: snapshot.primary ? { revision: props.revision, progress: snapshot.scroll.primary, position: snapshot.primary } : null,
      secondary: snapshot.secondary ? { revision: props.revision, progress: snapshot.scroll.secondary, position: snapshot.secondary } : null,
    }),
    // Only a newly applied snapshot restores scroll.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [props.revision],
  );
  useEffect(() => {
    setRequests({ primary: snapshot.primary ? { ...snapshot.primary } : null, secondary: snapshot.secondary ? { ...snapshot.secondary } : null });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.revision]);

  const linking = useRef(false);
  const follow = useCallback(
    (side: "primary" | "secondary", position: SnapshotPosition, current: WorkspaceSnapshot) => {
      const other = side === "primary" ? "secondary" : "primary";
      const otherPosition = current[other];
      if (!otherPosition) return;
      const translation = translations.find((candidate) => candidate.id === otherPosition.translationId);
      const target = samePassageIn(translation, position);
      if (!target) {
        props.onMessage(fill(t("This passage is not available in {abbreviation}."), { abbreviation: translation?.abbreviation ?? "" }));
        return;
      }
      if (same(target, otherPosition)) return;
      linking.current = true;
      setRequests((value) => ({ ...value, [other]: { ...target } }));
    },
    [translations, props, t],
  );
  const moved = (side: "primary" | "secondary") => (next: ReaderPosition) => {
    const position = readSnapshotPosition(next);
    if (!position) return;
    if (side === "primary") props.onPrimaryPosition(next);
    const byLink = linking.current;
    linking.current = false;
    onChange((current) => {
      if (same(current[side], position)) return current;
      const updated = { ...current, [side]: position };
      if (current.linked && !byLink) follow(side, position, updated);
      return updated;
    });
  };

  // Stepping through a reader's history, or opening a passage into the secondary pane, parts the
  // panes: linking would carry the other pane along, or pull the secondary one back.
  const unlink = useCallback(() => {
    setSplitViewFlags({ linked: false, syncScrolling: false });
    onChange((current) => (current.linked || current.syncScrolling ? { ...current, linked: false, syncScrolling: false } : current));
  }, [onChange]);
  /** Shows a passage in the secondary pane's Bible view, in the translation asked for. */
  const showInSecondary = useCallback(
    (position: ReaderPosition) => {
      const value = readSnapshotPosition(position);
      if (!value) return;
      unlink();
      setRequests((current) => ({ ...current, secondary: { ...value } }));
      onChange((current) => ({ ...current, pane: "Bible", secondary: value }));
    },
    [unlink, onChange],
  );
  // While the split shows, passages asked for from outside land in it: a search hit or a note's
  // "Read chapter" in the primary reader, the audio player's chapter and a note's citation in the
  // secondary pane.
  useEffect(() => {
    if (!props.active) return;
    return offerWorkspaceControl({
      focusBible: (position) => {
        const value = readSnapshotPosition(position);
        if (value) setRequests((current) => ({ ...current, primary: { ...value } }));
      },
      revealAudioBible: showInSecondary,
      revealPassage: showInSecondary,
      revealResource: (location) => {
        setCited({ location: { ...location, revision: ++resourceRevision.current }, snapshotRevision: props.revision });
        onChange((current) => (current.pane === "Resources" ? current : { ...current, pane: "Resources" }));
      },
    });
  }, [props.active, props.revision, showInSecondary, onChange]);
  // A cross reference or a compared version followed from the word study opens beside it; one
  // that resolves after a newer one was followed is dropped.
  const referenceSerial = useRef(0);
  const openReference = useCallback(
    async (reference: string, translationId: number) => {
      const serial = ++referenceSerial.current;
      const position = await resolveReference(reference, translations, translationId);
      if (serial === referenceSerial.current) showInSecondary(position);
    },
    [showInSecondary, translations],
  );

  // A verse's study tool, from either reader, shows in the word study at that verse; the word
  // study goes back to following the primary reader once that reader moves on.
  const [studied, setStudied] = useState<{ position: StudyPosition; from: SnapshotPosition | null } | null>(null);
  const [studyTool, setStudyTool] = useState<StudyTool>("strongs");
  const studyAt = useCallback(
    (position: StudyPosition, tool: StudyTool) => {
      setStudied({ position, from: snapshot.primary });
      setStudyTool(tool);
      onChange((current) => (current.pane === "Word study" ? current : { ...current, pane: "Word study" }));
    },
    [snapshot.primary, onChange],
  );
  const studyVerse = useCallback(
    (verse: SelectedVerse, tool: StudyTool) => studyAt({ translationId: verse.translationId, bookCode: verse.bookCode, chapter: verse.chapter, verse: verse.verse }, tool),
    [studyAt],
  );
  // A verse's study tool asked for from the Bible page shows in the word study at that verse.
  useEffect(() => {
    if (!props.active) return;
    const take = () => {
      const request = takeStudyRequest();
      if (request) studyAt(request.position, request.tool);
    };
    take();
    return subscribeStudyRequests(take);
  }, [props.active, studyAt]);
  const studyPosition = studied && studied.from === snapshot.primary ? studied.position : snapshot.primary;

  // The resources view opens the snapshot's resource at its section (else the one last read), and
  // a snapshot applied later moves it to its own; its text takes the snapshot's progress back.
  // Every place handed to the panel has a revision of its own, since a PDF applies each once.
  const resourceRevision = useRef(0);
  const snapshotResource = useMemo<ResourceLocation | null>(
    () => (snapshot.resourceId !== null ? { id: snapshot.resourceId, section: snapshot.resourceSection, revision: ++resourceRevision.current } : null),
    // Only a newly applied snapshot moves the panel; its own moves come back through onLocation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [props.revision],
  );
  // A PDF citation followed while the split shows opens in the resources view, until a snapshot
  // applied after it moves the panel again.
  const [cited, setCited] = useState<{ location: ResourceLocation; snapshotRevision: number } | null>(null);
  const resourceLocation = cited && cited.snapshotRevision === props.revision ? cited.location : snapshotResource;
  const restoredResource = useMemo<RestoredResourceScroll | null>(
    () => (snapshot.resourceId !== null ? { resourceId: snapshot.resourceId, section: snapshot.resourceSection, progress: snapshot.scroll.resource, revision: props.revision } : null),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [props.revision],
  );
  const resourceMoved = useCallback(
    (resourceId: number, section: number) =>
      onChange((current) => (current.resourceId === resourceId && current.resourceSection === section ? current : { ...current, resourceId, resourceSection: section })),
    [onChange],
  );
  // A PDF's section is its page, reported as the reader scrolls; it is taken once scrolling stops.
  const pageTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(pageTimer.current), []);
  const pdfPlace = useCallback(
    (resourceId: number, section: number) => {
      clearTimeout(pageTimer.current);
      pageTimer.current = setTimeout(() => resourceMoved(resourceId, section), 200);
    },
    [resourceMoved],
  );

  // Each secondary view is built when first shown and kept, so that it keeps its state.
  const [built, setBuilt] = useState<ReadonlySet<SecondaryView>>(() => new Set([snapshot.pane]));
  if (!built.has(snapshot.pane)) setBuilt(new Set([...built, snapshot.pane]));
  const downloads = useDownloads();
  const editors = useNoteEditors();
  // A passage quoted from a PDF goes into the open note, else starts one.
  const { onMessage } = props;
  const quotePdf = useCallback(
    (quotation: PdfQuotation) => {
      editors?.quoteBlocks(pdfQuotationBlocks(quotation)).catch((failure: unknown) => onMessage(failure instanceof Error ? failure.message : String(failure)));
    },
    [editors, onMessage],
  );
  // A note put beside the reader (its editor's "split" presentation) shows in place of the notes
  // list, with its passage in the primary reader at the first verse.
  const besideNote = editors?.presentation === "split";
  const besidePassage = editors?.besidePassage ?? null;
  useEffect(() => {
    if (!besideNote) return;
    onChange((current) => (current.pane === "Notes" ? current : { ...current, pane: "Notes" }));
    const position = besidePassage && readSnapshotPosition({ translationId: besidePassage.translationId, bookCode: besidePassage.bookCode, chapter: besidePassage.chapter, verse: besidePassage.verses[0] });
    if (position) setRequests((current) => ({ ...current, primary: position }));
    // Only the note's arrival beside the reader moves the pane and the reader; the user may
    // change either afterwards.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [besideNote]);

  // The readers' verses go into the open note, else start one, as on the reader page.
  const noteActions = editors
    ? {
        onAddNote: (verses: SelectedVerse[]) => void editors.addNote(verses).catch((failure: unknown) => onMessage(failure instanceof Error ? failure.message : String(failure))),
        onInsertVerses: (verses: SelectedVerse[]) => editors.quoteVerses(verses),
        quoteIntoOpenNote: !!editors.open,
      }
    : {};

  // Synchronised scrolling: the pane last scrolled by the user leads.
  const primaryHost = useRef<HTMLDivElement>(null);
  const secondaryHost = useRef<HTMLDivElement>(null);
  const sync = useMemo(
    () =>
      new ScrollSync((leader) => {
        const hosts = [primaryHost.current, secondaryHost.current];
        return hosts.map((host) => host?.querySelector<HTMLElement>("[data-reader-scroll]") ?? null).filter((element): element is HTMLElement => !!element && element !== leader);
      }),
    [],
  );
  useEffect(() => () => sync.dispose(), [sync]);
  const scrollTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const onScroll = (side: "primary" | "secondary") => (event: React.UIEvent) => {
    const target = event.target as HTMLElement;
    // A reader's progress is its pane's; a resource's text has its own.
    const reader = !!target.matches?.("[data-reader-scroll]");
    if (!reader && !(side === "secondary" && target.matches?.("[data-resource-scroll]"))) return;
    const key = reader ? side : "resource";
    if (reader && snapshot.syncScrolling && snapshot.pane === "Bible") sync.scrolled(target);
    if (scrollTimer.current) clearTimeout(scrollTimer.current);
    scrollTimer.current = setTimeout(() => {
      // A reader's progress is kept by its verses, which give back the same verse after a restart.
      const range = target.scrollHeight - target.clientHeight;
      const progress = reader ? verseProgress(target) : range > 0 ? Math.min(1, Math.max(0, target.scrollTop / range)) : 0;
      onChange((current) => ({ ...current, scroll: { ...current.scroll, [key]: progress } }));
    }, 200);
  };
  useEffect(() => () => void (scrollTimer.current && clearTimeout(scrollTimer.current)), []);

  const setLinked = (on: boolean) => onChange((current) => ({ ...current, linked: on }));
  // Turning linking on, here or in Settings, aligns the secondary pane with the primary at once;
  // a snapshot being applied brings its own passages and is not aligned.
  const linkedBefore = useRef(snapshot.linked);
  const appliedRevision = useRef(props.revision);
  useEffect(() => {
    const was = linkedBefore.current;
    linkedBefore.current = snapshot.linked;
    if (appliedRevision.current !== props.revision) {
      appliedRevision.current = props.revision;
      return;
    }
    if (snapshot.linked && !was && snapshot.primary) follow("primary", snapshot.primary, snapshot);
    // Only a change of the flag aligns.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [snapshot.linked, props.revision]);
  const noRead = useCallback(async () => {}, []);
  const studyToolsOffered = useStudyToolsOffered();
  // What the two readers share; each adds its own passage, scroll and position changes.
  const readerProps = {
    libraryState: props.library,
    pane: true,
    onRead: noRead,
    highlights: props.highlights,
    notes: props.notes,
    onOpenCatalog: props.onOpenCatalog,
    onOpenSettings: props.onOpenSettings,
    onHistoryNavigation: unlink,
    onStudyVerse: studyVerse,
    studyToolsOffered,
    ...noteActions,
  };
  const button = "h-8 rounded-lg border border-border px-3 text-xs font-medium hover:bg-accent aria-pressed:bg-accent";

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="flex flex-wrap items-center gap-1.5 px-3 py-2" role="toolbar" aria-label={t("Split view")}>
        <select
          className="h-8 rounded-lg border border-border bg-background px-2 text-xs"
          aria-label={t("Second pane")}
          value={snapshot.pane}
          onChange={(event) => onChange((current) => ({ ...current, pane: event.target.value as SecondaryView }))}
        >
          {secondaryViews.map((view) => (
            <option key={view} value={view}>
              {t(view)}
            </option>
          ))}
        </select>
        {snapshot.pane === "Bible" && (
          <>
            <button type="button" className={button} aria-pressed={snapshot.linked} onClick={() => setLinked(!snapshot.linked)}>
              {t(snapshot.linked ? "Passages linked" : "Link passages")}
            </button>
            <button
              type="button"
              className={button}
              aria-pressed={snapshot.syncScrolling}
              title={t("Scroll both Bible panes together")}
              onClick={() => onChange((current) => ({ ...current, syncScrolling: !current.syncScrolling }))}
            >
              {t(snapshot.syncScrolling ? "Scrolling synced" : "Sync scrolling")}
            </button>
            <button type="button" className={button} disabled={!snapshot.primary || !snapshot.secondary} onClick={() => snapshot.primary && follow("primary", snapshot.primary, { ...snapshot, linked: true })}>
              {t("Match Bible passage")}
            </button>
          </>
        )}
      </div>
      <div ref={box} className={`flex min-h-0 flex-1 ${sideBySide ? "flex-row" : "flex-col"}`}>
        <div ref={primaryHost} className="flex min-h-0 min-w-0 flex-col" style={{ flex: `${width} 1 0` }} onScrollCapture={onScroll("primary")} data-split-primary="">
          <ReaderView
            {...readerProps}
            active={props.active}
            initialPosition={snapshot.primary}
            requestedPassage={requests.primary}
            restoredScroll={restores.primary}
            onPositionChange={moved("primary")}
          />
        </div>
        <div className={sideBySide ? "w-4 shrink-0 flex justify-center" : "h-5 shrink-0 flex items-center"}>
          <Separator
            vertical={sideBySide}
            value={Math.round(width)}
            label="Resize split view"
            valueText={fill(t("{N} percent Bible pane"), { N: Math.round(width) })}
            min={30}
            max={70}
            resetTo={52}
            box={box}
            onPaint={setPainted}
            onCommit={(value) => {
              setPainted(null);
              onChange((current) => ({ ...current, width: value }));
            }}
          />
        </div>
        <div ref={secondaryHost} className="flex min-h-0 min-w-0 flex-col" style={{ flex: `${100 - width} 1 0` }} onScrollCapture={onScroll("secondary")} data-split-secondary="">
          {built.has("Bible") && (
            <div className="flex min-h-0 flex-1 flex-col" hidden={snapshot.pane !== "Bible"} data-secondary-view="Bible">
              <ReaderView
                {...readerProps}
                active={props.active && snapshot.pane === "Bible"}
                initialPosition={snapshot.secondary}
                requestedPassage={requests.secondary}
                restoredScroll={restores.secondary}
                onPositionChange={moved("secondary")}
              />
            </div>
          )}
          {built.has("Word study") && (
            <div className="min-h-0 flex-1 overflow-y-auto p-4" hidden={snapshot.pane !== "Word study"} data-secondary-view="Word study">
              <PassageStudyPanel
                position={studyPosition}
                translations={translations}
                downloads={downloads}
                tool={studyTool}
                onToolChange={setStudyTool}
                onOpenReference={openReference}
                active={props.active && snapshot.pane === "Word study"}
              />
            </div>
          )}
          {built.has("Notes") && (
            <div className="flex min-h-0 flex-1 flex-col" hidden={snapshot.pane !== "Notes"} data-secondary-view="Notes">
              <div className="flex min-h-0 flex-1 flex-col" hidden={besideNote}>
                <NotesView store={props.notes} editors={editors} />
              </div>
              {besideNote && editors && <div ref={editors.setSplitHost} className="flex min-h-0 flex-1 flex-col" data-note-beside="" />}
            </div>
          )}
          {built.has("Resources") && (
            <div className="flex min-h-0 flex-1 flex-col" hidden={snapshot.pane !== "Resources"} data-secondary-view="Resources">
              <ResourcesPanel
                location={resourceLocation}
                tabLocation={{ resourceId: snapshot.resourceId, section: snapshot.resourceSection }}
                restoredScroll={restoredResource}
                onLocation={resourceMoved}
                onPdfPlace={pdfPlace}
                onQuote={quotePdf}
              />
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
