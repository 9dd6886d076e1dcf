// The shell's note editors: at most one open editor of its own in the main window (as a side
// sheet, inside the Notes page's detail pane when that page offers it, or, in the mobile layout,
// beside the reader in the split view's notes pane), and the operations that open a note, start
// one from selected verses, quote verses or a PDF passage into the open one and resume a draft.
// Other owners of editors (the workspace's note tabs) register here, so a note they hold is shown
// there rather than opened twice, and every flush reaches their editors too.

import { createContext, lazy, Suspense, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { getChapter } from "../native/commands";
import { useTranslation } from "../preferences/i18n";
import { buildVerseIndex } from "../reader/verseIndex";
import { ShellContext } from "../shared/ShellContext";
import { useMobileLayout } from "../shared/useMobileLayout";
import type { Library, Note, NoteDraft, ReadingPosition, SavedPassage } from "../native/types";
import type { Chapter } from "../reader/content";
import type { SelectedVerse } from "../reader/verseActions";
import type { NotesStore } from "../stores/notesStore";
import { resolveCitation } from "./citations";
import { newDraftKey, passageOfNote, type EditorDraft, type EditorPassage } from "./editorDraft";
import type { NoteEditorHandle, Presentation } from "./NoteEditor";
import { quotationBlocks, type DocNode } from "./noteDocument";

export interface NoteEditorsApi {
  /** Opens the note in the shell's editor: in the Notes page's detail pane when that page
   * offers it, else as a sheet; always as a sheet when `sheet` is set (a note sent out of the
   * split view into a dialog). */
  openNote(draft: EditorDraft, options?: { sheet?: boolean }): Promise<void>;
  openSavedNote(note: Note): Promise<void>;
  addNote(verses: SelectedVerse[]): Promise<void>;
  quoteVerses(verses: SelectedVerse[]): Promise<void>;
  /** Quotes blocks (a PDF passage with its citation) into a note the person then sees: the
   * split view's note tab, else the open note, else a new one; outside the mobile layout the
   * note is shown in the split view beside the reader. */
  quoteBlocks(blocks: DocNode[]): Promise<void>;
  resumeDraft(draft: NoteDraft): Promise<void>;
  openLinkedNote(key: string): Promise<void>;
  /** Whether an owner (the split view) can take a note into its tabs. */
  canOpenInSplit: boolean;
  /** Moves a saved note into the split view's note tabs (the open editor giving it up first,
   * saving as it closes), with a cited passage beside it when given. */
  openInSplit(note: Note, citation?: SavedPassage): Promise<void>;
  /** Flushes the open editor's pending save (before the window closes, exports …). */
  flush(): Promise<void>;
  /** Closes the open editor (saving as its close does) when it holds this draft key or note. */
  closeNote(match: { key?: string; noteId?: number | null }): Promise<void>;
  /** Closes the open editor, and those of the other owners, when its passage, note or recovered
   * draft is in the translation. */
  closeForTranslation(translationId: number): Promise<void>;
  /** The Notes page's detail pane, and whether that page is the one shown: a note opened while
   * it is hidden shows in a sheet, while one already in the pane stays there. */
  setInlineHost(element: HTMLElement | null, shown?: boolean): void;
  /** The place beside the reader (the split view's notes pane in the mobile layout) where the
   * open editor shows while its presentation is "split". */
  setSplitHost(element: HTMLElement | null): void;
  /** The open editor's presentation, null when none is open. */
  presentation: Presentation | null;
  /** The passage of the open editor's note when it was put beside the reader, shown there. */
  besidePassage: EditorPassage | null;
  /** Adds another owner of note editors; answers the function that removes it. */
  registerOwner(owner: NoteEditorOwner): () => void;
  open: boolean;
  /** The open editor floats over the app rather than sitting in its pane or sheet. */
  floating?: boolean;
  activeKey: string | null;
  activeNoteId: number | null;
}

/** Another owner of note editors than the shell's own sheet. */
export interface NoteEditorOwner {
  /** Saves every editor it holds. */
  flush(): Promise<void>;
  /** Shows the note or draft when one of its editors holds it, and answers whether it did. */
  reveal(draft: EditorDraft): boolean;
  /** Closes (saving as they close) the editors whose passage, note or draft is in the translation. */
  closeForTranslation?(translationId: number): Promise<void>;
  /** Opens the note in one of its editors and shows itself, with the cited passage beside the
   * note when given. */
  take?(draft: EditorDraft, citation?: SavedPassage): Promise<void>;
  /** Quotes blocks into one of its note editors and shows it; answers false when it holds none. */
  quote?(blocks: DocNode[]): Promise<boolean>;
}

// The editors (Tiptap, Plate) load with the first note opened, not with the window.
const NoteEditor = lazy(() => import("./NoteEditor").then((module) => ({ default: module.NoteEditor })));

const NoteEditorsContext = createContext<NoteEditorsApi | null>(null);

export function useNoteEditors(): NoteEditorsApi | null {
  return useContext(NoteEditorsContext);
}

export function passageOfVerses(verses: readonly SelectedVerse[]): EditorPassage {
  const [first] = verses;
  return {
    translationId: first.translationId,
    bookCode: first.bookCode,
    chapter: first.chapter,
    verses: verses.map((verse) => verse.verse),
    bookName: first.bookName,
    abbreviation: first.abbreviation,
    language: first.language,
    direction: first.direction,
  };
}

/** What an editor resuming an autosaved draft opens with: the draft's note when it has one, and
 * the passage of the note or of the draft's request. */
export function resumedDraft(draft: NoteDraft, notes: readonly Note[], library: Library): EditorDraft & { key: string } {
  const note = notes.find((candidate) => candidate.id === draft.request.id);
  let passage = note ? passageOfNote(note) : null;
  if (!passage && draft.request.position) {
    const position = draft.request.position;
    const translation = library.translations.find((candidate) => candidate.id === position.translationId);
    const book = translation?.books.find((candidate) => candidate.code === position.bookCode);
    if (!translation || !book) throw new Error("The Bible for this draft is unavailable. Load your library and try again.");
    passage = {
      ...position,
      verses: draft.request.verses,
      bookName: book.name,
      abbreviation: translation.abbreviation,
      language: translation.language,
      direction: translation.direction,
    };
  }
  return { key: draft.key, note, passage, recovery: draft };
}

interface OpenEditor {
  draft: EditorDraft & { key: string };
  serial: number;
  sheet: boolean;
  presentation: Presentation;
  besidePassage: EditorPassage | null;
}

export function NoteEditorsProvider(props: {
  store: NotesStore;
  library: () => Library;
  onOpenPassage: (citation: SavedPassage) => Promise<void>;
  onMessage: (text: string) => void;
  children: ReactNode;
}) {
  const [open, setOpen] = useState<OpenEditor | null>(null);
  const [inline, setInline] = useState<{ host: HTMLElement | null; shown: boolean }>({ host: null, shown: false });
  const inlineHost = inline.host;
  const setInlineHost = useCallback((host: HTMLElement | null, shown = true) => setInline((current) => (current.host === host && current.shown === shown ? current : { host, shown })), []);
  const [splitHost, setSplitHostState] = useState<HTMLElement | null>(null);
  const [sheetElement, setSheetElement] = useState<HTMLElement | null>(null);
  const mobile = useMobileLayout();
  const shell = useContext(ShellContext);
  const [floating, setFloating] = useState(false);
  const editor = useRef<NoteEditorHandle | null>(null);
  const serial = useRef(0);
  const closing = useRef<(() => void) | null>(null);
  const owners = useRef(new Set<NoteEditorOwner>());
  const [takers, setTakers] = useState(0);
  // What waits for the split view to take a note, once it is shown for the first time.
  const takerWaiters = useRef(new Set<(owner: NoteEditorOwner | null) => void>());
  const registerOwner = useCallback((owner: NoteEditorOwner) => {
    owners.current.add(owner);
    if (owner.take) {
      setTakers((n) => n + 1);
      const waiting = [...takerWaiters.current];
      takerWaiters.current.clear();
      for (const wake of waiting) wake(owner);
    }
    return () => {
      owners.current.delete(owner);
      if (owner.take) setTakers((n) => n - 1);
    };
  }, []);
  const taker = () => [...owners.current].find((owner) => owner.take);
  const { t } = useTranslation();
  const navigate = shell?.navigate;
  // The split view's note tabs, shown: at once when they are there, else the split view is
  // opened (its tabs are made the first time it shows) and they are waited for. None in the
  // mobile layout, whose split view holds no note tabs; none when another page is shown meanwhile.
  const reachTaker = async (): Promise<NoteEditorOwner | null> => {
    const now = taker();
    if (now || mobile || !navigate) return now ?? null;
    const arrived = new Promise<NoteEditorOwner | null>((resolve) => takerWaiters.current.add(resolve));
    navigate("Split view");
    return arrived;
  };
  const shownPage = shell?.page ?? null;
  useEffect(() => {
    if (shownPage === "Split view") return;
    const waiting = [...takerWaiters.current];
    takerWaiters.current.clear();
    for (const wake of waiting) wake(null);
  }, [shownPage]);
  // Moves the note of the editor opened as `serialShown` into the split view's note tabs (beside
  // the reader), with a cited passage beside it when given; nothing moves once another editor,
  // or none, is open.
  const moveToSplit = async (serialShown: number, citation?: SavedPassage) => {
    const owner = await reachTaker();
    const handle = editor.current;
    if (!owner?.take || !handle || openSerial.current !== serialShown) return;
    const draft = await handle.handOver();
    onCloseRef.current();
    await owner.take(draft, citation);
  };
  const onCloseRef = useRef<() => void>(() => {});
  const openSerial = useRef<number | null>(null);
  openSerial.current = open?.serial ?? null;

  const setSplitHost = useCallback((element: HTMLElement | null) => setSplitHostState(element), []);
  // A window widening out of the mobile layout has no notes pane beside the reader: an editor
  // shown there goes back to its sheet, and stays there when the window narrows again.
  useEffect(() => {
    if (!mobile) setOpen((current) => (current?.presentation === "split" ? { ...current, presentation: "sheet" } : current));
  }, [mobile]);

  const closeCurrent = useCallback(async () => {
    if (!editor.current) return;
    const done = new Promise<void>((resolve) => (closing.current = resolve));
    await editor.current.requestClose();
    await done;
  }, []);

  const openNote = useCallback(
    async (draft: EditorDraft, options?: { sheet?: boolean }) => {
      const current = open?.draft;
      if (current && ((draft.key && draft.key === current.key) || (draft.note && editor.current?.savedId() === draft.note.id))) return;
      // One note has one editor: a note a workspace tab holds is shown in its tab.
      for (const owner of owners.current) if (owner.reveal(draft)) return;
      if (current) await closeCurrent();
      serial.current += 1;
      setOpen({ draft: { ...draft, key: draft.key ?? newDraftKey() }, serial: serial.current, sheet: !!options?.sheet, presentation: "sheet", besidePassage: null });
    },
    [open, closeCurrent],
  );

  const api = useMemo<NoteEditorsApi>(
    () => ({
      openNote,
      openSavedNote: (note) => openNote({ note, passage: passageOfNote(note) }),
      addNote: (verses) => openNote({ passage: passageOfVerses(verses) }),
      async quoteVerses(verses) {
        const quote = quotationBlocks(verses);
        if (open) {
          if (!editor.current) throw new Error("The note editor is still opening. Try again in a moment.");
          await editor.current.insertVerses(verses);
          return;
        }
        await openNote({ passage: passageOfVerses(verses), quote });
      },
      async quoteBlocks(blocks) {
        for (const owner of owners.current) if (owner.quote && (await owner.quote(blocks))) return;
        if (open) {
          const handle = editor.current;
          if (!handle) throw new Error("The note editor is still opening. Try again in a moment.");
          await handle.insertBlocks(blocks);
          // The note may be out of sight (in the Notes page's pane while another page shows):
          // it moves beside the reader, where the quotation is seen going in.
          if (!mobile) await moveToSplit(open.serial);
          return;
        }
        const owner = await reachTaker();
        if (owner?.take) return owner.take({ passage: null, quote: blocks });
        await openNote({ passage: null, quote: blocks });
      },
      resumeDraft: async (draft) => openNote(resumedDraft(draft, props.store.getSnapshot().notes, props.library())),
      async openLinkedNote(key) {
        const note = props.store.getSnapshot().notes.find((candidate) => candidate.linkKey === key);
        if (!note) throw new Error("This linked note is no longer available. Restore a backup containing it to reconnect the link.");
        await editor.current?.flush().catch(() => {});
        await openNote({ note, passage: passageOfNote(note) });
      },
      canOpenInSplit: takers > 0,
      async openInSplit(note, citation) {
        const owner = taker();
        if (!owner?.take) return openNote({ note, passage: passageOfNote(note) });
        await owner.take({ note, passage: passageOfNote(note) }, citation);
      },
      flush: async () => {
        const all = [editor.current?.flush(), ...[...owners.current].map((owner) => owner.flush())];
        const results = await Promise.allSettled(all);
        const failed = results.find((result): result is PromiseRejectedResult => result.status === "rejected");
        if (failed) throw failed.reason;
      },
      async closeNote(match) {
        if (!open) return;
        const held = (match.key !== undefined && match.key === open.draft.key) || (match.noteId != null && (editor.current?.savedId() ?? open.draft.note?.id) === match.noteId);
        if (held) await closeCurrent();
      },
      async closeForTranslation(translationId) {
        for (const owner of owners.current) await owner.closeForTranslation?.(translationId);
        if (!open) return;
        const { draft } = open;
        const refers =
          editor.current?.translationId() === translationId ||
          draft.passage?.translationId === translationId ||
          draft.note?.translationId === translationId ||
          draft.recovery?.request.position?.translationId === translationId;
        if (refers) await closeCurrent();
      },
      setInlineHost,
      setSplitHost,
      presentation: open?.presentation ?? null,
      besidePassage: open?.besidePassage ?? null,
      registerOwner,
      open: open !== null,
      floating,
      activeKey: open?.draft.key ?? null,
      activeNoteId: open?.draft.note?.id ?? null,
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- moveToSplit and reachTaker read refs and the layout
    [open, openNote, closeCurrent, props, floating, registerOwner, takers, setSplitHost, setInlineHost, mobile, navigate],
  );

  const onClose = useCallback(() => {
    editor.current = null;
    setOpen(null);
    setFloating(false);
    closing.current?.();
    closing.current = null;
  }, []);
  onCloseRef.current = onClose;

  // One element holds the open editor wherever it shows, and moves between the sheet, the Notes
  // page's detail pane and the split view's notes pane: the editor is never rebuilt on the way,
  // so what was typed (and its undo history) goes along.
  const [editorHost] = useState(() => {
    const element = document.createElement("div");
    element.style.display = "contents";
    element.dataset.noteEditorHost = "";
    return element;
  });
  // The serial of the editor sitting in the Notes page's detail pane, which keeps it while that
  // page is hidden behind another.
  const [inlineSerial, setInlineSerial] = useState<number | null>(null);
  const inlineHeld = !!open && inlineSerial === open.serial;
  const place: "split" | "inline" | "sheet" | null = !open
    ? null
    : open.presentation === "split" && splitHost
      ? "split"
      : inlineHost && !open.sheet && (inline.shown || inlineHeld)
        ? "inline"
        : "sheet";
  const placeElement = place === "split" ? splitHost : place === "inline" ? inlineHost : place === "sheet" ? sheetElement : null;
  const [hostPlaced, setHostPlaced] = useState(false);
  useLayoutEffect(() => {
    if (!open) {
      editorHost.remove();
      setHostPlaced(false);
      return;
    }
    if (placeElement && editorHost.parentElement !== placeElement) placeElement.append(editorHost);
    if (placeElement) setHostPlaced(true);
    setInlineSerial(place === "inline" ? open.serial : null);
  }, [open, place, placeElement, editorHost]);

  // The presentation switch. In the mobile layout the editor goes beside the reader in the split
  // view's notes pane, and back into its full-window sheet; only the place changes. Elsewhere the
  // split view's note tabs take the note over by its draft key, so a note still without text
  // moves as well.
  const changePresentation = mobile && navigate
    ? async () => {
        const handle = editor.current;
        if (!handle) return;
        if (place === "split") {
          setOpen((current) => current && { ...current, presentation: "sheet" });
          return;
        }
        const passage = handle.passage();
        setOpen((current) => current && { ...current, presentation: "split", sheet: false, besidePassage: passage });
        navigate("Split view");
      }
    : takers > 0
      ? async () => {
          const owner = taker();
          const handle = editor.current;
          if (!owner?.take || !handle) return;
          const draft = await handle.handOver();
          onClose();
          await owner.take(draft);
        }
      : undefined;

  const surface = open && (
    <Suspense fallback={null}>
    <NoteEditor
      key={open.serial}
      ref={editor}
      draft={open.draft}
      store={props.store}
      library={props.library}
      onClose={onClose}
      onFloatingChange={setFloating}
      onPassage={(citation) => {
        // On the Notes page the note moves to the split view, where the passage opens beside it:
        // the citation is resolved first (a failure shows with the note where it is), and the
        // note moves only when the same editor is still open by then.
        const follow = async () => {
          const serialShown = open?.serial ?? null;
          if (place === "inline" && !floating && !mobile && serialShown !== null) {
            const chapterLabels = async (position: ReadingPosition) => buildVerseIndex((await getChapter<Chapter>(position)).content).order;
            await resolveCitation(citation, props.library().translations, chapterLabels, t);
            await moveToSplit(serialShown, citation);
            return;
          }
          await props.onOpenPassage(citation);
        };
        return follow().catch((error) => props.onMessage(error instanceof Error ? error.message : String(error)));
      }}
      presentation={place === "split" ? "split" : "sheet"}
      onPresentation={changePresentation}
      onNoteLink={(key) => api.openLinkedNote(key).catch((error) => props.onMessage(error instanceof Error ? error.message : String(error)))}
    />
    </Suspense>
  );

  return (
    <NoteEditorsContext.Provider value={api}>
      {props.children}
      {place === "sheet" && (
        // A floating editor draws its own frame; the sheet's stays out of the way meanwhile.
        <aside ref={setSheetElement} className={floating ? "contents" : "fixed top-10 right-0 bottom-0 z-40 flex w-[min(44rem,100vw)] flex-col border-l border-border bg-background shadow-2xl"} data-note-sheet="" />
      )}
      {/* The editor is first built once its element is in the page, so it starts laid out. */}
      {surface && hostPlaced && createPortal(surface, editorHost)}
    </NoteEditorsContext.Provider>
  );
}
