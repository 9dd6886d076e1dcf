// The note editor: title, document, collection, tags and linked passage of one note, saved
// continuously as drafts (600 ms after the last change, one save at a time) that the native side
// turns into the note whenever the document has text. Two surfaces over one document: the basic
// editor on Tiptap and the advanced editor on Plate.
// The save keys and the note's collection (useNoteSaving), the note's own window
// (useNoteWindow) and the citations followed from the text (usePassageFollow) have their own files.

import { forwardRef, useCallback, useEffect, useImperativeHandle, useMemo, useRef, useState } from "react";
import { EditorContent, useEditor } from "@tiptap/react";
import { isAndroid, isNative } from "../native/bridge";
import { openNoteWindow } from "../native/commands";
import { errorText } from "../native/errors";
import type { Library, Note, SaveNoteRequest, SavedPassage } from "../native/types";
import { fill, useTranslation } from "../preferences/i18n";
import type { SelectedVerse } from "../reader/verseActions";
import { verseLabelList } from "../reader/verseLabels";
import { notify } from "../shared/notifications";
import { useStore } from "../stores/store";
import type { NotesStore } from "../stores/notesStore";
import { AdvancedEditor, type AdvancedEditorHandle, type BibleTools } from "./AdvancedEditor";
import { NoteAutosaver, type AutosaverState } from "./autosaver";
import { basicCommands, basicExtensions } from "./basicExtensions";
import { newDraftKey, startingDocument, type EditorDraft, type EditorPassage } from "./editorDraft";
import { documentMarkdown } from "./markdown";
import { needsAdvancedEditor, quotationBlocks, withoutAtomMarks, type DocNode } from "./noteDocument";
import { PassageFollowContext } from "./passageFollow";
import { parseTags } from "./noteList";
import { installedPosition, PassageChooser, type ChooserMode } from "./PassageChooser";
import { NoteLinkDialog } from "./NoteLinkDialog";
import { backlinksOf } from "./noteLinks";
import { exportNote, type ExportKind } from "./noteExport";
import { FloatingFrame } from "./FloatingFrame";
import { convertOldQuotations } from "./oldQuotations";
import { useMobileLayout } from "../shared/useMobileLayout";
import { useNoteCollection, useSaveKeys } from "./useNoteSaving";
import { useNoteWindowClose, useNoteWindowForward } from "./useNoteWindow";
import { usePassageFollow } from "./usePassageFollow";

export interface NoteEditorHandle {
  flush(): Promise<void>;
  savedId(): number | null;
  insertVerses(verses: SelectedVerse[]): Promise<void>;
  /** Inserts quoted blocks (with their citation) after the block holding the cursor. */
  insertBlocks(blocks: DocNode[]): Promise<void>;
  requestClose(): Promise<void>;
  /** Saves and stops saving for a close decided elsewhere (a workspace closing all its tabs);
   * answers the step that gives the editor back when that close does not happen after all.
   * Refuses while a save runs, or when the save fails. */
  prepareClose(): Promise<() => void>;
  /** The translation of the passage the note is linked to now, if any. */
  translationId(): number | null;
  /** The passage the note is linked to now, if any. */
  passage(): EditorPassage | null;
  /** Saves and stops saving so that another editor takes the note over: answers what that
   * editor opens with (the same draft key, kept, and the note as saved). Refuses while busy. */
  handOver(): Promise<EditorDraft & { key: string }>;
}

/** Where an editor is shown: a dialog or sheet of its own, or in place beside the reader. */
export type Presentation = "sheet" | "split";

export interface NoteEditorProps {
  draft: EditorDraft;
  store: NotesStore;
  standalone?: boolean;
  /** The installed Bibles, for linking a passage and inserting verses. */
  library?: () => Library;
  onClose: () => void;
  /** Follows a passage citation; the citation reads "Opening passage…" until it settles. */
  onPassage?: (citation: SavedPassage) => unknown;
  onNoteLink?: (key: string) => void;
  /** Told when the editor starts or stops floating over the app. */
  onFloatingChange?: (floating: boolean) => void;
  /** How the editor is shown now (a sheet when not given). */
  presentation?: Presentation;
  /** Shows the note the other way: from a sheet beside the reader in the split view, from the
   * split view in a dialog. Offered where the owner can. */
  onPresentation?: () => Promise<void>;
  /** Whether the editor may float over the app; an editor owned by a workspace tab stays in it. */
  floatable?: boolean;
  /** Told the saved note's id whenever an autosave changes it. */
  onSavedId?: (id: number | null) => void;
}

function requestOf(noteId: number | null, passage: EditorPassage | null, title: string, content: DocNode, notebookId: number | null, tags: string): SaveNoteRequest {
  return {
    id: noteId,
    position: passage ? { translationId: passage.translationId, bookCode: passage.bookCode, chapter: passage.chapter } : null,
    verses: passage ? passage.verses : [],
    title,
    content,
    notebookId,
    tags: parseTags(tags),
  };
}

export const NoteEditor = forwardRef<NoteEditorHandle, NoteEditorProps>(function NoteEditor(props, ref) {
  const { t } = useTranslation();
  const { draft, store } = props;
  const notes = useStore(store);
  // Quotations written before citations existed become citations before any editing.
  const start = useMemo(() => convertOldQuotations(startingDocument(draft), props.library?.().translations ?? []), []); // eslint-disable-line react-hooks/exhaustive-deps
  const startRequest = draft.recovery?.request;
  const [title, setTitle] = useState(startRequest?.title ?? draft.note?.title ?? "");
  const [tags, setTags] = useState((startRequest?.tags ?? draft.note?.tags ?? []).join(", "));
  const [notebookId, setNotebookId] = useState<number | null>(startRequest?.notebookId ?? draft.note?.notebookId ?? draft.notebookId ?? null);
  const [passage, setPassage] = useState<EditorPassage | null>(draft.passage);
  const [chooser, setChooser] = useState<ChooserMode | null>(null);
  const [linking, setLinking] = useState(false);
  const [document, setDocument] = useState<DocNode>(start);
  const [advanced, setAdvanced] = useState(() => !!props.standalone || needsAdvancedEditor(start));
  const [busy, setBusy] = useState(false);
  const [confirm, setConfirm] = useState<null | "discard" | "delete">(null);
  const [message, setMessage] = useState("");
  const [saver, setSaverState] = useState<AutosaverState | null>(null);
  const [floating, setFloating] = useState(false);
  const mobile = useMobileLayout();
  const canFloat = !props.standalone && !mobile && props.floatable !== false;
  const advancedRef = useRef<AdvancedEditorHandle>(null);
  const closed = useRef(false);

  const autosaver = useMemo(
    () =>
      new NoteAutosaver({
        key: draft.key ?? newDraftKey(),
        initialId: startRequest?.id ?? draft.note?.id ?? null,
        save: (key, request) => store.autosave(key, request),
        onChange: (state) => setSaverState(state),
      }),
    [], // eslint-disable-line react-hooks/exhaustive-deps
  );
  useEffect(() => () => autosaver.dispose(), [autosaver]);
  const savedIdSeen = saver?.noteId;
  const onSavedId = props.onSavedId;
  useEffect(() => {
    if (savedIdSeen !== undefined) onSavedId?.(savedIdSeen);
  }, [savedIdSeen, onSavedId]);

  useNoteCollection(notes, notebookId, setNotebookId, autosaver);

  // Every change rebuilds the request; the autosaver decides whether and when to save.
  useEffect(() => {
    autosaver.change(requestOf(autosaver.state.noteId, passage, title, document, notebookId, tags));
  }, [autosaver, passage, title, document, notebookId, tags]);

  useNoteWindowForward(draft.note?.id, !!props.standalone, autosaver, closed, props.onClose);

  const setDoc = useCallback((next: DocNode) => setDocument(withoutAtomMarks(next)), []);

  const basic = useEditor({
    extensions: basicExtensions(),
    // A document beyond the basic vocabulary stays with the advanced surface; the basic one is
    // filled when the user switches back.
    content: needsAdvancedEditor(start) ? undefined : start,
    editable: !busy,
    editorProps: {
      attributes: { role: "textbox", "aria-label": t("Note content"), dir: "auto", class: "min-h-48 px-5 py-4 outline-none prose-note" },
      handleClickOn: (_view, _pos, node) => {
        if (node.type.name === "noteLink") props.onNoteLink?.(String(node.attrs.key));
        else return false;
        return true;
      },
      handleKeyDown: (_view, event) => {
        if ((event.ctrlKey || event.metaKey) && (event.key === "b" || event.key === "i")) event.stopPropagation();
        return false;
      },
    },
    onUpdate: ({ editor }) => setDoc(editor.getJSON() as DocNode),
  });

  const flush = useCallback(async () => {
    try {
      await autosaver.flush();
    } catch (error) {
      setMessage(fill(t("Could not save your note: {message}"), { message: errorText(error) }));
      throw error;
    }
  }, [autosaver, t]);

  useSaveKeys(flush, autosaver);

  const finish = useCallback(() => {
    if (closed.current) return;
    closed.current = true;
    props.onClose();
  }, [props]);

  const close = useCallback(async () => {
    if (busy) return;
    setBusy(true);
    try {
      await flush();
    } catch {
      autosaver.pause();
      setConfirm("discard");
      setBusy(false);
      return;
    }
    autosaver.pause();
    const state = autosaver.state;
    const keepDraft = state.draftOnly && (title.trim() !== "" || parseTags(tags).length > 0 || state.noteId !== null);
    if (!keepDraft) await store.dismissDraft(autosaver.key).catch(() => {});
    setBusy(false);
    finish();
  }, [busy, flush, autosaver, title, tags, store, finish]);

  const prepareClose = async () => {
    if (busy || autosaver.state.saving || closed.current) throw new Error(t("Wait for your note to finish saving."));
    await flush();
    autosaver.pause();
    const state = autosaver.state;
    const keepDraft = state.draftOnly && (title.trim() !== "" || parseTags(tags).length > 0 || state.noteId !== null);
    if (!keepDraft) await store.dismissDraft(autosaver.key).catch(() => {});
    return () => autosaver.resume();
  };

  const discard = async () => {
    await store.dismissDraft(autosaver.key).catch(() => {});
    finish();
  };

  const remove = async () => {
    autosaver.pause();
    setBusy(true);
    try {
      if (autosaver.state.noteId !== null) await store.remove(autosaver.state.noteId);
      await store.dismissDraft(autosaver.key).catch(() => {});
      finish();
    } catch (error) {
      autosaver.resume();
      setMessage(fill(t("Could not delete your note: {message}"), { message: errorText(error) }));
    } finally {
      setBusy(false);
      setConfirm(null);
    }
  };

  const openInWindow = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await flush();
      const id = autosaver.state.noteId;
      if (id === null || autosaver.state.draftOnly) throw new Error(t("Add some note text before opening it in a separate window."));
      autosaver.pause();
      await openNoteWindow(id);
      await store.dismissDraft(autosaver.key).catch(() => {});
      finish();
    } catch (error) {
      autosaver.resume();
      setMessage(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const runExport = async (kind: ExportKind) => {
    try {
      const path = await exportNote(title, advancedRef.current?.document() ?? document, kind);
      notify.saved(path, "Note exported");
    } catch (error) {
      notify.error(errorText(error));
    }
  };
  const copyMarkdown = async () => {
    try {
      await navigator.clipboard.writeText(documentMarkdown(advancedRef.current?.document() ?? document));
      notify.success("Copied");
    } catch (error) {
      notify.error(errorText(error));
    }
  };

  const insertVerses = (verses: SelectedVerse[]) => insertBlocks(quotationBlocks(verses));
  const insertBlocks = async (blocks: DocNode[]) => {
      if (busy || confirm || closed.current) throw new Error(t("Wait for the note editor to be ready, then try again."));
      if (advanced) {
        if (!advancedRef.current) throw new Error(t("Wait for the note editor to be ready, then try again."));
        advancedRef.current.insert(blocks);
        return;
      }
      if (!basic) throw new Error(t("Wait for the note editor to be ready, then try again."));
      const { $to } = basic.state.selection;
      const at = $to.depth > 0 ? $to.after(1) : basic.state.doc.content.size;
      const inserted = basic.chain().insertContentAt(at, blocks).focus().run();
      if (!inserted) throw new Error(t("The quotation could not be inserted. Try placing the cursor in your note again."));
  };

  // A saved note is linked at once (after its pending edits are saved, with autosave held back
  // meanwhile); an unsaved one only takes the passage, which its next autosave carries.
  const linkPassage = async (chosen: EditorPassage) => {
    if (busy || saver?.saving) throw new Error(t("Wait for your note to finish saving."));
    await flush();
    autosaver.pause();
    try {
      const id = autosaver.state.noteId;
      if (id !== null) {
        await store.linkPassage(id, { translationId: chosen.translationId, bookCode: chosen.bookCode, chapter: chosen.chapter, verses: chosen.verses });
      }
      setPassage(chosen);
    } finally {
      autosaver.resume();
    }
  };

  const passageFollow = usePassageFollow(props.onPassage, setMessage);

  const handOver = async () => {
    if (busy || autosaver.state.saving || closed.current) throw new Error(t("Wait for your note to finish saving."));
    // What the surface holds now, though the page has not drawn it yet (a quotation inserted
    // just before the hand-over), is what the other editor opens with.
    const live = advanced ? advancedRef.current?.document() : basic ? (basic.getJSON() as DocNode) : undefined;
    if (live) autosaver.change(requestOf(autosaver.state.noteId, passage, title, withoutAtomMarks(live), notebookId, tags));
    setBusy(true);
    try {
      await flush();
    } finally {
      setBusy(false);
    }
    autosaver.pause();
    closed.current = true;
    const state = store.getSnapshot();
    const id = autosaver.state.noteId;
    return {
      key: autosaver.key,
      note: id === null ? undefined : state.notes.find((note) => note.id === id),
      passage,
      recovery: state.drafts.find((saved) => saved.key === autosaver.key),
    };
  };

  // The presentation switch: its wording says where the note goes, in the mobile layout's form
  // there.
  const presentationLabel =
    (props.presentation ?? "sheet") === "split"
      ? mobile ? t("Open full screen") : t("Open in dialog")
      : mobile ? t("Read beside") : t("Open in split view");
  const changePresentation = () => {
    props.onPresentation?.().catch((error) => {
      autosaver.resume();
      closed.current = false;
      setMessage(errorText(error));
    });
  };

  useImperativeHandle(ref, () => ({
    flush,
    savedId: () => autosaver.state.noteId,
    requestClose: close,
    prepareClose,
    insertVerses,
    insertBlocks,
    translationId: () => passage?.translationId ?? null,
    passage: () => passage,
    handOver,
  }));

  useNoteWindowClose(!!props.standalone, autosaver, flush);

  const status = busy || saver?.saving
    ? t("Saving…")
    : saver?.error
      ? t("Changes could not be saved")
      : saver?.dirty
        ? t("Waiting to save…")
        : saver?.draftOnly
          ? t("Draft saved · Add text to save as a note")
          : t("Saved on this device");

  // Floating uses the advanced surface; a layout that can no longer float docks the editor.
  const float = (on: boolean) => {
    if (on) setAdvanced(true);
    setFloating(on);
    props.onFloatingChange?.(on);
  };
  useEffect(() => {
    if (floating && !canFloat) float(false);
  }, [floating, canFloat]); // eslint-disable-line react-hooks/exhaustive-deps

  const mustStayAdvanced = needsAdvancedEditor(document);
  const switchSurface = () => {
    if (advanced) {
      const current = advancedRef.current?.document() ?? document;
      basic?.commands.setContent(current, { emitUpdate: false });
      setAdvanced(false);
    } else {
      setAdvanced(true);
    }
  };

  const titleInput = (
    <input
      className="w-full bg-transparent px-5 pt-4 font-display text-2xl font-semibold outline-none placeholder:text-muted-foreground"
      aria-label={t("Note title")}
      placeholder={t("Untitled note")}
      maxLength={200}
      value={title}
      disabled={busy}
      onChange={(event) => setTitle(event.target.value.replace(/[\r\n]+/g, " "))}
    />
  );
  const translations = props.library?.().translations ?? [];
  const selfId = saver?.noteId ?? autosaver.state.noteId;
  const selfKey = notes.notes.find((note) => note.id === selfId)?.linkKey;
  const backlinks = useMemo(() => backlinksOf(notes.notes, selfKey, selfId), [notes.notes, selfKey, selfId]);
  const insertNoteLink = (target: Note) => {
    setLinking(false);
    const link = { type: "noteLink", attrs: { key: target.linkKey, label: target.title.trim() || t("Untitled note") } };
    if (advanced) advancedRef.current?.insertInline(link);
    else basic?.chain().focus().insertContentAt(basic.state.selection.to, link).run();
  };
  const linkedCitation: SavedPassage | null = passage
    ? { abbreviation: passage.abbreviation, language: passage.language, bookCode: passage.bookCode, bookName: passage.bookName, chapter: passage.chapter, verses: passage.verses }
    : null;
  const bibleTools: BibleTools = {
    chooseVerses: () => setChooser("quote"),
    linkPassage: () => setChooser("link"),
    linkNote: () => setLinking(true),
    bibleAvailable: translations.length > 0,
    notesReady: !notes.loading && !notes.error,
    ...(linkedCitation
      ? {
          insertPassageReference: () => advancedRef.current?.insertInline({ type: "passageCitation", attrs: { ...linkedCitation } }),
          openPassage: () => passageFollow.follow({ ...linkedCitation }),
        }
      : {}),
  };
  const tool = "h-8 rounded-md px-2 text-sm hover:bg-accent disabled:opacity-50";
  const tools = (
    <div className="ml-auto flex items-center gap-1">
      <select aria-label={t("Note tools")} data-note-tools="" className="h-8 rounded-md border border-border bg-background px-1 text-sm" value="" disabled={busy} onChange={(event) => {
        const choice = event.target.value;
        event.target.value = "";
        if (choice === "surface") switchSurface();
        if (choice === "window") void openInWindow();
        if (choice === "float") float(!floating);
        if (choice === "presentation") changePresentation();
        if (choice === "note") setLinking(true);
        if (choice === "verses" || choice === "passage") setChooser(choice === "verses" ? "quote" : "link");
        if (choice === "delete") setConfirm("delete");
      }}>
        <option value="">{t("Note tools")}</option>
        {!props.standalone && (
          <option value="surface" disabled={advanced && mustStayAdvanced}>{advanced ? t("Use basic editor") : t("Open advanced editor")}</option>
        )}
        {canFloat && <option value="float">{floating ? t("Dock editor") : t("Float editor in app")}</option>}
        {!props.standalone && isNative() && !isAndroid() && <option value="window">{t("Open in separate window")}</option>}
        {props.onPresentation && !props.standalone && <option value="presentation">{presentationLabel}</option>}
        {!advanced && <option value="verses" disabled={translations.length === 0}>{t("Insert verses")}</option>}
        {!advanced && <option value="note" disabled={notes.loading || !!notes.error}>{t("Link to note")}</option>}
        {!advanced && !passage && <option value="passage" disabled={translations.length === 0}>{t("Link to passage")}</option>}
        {saver?.noteId != null && <option value="delete">{t("Delete note")}</option>}
      </select>
      <button type="button" className={tool} aria-label={t("Close note editor")} onClick={() => void close()} disabled={busy} data-close-note="">✕</button>
    </div>
  );
  const markButton = (label: string, run: () => void, active = false) => (
    <button type="button" className={`${tool} ${active ? "bg-accent" : ""}`} aria-pressed={active} disabled={busy} onMouseDown={(event) => { event.preventDefault(); run(); }}>
      {t(label)}
    </button>
  );

  return (
    <PassageFollowContext.Provider value={passageFollow}>
    <FloatingFrame floating={floating} title={title.trim() || t("New note")} onDock={() => float(false)}>
    {/* In a short pane (a tab of stacked panes) the text keeps a few lines of its own and the
        editor scrolls as a whole, so "Note details" and the buttons never cover it. */}
    <section className="flex h-full min-h-0 flex-col overflow-y-auto bg-background text-foreground" aria-label={t("Note editor")}>
      {advanced ? (
        <AdvancedEditor
          ref={advancedRef}
          initial={document}
          disabled={busy}
          onChange={setDoc}
          onNote={(key) => props.onNoteLink?.(key)}
          onExport={(kind) => void runExport(kind)}
          onCopyMarkdown={() => void copyMarkdown()}
          titleField={titleInput}
          actions={tools}
          bibleTools={bibleTools}
        />
      ) : (
        <>
          <div role="toolbar" aria-label={t("Note formatting")} className="flex flex-wrap items-center gap-1 border-b border-border px-2 py-1.5">
            {markButton("Bold", () => basic && basicCommands(basic).bold(), basic?.isActive("bold"))}
            {markButton("Italic", () => basic && basicCommands(basic).italic(), basic?.isActive("italic"))}
            {markButton("Bullet list", () => basic && basicCommands(basic).bulletList(), basic?.isActive("bulletList"))}
            {markButton("Numbered list", () => basic && basicCommands(basic).orderedList(), basic?.isActive("orderedList"))}
            {markButton("Quote", () => basic && basicCommands(basic).quote(), basic?.isActive("blockquote"))}
            {markButton("Undo", () => basic && basicCommands(basic).undo())}
            {markButton("Redo", () => basic && basicCommands(basic).redo())}
            {tools}
          </div>
          {titleInput}
          {passage && (
            <p className="px-5 pt-1 text-sm text-muted-foreground">{`${passage.bookName} ${passage.chapter}:${verseLabelList(passage.verses)} · ${passage.abbreviation}`}</p>
          )}
          <div className="min-h-24 flex-1 overflow-auto">
            <EditorContent editor={basic} />
          </div>
        </>
      )}
      <details className="border-t border-border px-5 py-2 text-sm">
        <summary className="cursor-pointer">{t("Note details")}</summary>
        <div className="mt-2 grid gap-2">
          <label className="grid gap-1">
            <span>{t("Note collection")}</span>
            <select className="h-8 rounded-md border border-border bg-background px-2" value={notebookId ?? ""} disabled={busy} onChange={(event) => setNotebookId(event.target.value ? Number(event.target.value) : null)}>
              <option value="">{t("Unfiled")}</option>
              {notes.notebooks.map((notebook) => <option key={notebook.id} value={notebook.id}>{notebook.name}</option>)}
            </select>
          </label>
          <label className="grid gap-1">
            <span>{t("Tags")}</span>
            <input className="h-8 rounded-md border border-border bg-background px-2" maxLength={820} placeholder={t("prayer, sermon, questions")} value={tags} disabled={busy} onChange={(event) => setTags(event.target.value)} />
            <span className="text-xs text-muted-foreground">{t("Separate tags with commas.")}</span>
          </label>
          {passage && <p>{`${t("Linked passage")}: ${passage.bookName} ${passage.chapter}:${verseLabelList(passage.verses)} (${passage.abbreviation})`}</p>}
          {backlinks.length > 0 && (
            <div className="grid gap-1">
              <span>{fill(backlinks.length === 1 ? t("Linked from {n} note") : t("Linked from {n} notes"), { n: backlinks.length })}</span>
              <ul className="grid gap-1">
                {backlinks.map((note) => (
                  <li key={note.id}>
                    <button type="button" className="text-left text-primary hover:underline" onClick={() => props.onNoteLink?.(note.linkKey)}>
                      {note.title.trim() || t("Untitled note")}
                    </button>
                  </li>
                ))}
              </ul>
            </div>
          )}
        </div>
      </details>
      {message && <p role="alert" className="px-5 py-1 text-sm text-destructive">{message}</p>}
      <footer className="flex items-center gap-2 border-t border-border px-5 py-2 text-sm">
        <span className="flex-1 text-muted-foreground" data-testid="note-save-status">{status}</span>
        {saver?.error && <button type="button" className={tool} onClick={() => flush().catch(() => {})}>{t("Retry save")}</button>}
        <button type="button" className="h-8 rounded-lg bg-primary px-4 text-primary-foreground disabled:opacity-50" disabled={busy} onClick={() => void close()}>{t("Done")}</button>
      </footer>
      {linking && <NoteLinkDialog notes={notes.notes} selfId={selfId} onChoose={insertNoteLink} onClose={() => setLinking(false)} />}
      {chooser && (
        <PassageChooser
          translations={translations}
          initial={installedPosition(translations, props.library?.().position) ?? passage}
          mode={chooser}
          onChoose={(chosen, verses) => (chooser === "link" ? linkPassage(chosen) : insertVerses(verses))}
          onClose={() => setChooser(null)}
        />
      )}
      {confirm && (() => {
        const deleting = confirm === "delete";
        return (
        <div role="alertdialog" aria-label={deleting ? t("Delete this note?") : t("Discard your changes?")} className="border-t border-border bg-muted px-5 py-3 text-sm">
          <p className="font-medium">{deleting ? t("Delete this note?") : t("Discard your changes?")}</p>
          <p className="text-muted-foreground">
            {deleting
              ? t("This note will be permanently removed from this device.")
              : t("The latest draft could not be saved as a note. Discarding it will remove those draft changes.")}
          </p>
          <div className="mt-2 flex justify-end gap-2">
            <button type="button" className={tool} onClick={() => { setConfirm(null); autosaver.resume(); }}>{t("Keep editing")}</button>
            <button type="button" className="h-8 rounded-lg bg-destructive px-3 text-destructive-foreground" onClick={() => void (deleting ? remove() : discard())}>
              {deleting ? t("Delete note") : t("Discard changes")}
            </button>
          </div>
        </div>
        );
      })()}
    </section>
    </FloatingFrame>
    </PassageFollowContext.Provider>
  );
});
