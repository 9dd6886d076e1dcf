// The sermon manuscript: a Tiptap editor limited to the manuscript vocabulary (paragraphs,
// headings 1–3, bold, italic, underline, lists, block quotes, hard breaks and passage citations),
// with its formatting toolbar, saved-quotation insertion and the word count.

import { memo, useEffect, useMemo, useRef, useState } from "react";
import type { Editor, Extensions } from "@tiptap/core";
import type { EditorProps } from "@tiptap/pm/view";
import { EditorContent, useEditor, useEditorState } from "@tiptap/react";
import StarterKit from "@tiptap/starter-kit";
import { Placeholder } from "@tiptap/extensions";
import type { SavedPassage, Translation } from "../native/types";
import { PassageChooser } from "../notes/PassageChooser";
import { fill, useTranslation } from "../preferences/i18n";
import { PassageCitation } from "../notes/basicExtensions";
import { emptyDocument, quotationBlocks, withoutAtomMarks, type DocNode } from "../notes/noteDocument";
import { errorText } from "../native/errors";
import { notify } from "../shared/notifications";
import { exportSermon } from "./sermonExport";
import { quotationChoiceLabel, savedQuotationBlocks, wordCount, type SermonQuotation } from "./sermonProject";

const toolButton = "inline-flex h-8 items-center rounded-md border border-border px-2 text-xs font-medium disabled:opacity-50";

// The placeholder paragraph shows its text through a pseudo-element.
const placeholderStyle =
  "[&_.is-editor-empty:first-child]:before:pointer-events-none [&_.is-editor-empty:first-child]:before:float-left [&_.is-editor-empty:first-child]:before:h-0 [&_.is-editor-empty:first-child]:before:text-muted-foreground [&_.is-editor-empty:first-child]:before:content-[attr(data-placeholder)]";

export function manuscriptExtensions(placeholder: string): Extensions {
  return [
    StarterKit.configure({ heading: { levels: [1, 2, 3] }, code: false, codeBlock: false, horizontalRule: false, strike: false, link: false }),
    PassageCitation,
    Placeholder.configure({ placeholder }),
  ];
}

/** Inserts blocks where the cursor is: replacing an empty top-level paragraph, else after the
 * top-level block that holds the cursor. */
export function insertBlocks(editor: Editor, blocks: DocNode[]): void {
  const { $from } = editor.state.selection;
  const doc = editor.state.doc;
  if ($from.depth === 0) {
    editor.chain().focus().insertContentAt(doc.content.size, blocks).run();
    return;
  }
  const top = $from.node(1);
  const start = $from.before(1);
  const end = $from.after(1);
  if (top.type.name === "paragraph" && top.content.size === 0) editor.chain().focus().insertContentAt({ from: start, to: end }, blocks).run();
  else editor.chain().focus().insertContentAt(end, blocks).run();
}

// The editor hook can hand a render an instance it has already destroyed, and builds a new one
// once that render is done; a destroyed editor has no schema and cannot be read, so until then
// the manuscript counts as still opening.
const live = (current: Editor | null) => (current?.schema ? current : null);

/** The toolbar's state and the word count of the editor the hook handed this render. The state
 * hook's own snapshot keeps the instance it saw first until that one's next transaction, which a
 * replaced (destroyed) instance never has: read from it, the count stayed 0 and "Export Word"
 * disabled until the text was changed. */
export function useManuscriptStatus(editor: Editor | null) {
  return useEditorState({
    editor,
    selector: () => {
      const current = live(editor);
      return {
        words: current ? wordCount(current.getText()) : 0,
        heading: current ? ([1, 2, 3].find((level) => current.isActive("heading", { level })) ?? 0) : 0,
        bold: !!current?.isActive("bold"),
        italic: !!current?.isActive("italic"),
        underline: !!current?.isActive("underline"),
        bulletList: !!current?.isActive("bulletList"),
        orderedList: !!current?.isActive("orderedList"),
        blockquote: !!current?.isActive("blockquote"),
        canUndo: !!current?.can().undo(),
        canRedo: !!current?.can().redo(),
      };
    },
  });
}

export interface ManuscriptEditorProps {
  projectId: string;
  manuscript: DocNode | undefined;
  quotations: readonly SermonQuotation[];
  /** The project's title as it is now, read when the manuscript is exported. */
  title: () => string;
  translations: readonly Translation[];
  onChange: (manuscript: DocNode) => void;
  onPassage: (passage: SavedPassage) => void;
}

/** Drawn again only when its own props change: a key typed into the sermon's title, outline or
 * notes leaves the manuscript (and its editor's options) alone. */
export const ManuscriptEditor = memo(function ManuscriptEditor(props: ManuscriptEditorProps) {
  const { t, language } = useTranslation();
  const change = useRef(props.onChange);
  change.current = props.onChange;
  const passage = useRef(props.onPassage);
  passage.current = props.onPassage;
  const projectId = props.projectId;
  const [choosing, setChoosing] = useState(false);
  const [exporting, setExporting] = useState(false);

  // The options stay the same objects from render to render, so the editor hook has nothing to
  // hand the editor again (the document is only the starting one; later ones come through
  // setContent below).
  const placeholder = t("Begin your manuscript…");
  const label = t("Sermon manuscript");
  const extensions = useMemo(() => manuscriptExtensions(placeholder), [placeholder]);
  const [content] = useState(() => props.manuscript ?? emptyDocument());
  const editorProps = useMemo<EditorProps>(
    () => ({
      attributes: { role: "textbox", "aria-label": label, "aria-multiline": "true", dir: "auto", class: `min-h-80 px-5 py-4 outline-none prose-note ${placeholderStyle}` },
      handleClickOn: (_view, _pos, node) => {
        if (node.type.name !== "passageCitation") return false;
        passage.current(node.attrs as SavedPassage);
        return true;
      },
    }),
    [label],
  );
  const editor = useEditor({
    extensions,
    content,
    editorProps,
    onUpdate: ({ editor }) => change.current(withoutAtomMarks(editor.getJSON() as DocNode)),
  });

  // Another project opened: its manuscript replaces the document without counting as an edit.
  const shown = useRef(projectId);
  useEffect(() => {
    if (!editor || shown.current === projectId) return;
    shown.current = projectId;
    editor.commands.setContent(props.manuscript ?? emptyDocument(), { emitUpdate: false });
  }, [editor, projectId, props.manuscript]);

  const status = useManuscriptStatus(editor);

  const runExport = async () => {
    const current = live(editor);
    if (!current) return;
    setExporting(true);
    try {
      const path = await exportSermon(props.title().trim() || t("Untitled sermon"), withoutAtomMarks(current.getJSON() as DocNode));
      notify.saved(path, "Word document saved");
    } catch (error) {
      notify.error(`${t("Could not export the manuscript")}: ${t(errorText(error))}`);
    } finally {
      setExporting(false);
    }
  };

  if (!live(editor) || !status) return <p role="status">{t("Opening manuscript…")}</p>;
  const chain = () => editor.chain().focus();
  const tool = (label: string, active: boolean, run: () => void, disabled = false) => (
    <button type="button" className={`${toolButton} ${active ? "bg-muted" : ""}`} aria-pressed={active} disabled={disabled} onClick={run}>
      {t(label)}
    </button>
  );
  const number = new Intl.NumberFormat(language === "am" ? "am-ET" : "en-US").format(status.words);
  return (
    <div className="flex flex-col gap-2">
      <div role="toolbar" aria-label={t("Manuscript formatting")} className="flex flex-wrap items-center gap-1">
        <select
          aria-label={t("Paragraph style")}
          className="h-8 rounded-md border border-border bg-background px-2 text-sm"
          value={status.heading}
          onChange={(event) => {
            const level = Number(event.target.value);
            if (level === 0) chain().setParagraph().run();
            else chain().setHeading({ level: level as 1 | 2 | 3 }).run();
          }}
        >
          <option value={0}>{t("Body text")}</option>
          <option value={1}>{t("Heading 1")}</option>
          <option value={2}>{t("Heading 2")}</option>
          <option value={3}>{t("Heading 3")}</option>
        </select>
        {tool("Bold", status.bold, () => chain().toggleBold().run())}
        {tool("Italic", status.italic, () => chain().toggleItalic().run())}
        {tool("Underline", status.underline, () => chain().toggleUnderline().run())}
        {tool("Bulleted list", status.bulletList, () => chain().toggleBulletList().run())}
        {tool("Numbered list", status.orderedList, () => chain().toggleOrderedList().run())}
        {tool("Block quotation", status.blockquote, () => chain().toggleBlockquote().run())}
        {tool("Undo", false, () => chain().undo().run(), !status.canUndo)}
        {tool("Redo", false, () => chain().redo().run(), !status.canRedo)}
        <button type="button" className={toolButton} disabled={props.translations.length === 0} onClick={() => setChoosing(true)}>
          {t("Insert Scripture")}
        </button>
        {props.quotations.length > 0 && (
          <select
            aria-label={t("Insert saved quotation…")}
            className="h-8 max-w-56 rounded-md border border-border bg-background px-2 text-sm"
            value=""
            onChange={(event) => {
              const quotation = props.quotations.find((q) => q.id === event.target.value);
              if (quotation) insertBlocks(editor, savedQuotationBlocks(quotation));
            }}
          >
            <option value="">{t("Insert saved quotation…")}</option>
            {props.quotations.map((q) => (
              <option key={q.id} value={q.id}>
                {quotationChoiceLabel(q)}
              </option>
            ))}
          </select>
        )}
      </div>
      <div className="rounded-xl border border-border bg-background">
        <EditorContent editor={editor} />
      </div>
      {choosing && (
        <PassageChooser
          translations={props.translations}
          mode="quote"
          onClose={() => setChoosing(false)}
          onChoose={async (_passage, verses) => insertBlocks(editor, quotationBlocks(verses))}
        />
      )}
      <div className="flex items-center gap-2">
        <p className="flex-1 text-xs text-muted-foreground" aria-live="polite">
          {fill(t(status.words === 1 ? "{n} word" : "{n} words"), { n: number })}
        </p>
        <button type="button" className={toolButton} disabled={exporting || status.words === 0} onClick={() => void runExport()}>
          {exporting ? t("Exporting…") : t("Export Word")}
        </button>
      </div>
    </div>
  );
});
