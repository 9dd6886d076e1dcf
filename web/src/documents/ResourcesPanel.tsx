// The study resources panel: lists the stored documents, opens one (a PDF in the viewer, an EPUB
// by chapter, a Markdown file rendered safely, a text file as it is), adds files through the
// document reader and removes documents. It remembers the resource and section last read. Text,
// Markdown and EPUB documents have the reader's find bar; a PDF has its own find.

import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { deleteStudyResource, getStudyResource, getStudyResources, importStudyResources, startStudyPdfUpload } from "../native/commands";
import { subscribeResourceRevision } from "../native/resourceRevision";
import { fill, shownError, useTranslation } from "../preferences/i18n";
import { FindBar } from "../reader/FindBar";
import { isFindKey, keyInFindArea, refocusField } from "./findScope";
import { FIND_QUERY_LIMIT, findMatches, moveMatch } from "../reader/findText";
import { convert, extensionOf } from "./documentReader";
import { PdfViewer, type PdfQuotation } from "./PdfViewer";
import type { DocumentText } from "./resourceFind";
import { ResourceText } from "./ResourceText";
import { preparePdf } from "./pdf";
import { SELECTED_KEY, sectionKey, storedId, storedSection, type ResourceLocation, type RestoredResourceScroll } from "./resourceSelection";
import type { StudyResourceFull, StudyResourceItem } from "./studyResource";

export { chooseStoredResource, type ResourceLocation, type RestoredResourceScroll } from "./resourceSelection";

export type { StudyResourceFull, StudyResourceItem } from "./studyResource";

export const ACCEPT = ".txt,.md,.markdown,.pdf,.epub,text/plain,text/markdown,application/pdf,application/epub+zip";
const MAX_FILES = 20;
const MAX_TOTAL_BYTES = 100_000_000;

function message(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

interface Props {
  onQuote?: (quotation: PdfQuotation) => void;
  /** A citation's place, opened once per revision. */
  location?: ResourceLocation | null;
  /** A workspace tab's own resource and section; without them the panel opens the one last read. */
  tabLocation?: { resourceId: number | null; section: number };
  /** Told of every resource or section the reader moves to. */
  onLocation?: (resourceId: number, section: number) => void;
  /** Told of the place scrolled to in a PDF: its section (page − 1) and the fraction of that page. */
  onPdfPlace?: (resourceId: number, section: number, pdfTop: number) => void;
  /** Keeps a selected resource that is no longer in the list (a workspace tab's) instead of
   * moving on to the first one. */
  preserveMissing?: boolean;
  /** Progress restored once its resource shows at its section (not for a PDF, which opens at its
   * page through the location). */
  restoredScroll?: RestoredResourceScroll | null;
}

export function ResourcesPanel({ onQuote, location = null, tabLocation, onLocation, onPdfPlace, preserveMissing = false, restoredScroll = null }: Props) {
  const { t } = useTranslation();
  const [list, setList] = useState<StudyResourceItem[] | null>(null);
  const [listError, setListError] = useState<string | null>(null);
  const [selected, setSelected] = useState<number | null>(() => tabLocation?.resourceId ?? storedId());
  const startSection = useRef(tabLocation && tabLocation.resourceId !== null ? tabLocation.section : null);
  const reportLocation = useRef(onLocation);
  reportLocation.current = onLocation;
  const [resource, setResource] = useState<StudyResourceFull | null>(null);
  const [opening, setOpening] = useState(false);
  const [section, setSection] = useState(0);
  // The failure itself, so that its sentence is shown in the interface language.
  const [notice, setNotice] = useState<unknown>(null);
  const [saving, setSaving] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  // Kept here rather than in the text view, which is rebuilt whenever a resource opens.
  const restoredRevision = useRef<number | null>(null);
  const onRestored = useCallback((revision: number) => {
    restoredRevision.current = revision;
  }, []);

  // Find in the shown text: the matches are taken on a deferred copy of the query so that typing
  // stays quick in a long document.
  const [findOpen, setFindOpen] = useState(false);
  const [findQuery, setFindQuery] = useState("");
  const [findIndex, setFindIndex] = useState(0);
  const [shownText, setShownText] = useState<DocumentText | null>(null);
  const findToggle = useRef<HTMLButtonElement>(null);
  const findBar = useRef<HTMLDivElement>(null);
  const deferredQuery = useDeferredValue(findOpen ? findQuery : "");
  const found = useMemo(() => (shownText ? findMatches(shownText.text, deferredQuery) : { matches: [], truncated: false }), [shownText, deferredQuery]);
  const activeMatch = found.matches.length ? Math.min(findIndex, found.matches.length - 1) : -1;
  const openFind = useCallback((query?: string) => {
    setFindOpen(true);
    if (query !== undefined) {
      setFindQuery(query);
      setFindIndex(0);
    }
  }, []);
  const closeFind = () => {
    setFindOpen(false);
    setFindQuery("");
    setFindIndex(0);
    findToggle.current?.focus();
  };

  const load = useCallback(async () => {
    try {
      setListError(null);
      const listed = await getStudyResources<StudyResourceItem[]>();
      setList(listed);
      // pdf.js and its worker get ready while a PDF is still being chosen or read from the library.
      if (listed.some((entry) => entry.format === "pdf")) preparePdf().catch(() => {});
    } catch (reason) {
      setListError(message(reason));
    }
  }, []);
  useEffect(() => {
    void load();
    return subscribeResourceRevision(() => void load());
  }, [load]);

  // A location (a cited page, a search hit's section) opens its resource there: at once when it
  // is the one shown, else once it has been read.
  useEffect(() => {
    if (!location) return;
    if (resource?.id === location.id) {
      setSection(Math.min(location.section, Math.max(0, (resource.document?.sections.length ?? 1) - 1)));
      return;
    }
    startSection.current = location.section;
    setSelected(location.id);
    // Only a new location moves the panel, not the resource read afterwards.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [location]);

  // A selection that is gone moves to the first resource, unless it is to be kept.
  const missing = !!list && selected !== null && !list.some((item) => item.id === selected);
  useEffect(() => {
    if (!list) return;
    if (selected === null || (missing && !preserveMissing)) setSelected(list[0]?.id ?? null);
  }, [list, selected, missing, preserveMissing]);

  useEffect(() => {
    if (selected === null) {
      setResource(null);
      return;
    }
    localStorage.setItem(SELECTED_KEY, String(selected));
    let cancelled = false;
    setOpening(true);
    getStudyResource<StudyResourceFull>(selected).then(
      (full) => {
        if (cancelled) return;
        setResource(full);
        // The tab's own section is used once, for the resource it was opened on.
        const wanted = startSection.current ?? storedSection(full.id);
        startSection.current = null;
        const opened = Math.min(wanted, Math.max(0, (full.document?.sections.length ?? 1) - 1));
        setSection(opened);
        reportLocation.current?.(full.id, opened);
        setOpening(false);
      },
      (reason) => {
        if (cancelled) return;
        setNotice(reason ?? "");
        setOpening(false);
      },
    );
    return () => {
      cancelled = true;
    };
  }, [selected]);

  const opened = resource && resource.id === selected && !opening ? resource : null;
  const findable = !!opened && !missing && !(opened.document?.format === "pdf" && opened.document.data) && !!opened.text;
  // Another resource opens without the find of the one before.
  useEffect(() => {
    setFindOpen(false);
    setFindQuery("");
    setFindIndex(0);
  }, [opened?.id]);
  // Another section is searched from its first match.
  useEffect(() => setFindIndex(0), [section]);
  // A location with find text (a search hit) opens the find bar on it once its resource shows;
  // a PDF takes it into its own find.
  const foundLocation = useRef<ResourceLocation | null>(null);
  useEffect(() => {
    if (!location?.find || !findable || opened?.id !== location.id || foundLocation.current === location) return;
    foundLocation.current = location;
    openFind([...location.find].slice(0, FIND_QUERY_LIMIT).join(""));
  }, [location, findable, opened?.id, openFind]);
  // Ctrl+F (⌘F) while the focus is in the panel, or on the dialog around it; with the find bar
  // already open it takes the focus back to its field.
  useEffect(() => {
    if (!findable) return;
    const onKey = (event: KeyboardEvent) => {
      if (!isFindKey(event) || !keyInFindArea(panel.current, event.target)) return;
      event.preventDefault();
      if (!refocusField(findBar.current?.querySelector("input"))) openFind();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [findable, openFind]);

  const changeSection = (next: number) => {
    if (!resource) return;
    setSection(next);
    localStorage.setItem(sectionKey(resource.id), String(next));
    onLocation?.(resource.id, next);
  };

  const add = async (files: File[]) => {
    setNotice(null);
    if (files.length === 0) return;
    if (files.length > MAX_FILES || files.reduce((sum, file) => sum + file.size, 0) > MAX_TOTAL_BYTES) {
      setNotice(t("Choose up to 20 files, totaling at most 100 MB."));
      return;
    }
    setSaving(true);
    try {
      // A PDF's bytes set off at once and travel while pdf.js counts its pages.
      const sending = files.map((file) => (extensionOf(file.name) === "pdf" ? startStudyPdfUpload(file) : undefined));
      for (const started of sending) started?.catch(() => {});  // its failure is the import's
      const records = [];
      for (const [k, file] of files.entries()) records.push({ ...(await convert(file)), sending: sending[k] });
      const reply = await importStudyResources<StudyResourceItem[]>(records);
      setList(reply);
      setSelected((reply.find((item) => item.name === files[0].name) ?? reply[0])?.id ?? null);
    } catch (reason) {
      setNotice(reason ?? "");
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (!resource) return;
    setConfirming(false);
    try {
      await deleteStudyResource(resource.id);
      const reply = await getStudyResources<StudyResourceItem[]>();
      setList(reply);
      setSelected(reply[0]?.id ?? null);
    } catch (reason) {
      setNotice(reason ?? "");
    }
  };

  const picker = (
    <input
      ref={chooser}
      type="file"
      multiple
      accept={ACCEPT}
      className="hidden"
      aria-label={t("Add resource")}
      onChange={(event) => {
        const files = Array.from(event.currentTarget.files ?? []);
        event.currentTarget.value = "";
        void add(files);
      }}
    />
  );

  if (listError) {
    return (
      <div role="alert" className="p-4 text-sm">
        {listError}{" "}
        <button type="button" className="underline" onClick={() => void load()}>
          {t("Retry")}
        </button>
      </div>
    );
  }
  if (!list) return <p className="p-4 text-sm text-muted-foreground">{t("Loading your resources…")}</p>;

  const noticeView = notice !== null && (
    <p role="alert" className="mx-3 my-2 rounded-lg border border-border bg-muted px-3 py-2 text-sm">
      {shownError(notice, t)}
    </p>
  );

  // A kept selection that is gone says so, instead of the resource and its loading failure.
  const missingView = missing && (
    <div role="status" className="mx-3 my-2 flex flex-wrap items-center gap-2 rounded-lg border border-border bg-muted px-3 py-2 text-sm">
      <span className="flex-1">{t("The saved resource is no longer in your library. Choose another resource or add its file again.")}</span>
      <button type="button" className="rounded-lg border border-border bg-background px-2 py-1" onClick={() => {
          // The missing resource's section is not the next one's.
          startSection.current = null;
          setSelected(list[0]?.id ?? null);
        }}>
        {t("Clear missing resource")}
      </button>
    </div>
  );

  if (list.length === 0) {
    return (
      <div className="flex flex-col items-start gap-3 p-6">
        {picker}
        {missingView}
        <h2 className="font-display text-lg font-semibold">{t("Your study resource library")}</h2>
        <p className="text-sm text-muted-foreground">
          {t("Add text, Markdown, PDF or EPUB study guides and commentaries to read beside Scripture. Your resources stay available offline after restarting.")}
        </p>
        <button type="button" className="rounded-lg bg-primary px-3 py-1.5 text-primary-foreground" disabled={saving} onClick={() => chooser.current?.click()}>
          {saving ? t("Saving…") : t("Add a study resource")}
        </button>
        {missing ? null : noticeView}
      </div>
    );
  }

  const sections = resource?.document?.sections ?? [];
  const shown = resource && resource.id === selected ? resource : null;
  return (
    <div ref={panel} className="flex min-h-0 flex-1 flex-col" data-find-area="">
      {picker}
      <div className="flex flex-wrap items-center gap-2 border-b border-border px-3 py-2 text-sm">
        <select aria-label={t("Reading resource")} className="max-w-64 rounded border border-border bg-background px-2 py-1" value={missing ? "" : (selected ?? "")} onChange={(event) => setSelected(Number(event.target.value))}>
          {missing && <option value="" disabled>—</option>}
          {list.map((item) => (
            <option key={item.id} value={item.id}>
              {item.name}
            </option>
          ))}
        </select>
        {shown?.document?.format === "epub" && (
          <>
            <button type="button" aria-label={t("Previous resource section")} disabled={section === 0} onClick={() => changeSection(section - 1)}>
              ‹
            </button>
            <select aria-label={t("EPUB chapter")} className="max-w-56 rounded border border-border bg-background px-2 py-1" value={section} onChange={(event) => changeSection(Number(event.target.value))}>
              {sections.map((entry, index) => (
                <option key={index} value={index}>{`${entry.title} (${index + 1} / ${sections.length})`}</option>
              ))}
            </select>
            <button type="button" aria-label={t("Next resource section")} disabled={section >= sections.length - 1} onClick={() => changeSection(section + 1)}>
              ›
            </button>
          </>
        )}
        {findable && (
          <button ref={findToggle} type="button" className="rounded-lg border border-border px-2 py-1" aria-pressed={findOpen} onClick={() => (findOpen ? closeFind() : openFind())}>
            {t("Find in resource")}
          </button>
        )}
        <button type="button" className="ml-auto rounded-lg border border-border px-2 py-1" disabled={saving} onClick={() => chooser.current?.click()}>
          {saving ? t("Saving…") : t("Add resource")}
        </button>
        <button type="button" className="rounded-lg border border-border px-2 py-1" disabled={!shown} onClick={() => setConfirming(true)}>
          {t("Remove resource")}
        </button>
      </div>
      {findable && findOpen && (
        <FindBar
          ref={findBar}
          scope="resource"
          query={findQuery}
          updating={findQuery !== deferredQuery}
          index={Math.max(activeMatch, 0)}
          count={found.matches.length}
          truncated={found.truncated}
          onQuery={(text) => {
            setFindQuery(text);
            setFindIndex(0);
          }}
          onMove={(delta) => setFindIndex((value) => moveMatch(Math.min(value, Math.max(found.matches.length - 1, 0)), delta, found.matches.length))}
          onClose={closeFind}
        />
      )}
      {missing ? missingView : noticeView}
      {confirming && shown && (
        <div role="alertdialog" aria-label={t("Remove this resource?")} className="mx-3 my-2 rounded-lg border border-border p-3 text-sm">
          <p className="font-medium">{t("Remove this resource?")}</p>
          <p className="text-muted-foreground">{fill(t("Remove {name} from your library. You can add its original file again later."), { name: shown.name })}</p>
          <div className="mt-2 flex gap-2">
            <button type="button" className="rounded border border-border px-2" onClick={() => setConfirming(false)}>
              {t("Keep resource")}
            </button>
            <button type="button" className="rounded bg-destructive px-2 text-destructive-foreground" onClick={() => void remove()}>
              {t("Remove resource")}
            </button>
          </div>
        </div>
      )}
      {missing ? null : opening || !shown ? (
        <p className="p-4 text-sm text-muted-foreground">{t("Opening resource…")}</p>
      ) : shown.document?.format === "pdf" && shown.document.data ? (
        <PdfViewer
          key={shown.id}
          data={shown.document.data}
          title={shown.name}
          onQuote={onQuote}
          target={location && location.id === shown.id ? { page: location.section + 1, top: location.pdfTop ?? 0, revision: location.revision, find: location.find } : null}
          onPlace={onPdfPlace && ((page, top) => onPdfPlace(shown.id, page - 1, top))}
        />
      ) : (
        <ResourceText
          resource={shown}
          section={section}
          onText={setShownText}
          matches={found.matches}
          activeMatch={activeMatch}
          restore={restoredScroll && restoredScroll.resourceId === shown.id && restoredScroll.section === section && restoredScroll.revision !== restoredRevision.current ? restoredScroll : null}
          onRestored={onRestored}
        />
      )}
    </div>
  );
}
