// The advanced note editor on Plate: headings, tables, links, alignment, line spacing, colours,
// font sizes and families and the marks beyond bold and italic. The value is converted back to
// the note document on every change (plateValue.ts), so the saved document stays in the notes
// vocabulary whatever the plugins would allow.

import { forwardRef, useImperativeHandle, useRef, useState, type ReactNode } from "react";
import { Menu } from "@base-ui/react/menu";
import { Plate, PlateContent, PlateElement, PlateLeaf, usePlateEditor, type PlateElementProps, type PlateLeafProps } from "platejs/react";
import { advancedCommands, advancedPlugins, sizeInPixels } from "./advancedPlugins";
import { opener } from "../native/bridge";
import { errorText } from "../native/errors";
import { fill, useTranslation } from "../preferences/i18n";
import { notify } from "../shared/notifications";
import { checkedAddress } from "./markdown";
import { PassageCitationButton } from "./passageFollow";
import { noteLinkLabel, pdfCitationLabel, type DocNode } from "./noteDocument";
import { checkWordStudy, wordStudyFullText } from "./wordStudy";
import { fromPlateValue, toPlateValue, type PlateElement as PlateValueElement } from "./plateValue";

const headingStyles = [
  ["h1", "Heading 1"],
  ["h2", "Heading 2"],
  ["h3", "Heading 3"],
  ["h4", "Heading 4"],
  ["h5", "Heading 5"],
  ["h6", "Heading 6"],
] as const;

export interface AdvancedEditorHandle {
  insert(blocks: DocNode[]): void;
  insertInline(node: DocNode): void;
  document(): DocNode;
}

/** The note editor's Bible tools, offered in the advanced toolbar. */
export interface BibleTools {
  chooseVerses: () => void;
  linkPassage: () => void;
  linkNote: () => void;
  bibleAvailable: boolean;
  notesReady: boolean;
  /** Present only while the note has a linked passage. */
  insertPassageReference?: () => void;
  openPassage?: () => void;
}

/** The four headings of a study outline, each followed by an empty paragraph. */
export function studyOutline(t: (text: string) => string): DocNode[] {
  return ["Observation", "Interpretation", "Application", "Prayer"].flatMap((heading) => [
    { type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: t(heading) }] },
    { type: "paragraph" },
  ]);
}

export interface AdvancedEditorProps {
  initial: DocNode;
  disabled?: boolean;
  onChange: (document: DocNode) => void;
  onNote?: (key: string) => void;
  onExport?: (kind: "docx" | "pdf" | "txt") => void;
  onCopyMarkdown?: () => void;
  titleField?: ReactNode;
  actions?: ReactNode;
  bibleTools?: BibleTools;
}

const element = (tag: string, className = "") =>
  function Element(props: PlateElementProps) {
    return <PlateElement {...props} as={tag as "div"} className={className} />;
  };
const leaf = (tag: string) =>
  function Leaf(props: PlateLeafProps) {
    return <PlateLeaf {...props} as={tag as "span"} />;
  };

/** A link opens its checked address with Ctrl-click (Cmd-click) through the host's link opener. */
function LinkElement(props: PlateElementProps) {
  const url = checkedAddress((props.element as { url?: unknown }).url);
  return (
    <PlateElement
      {...props}
      as="a"
      className="text-primary underline"
      attributes={{
        ...props.attributes,
        href: url ?? undefined,
        title: url ?? undefined,
        onClick: (event: React.MouseEvent) => {
          if (!(event.ctrlKey || event.metaKey)) return;
          event.preventDefault();
          if (url) opener.openUrl(url).catch((error) => notify.error(errorText(error)));
        },
      } as never}
    />
  );
}

const atomButton = "mx-0.5 rounded-md border border-border bg-muted px-1.5 py-0.5 text-[0.92em] text-primary disabled:cursor-progress";

function AtomElement(props: PlateElementProps & { label: (data: Record<string, unknown>) => string; onOpen?: (data: Record<string, unknown>) => void; pdfCitation?: boolean; name?: (label: string) => string }) {
  const { label, onOpen, pdfCitation, name, ...rest } = props;
  const data = ((rest.element as { data?: Record<string, unknown> }).data ?? {}) as Record<string, unknown>;
  return (
    <PlateElement {...rest} as="span" className="inline">
      {/* A PDF citation carries its attributes as the plain editor's does, so the window's one
          citation handler opens it from either editor. */}
      <button
        type="button"
        contentEditable={false}
        className={atomButton}
        onClick={() => onOpen?.(data)}
        aria-label={name?.(label(data))}
        data-pdf-citation={pdfCitation ? JSON.stringify(data) : undefined}
      >
        {label(data)}
      </button>
      {rest.children}
    </PlateElement>
  );
}

const menuItem = "flex h-8 cursor-default items-center gap-2 rounded-md px-2 text-sm outline-none data-[highlighted]:bg-accent data-[disabled]:opacity-50";

const fontSizes = [12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 64, 96];

export const AdvancedEditor = forwardRef<AdvancedEditorHandle, AdvancedEditorProps>(function AdvancedEditor(props, ref) {
  const { t } = useTranslation();
  const callbacks = useRef(props);
  callbacks.current = props;
  const [linkOpen, setLinkOpen] = useState(false);
  const [linkAddress, setLinkAddress] = useState("");
  const [linkError, setLinkError] = useState("");
  const lastSelection = useRef<unknown>(null);

  const editor = usePlateEditor({
    plugins: advancedPlugins,
    components: {
      p: element("p", "my-1.5"),
      h1: element("h1", "mt-4 mb-2 text-3xl font-semibold"),
      h2: element("h2", "mt-4 mb-2 text-2xl font-semibold"),
      h3: element("h3", "mt-3 mb-1.5 text-xl font-semibold"),
      h4: element("h4", "mt-3 mb-1 text-lg font-semibold"),
      h5: element("h5", "mt-2 mb-1 font-semibold"),
      h6: element("h6", "mt-2 mb-1 text-sm font-semibold"),
      blockquote: element("blockquote", "my-2 border-l-4 border-border pl-3 italic text-muted-foreground"),
      hr: element("hr", "my-3 border-border"),
      a: LinkElement,
      table: element("table", "my-2 w-full border-collapse"),
      tr: element("tr"),
      td: element("td", "border border-border px-2 py-1 align-top"),
      th: element("th", "border border-border bg-muted px-2 py-1 text-left font-semibold"),
      ul: element("ul", "my-1.5 list-disc pl-6"),
      ol: element("ol", "my-1.5 list-decimal pl-6"),
      li: element("li"),
      lic: element("div"),
      bold: leaf("strong"),
      italic: leaf("em"),
      underline: leaf("u"),
      strikethrough: leaf("s"),
      code: leaf("code"),
      subscript: leaf("sub"),
      superscript: leaf("sup"),
      passageCitation: (p: PlateElementProps) => (
        <PlateElement {...p} as="span" className="inline">
          <PassageCitationButton attributes={((p.element as { data?: Record<string, unknown> }).data ?? {}) as Record<string, unknown>} className={atomButton} />
          {p.children}
        </PlateElement>
      ),
      pdfCitation: (p: PlateElementProps) => <AtomElement {...p} pdfCitation label={(d) => pdfCitationLabel(d)} />,
      noteLink: (p: PlateElementProps) => <AtomElement {...p} label={(d) => noteLinkLabel(d)} name={(label) => fill(t("Open note: {label}"), { label })} onOpen={(d) => callbacks.current.onNote?.(String(d.key))} />,
      wordStudyContext: (p: PlateElementProps) => {
        const record = checkWordStudy(((p.element as { data?: { data?: unknown } }).data ?? {}).data);
        return (
          <PlateElement {...p} as="div" className="my-2">
            <div contentEditable={false} data-word-study-text="" className="rounded-lg border border-border bg-muted p-3 text-sm whitespace-pre-line select-none">
              {record ? wordStudyFullText(record, false) : t("Word study")}
            </div>
            {p.children}
          </PlateElement>
        );
      },
    },
    value: toPlateValue(props.initial) as never,
  });

  const run = advancedCommands(editor);
  const currentDocument = () => fromPlateValue(editor.children as unknown as PlateValueElement[]);

  const restoreSelection = () => {
    if (lastSelection.current) editor.tf.select(lastSelection.current as never);
    else editor.tf.select(editor.api.end([]));
    editor.tf.focus();
  };
  const command = (run: () => void) => (event: { preventDefault(): void }) => {
    event.preventDefault();
    if (props.disabled) return;
    restoreSelection();
    run();
  };

  const insertBlocks = (blocks: DocNode[]) => {
    const nodes = toPlateValue({ type: "doc", content: blocks });
    const selection = (lastSelection.current ?? editor.selection) as { focus?: { path: number[] } } | null;
    const index = selection?.focus ? selection.focus.path[0] + 1 : (editor.children as unknown[]).length;
    editor.tf.insertNodes(nodes as never, { at: [index], select: true });
  };

  useImperativeHandle(ref, () => ({
    insert: insertBlocks,
    insertInline(node) {
      restoreSelection();
      const [converted] = toPlateValue({ type: "doc", content: [{ type: "paragraph", content: [node] }] });
      const atom = converted.children.find((child) => "type" in child);
      if (atom) editor.tf.insertNodes(atom as never, { select: true });
      editor.tf.move({ unit: "offset" });
    },
    document: currentDocument,
  }));

  const marks = (editor.api.marks() ?? {}) as Record<string, unknown>;
  const button = "h-8 min-w-8 rounded-md px-2 text-sm hover:bg-accent disabled:opacity-50 aria-pressed:bg-accent";
  const select = "h-8 rounded-md border border-border bg-background px-1 text-sm";
  const markButton = (key: string, label: string, text: string) => (
    <button type="button" className={button} aria-label={t(label)} title={t(label)} aria-pressed={marks[key] === true} disabled={props.disabled} onMouseDown={command(() => run.toggleMark(key as never))}>
      {text}
    </button>
  );
  const size = sizeInPixels(marks.fontSize);
  const tools = props.bibleTools;
  const setSize = (n: number) => run.fontSize(n);

  return (
    <Plate
      editor={editor}
      readOnly={props.disabled}
      onChange={({ value }) => {
        lastSelection.current = editor.selection ?? lastSelection.current;
        callbacks.current.onChange(fromPlateValue(value as unknown as PlateValueElement[]));
      }}
      onSelectionChange={({ selection }) => {
        if (selection) lastSelection.current = selection;
      }}
    >
      {/* In a short window the tools keep to one row that scrolls sideways: wrapped, they take five
          rows at 800×600 and leave little room to write. */}
      <div role="toolbar" aria-label={t("Advanced note formatting")} className="flex flex-wrap items-center gap-1 border-b border-border px-2 py-1.5 [@media(max-height:760px)]:flex-nowrap [@media(max-height:760px)]:overflow-x-auto [@media(max-height:760px)]:[&>*]:shrink-0" data-advanced-toolbar="">
        {tools && (
          <>
            <button type="button" className={button} disabled={props.disabled || !tools.bibleAvailable} onMouseDown={(event) => { event.preventDefault(); tools.chooseVerses(); }}>
              {t("Insert verses")}
            </button>
            <select aria-label={t("Bible study tools")} className={select} value="" disabled={props.disabled} onChange={(event) => {
              const choice = event.target.value;
              event.target.value = "";
              if (choice === "verses") tools.chooseVerses();
              if (choice === "passage") tools.linkPassage();
              if (choice === "reference") tools.insertPassageReference?.();
              if (choice === "open") tools.openPassage?.();
              if (choice === "note") tools.linkNote();
              if (choice === "outline") {
                restoreSelection();
                insertBlocks(studyOutline(t));
              }
            }}>
              <option value="">{t("Bible study tools")}</option>
              <option value="verses" disabled={!tools.bibleAvailable}>{t("Insert verses")}</option>
              {/* A note links one passage: once it has one, the tools work with it instead. */}
              {!tools.insertPassageReference && <option value="passage" disabled={!tools.bibleAvailable}>{t("Link to passage")}</option>}
              {tools.insertPassageReference && <option value="reference">{t("Insert linked passage reference")}</option>}
              {tools.openPassage && <option value="open">{t("Open linked passage")}</option>}
              <option value="note" disabled={!tools.notesReady}>{t("Link to note")}</option>
              <option value="outline">{t("Insert study outline")}</option>
            </select>
          </>
        )}
        <button type="button" className={button} disabled={props.disabled} onMouseDown={command(run.undo)}>{t("Undo")}</button>
        <button type="button" className={button} disabled={props.disabled} onMouseDown={command(run.redo)}>{t("Redo")}</button>
        {/* A menu, not a select: the web view lets the clipboard be written only from a press. */}
        <Menu.Root>
          <Menu.Trigger className={`${select} px-2`} disabled={props.disabled}>{t("Export")}</Menu.Trigger>
          <Menu.Portal>
            <Menu.Positioner align="start" sideOffset={4} className="z-[60]">
              <Menu.Popup className="min-w-52 rounded-xl border border-border bg-popover p-1 text-popover-foreground shadow-xl outline-none">
                <Menu.Item className={menuItem} onClick={() => props.onExport?.("docx")}>{t("Word document (.docx)")}</Menu.Item>
                <Menu.Item className={menuItem} onClick={() => props.onExport?.("pdf")}>{t("PDF document (.pdf)")}</Menu.Item>
                <Menu.Item className={menuItem} onClick={() => props.onExport?.("txt")}>{t("Plain text (.txt)")}</Menu.Item>
                <Menu.Item className={menuItem} onClick={() => props.onCopyMarkdown?.()}>{t("Copy as Markdown")}</Menu.Item>
              </Menu.Popup>
            </Menu.Positioner>
          </Menu.Portal>
        </Menu.Root>
        <select aria-label={t("Insert")} className={select} value="" disabled={props.disabled} onChange={(event) => {
          const choice = event.target.value;
          event.target.value = "";
          restoreSelection();
          if (choice === "quote") run.blockquote();
          if (choice === "table") run.insertTable();
          if (choice === "hr") run.horizontalRule();
        }}>
          <option value="">{t("Insert")}</option>
          <option value="quote">{t("Block quote")}</option>
          <option value="table">{t("Insert table")}</option>
          <option value="hr">{t("Horizontal rule")}</option>
        </select>
        <select aria-label={t("Paragraph style")} className={select} value="" disabled={props.disabled} onChange={(event) => {
          const choice = event.target.value;
          event.target.value = "";
          restoreSelection();
          if (choice) run.paragraphStyle(choice as "p");
        }}>
          <option value="">{t("Paragraph style")}</option>
          <option value="p">{t("Text")}</option>
          {headingStyles.map(([value, label]) => <option key={value} value={value}>{t(label)}</option>)}
        </select>
        <button type="button" className={button} aria-label={t("Decrease font size")} disabled={props.disabled} onMouseDown={command(run.decreaseFontSize)}>−</button>
        <select aria-label={t("Font size")} className={select} value={fontSizes.includes(size) ? String(size) : ""} disabled={props.disabled} onChange={(event) => { restoreSelection(); setSize(Number(event.target.value)); }}>
          {!fontSizes.includes(size) && <option value="">{size}</option>}
          {fontSizes.map((n) => <option key={n} value={n}>{n}</option>)}
        </select>
        <button type="button" className={button} aria-label={t("Increase font size")} disabled={props.disabled} onMouseDown={command(run.increaseFontSize)}>+</button>
        {markButton("bold", "Bold", "B")}
        {markButton("italic", "Italic", "I")}
        {markButton("underline", "Underline", "U")}
        {markButton("strikethrough", "Strikethrough", "S")}
        {markButton("code", "Inline code", "</>")}
        <input type="color" aria-label={t("Text color")} value={typeof marks.color === "string" ? marks.color : "#202020"} disabled={props.disabled} onChange={(event) => { restoreSelection(); run.color(event.target.value); }} className="h-8 w-8" />
        <input type="color" aria-label={t("Text highlight color")} value={typeof marks.backgroundColor === "string" ? marks.backgroundColor : "#fff092"} disabled={props.disabled} onChange={(event) => { restoreSelection(); run.backgroundColor(event.target.value); }} className="h-8 w-8" />
        <select aria-label={t("Alignment")} className={select} value="" disabled={props.disabled} onChange={(event) => {
          const value = event.target.value;
          event.target.value = "";
          restoreSelection();
          if (value) run.align(value as "left");
        }}>
          <option value="">{t("Alignment")}</option>
          <option value="left">{t("Align left")}</option>
          <option value="center">{t("Align center")}</option>
          <option value="right">{t("Align right")}</option>
          <option value="justify">{t("Justify")}</option>
        </select>
        <button type="button" className={button} disabled={props.disabled} onMouseDown={command(run.numberedList)}>{t("Numbered list")}</button>
        <button type="button" className={button} disabled={props.disabled} onMouseDown={command(run.bulletedList)}>{t("Bulleted list")}</button>
        <button type="button" className={button} disabled={props.disabled} onMouseDown={(event) => { event.preventDefault(); setLinkOpen((open) => !open); setLinkError(""); }}>{t("Insert link")}</button>
        <select aria-label={t("Table")} className={select} value="" disabled={props.disabled} onChange={(event) => {
          const choice = event.target.value;
          event.target.value = "";
          restoreSelection();
          if (choice === "insert") run.insertTable();
          if (choice === "row") run.insertRow();
          if (choice === "column") run.insertColumn();
          if (choice === "deleteRow") run.deleteRow();
          if (choice === "deleteColumn") run.deleteColumn();
          if (choice === "deleteTable") run.deleteTable();
        }}>
          <option value="">{t("Table")}</option>
          <option value="insert">{t("Insert table")}</option>
          <option value="row">{t("Insert row below")}</option>
          <option value="column">{t("Insert column right")}</option>
          <option value="deleteRow">{t("Delete row")}</option>
          <option value="deleteColumn">{t("Delete column")}</option>
          <option value="deleteTable">{t("Delete table")}</option>
        </select>
        <select aria-label={t("More formatting")} className={select} value="" disabled={props.disabled} onChange={(event) => {
          const choice = event.target.value;
          event.target.value = "";
          restoreSelection();
          if (choice === "sup" || choice === "sub") run.toggleMark(choice === "sup" ? "superscript" : "subscript");
          if (choice === "clear") run.clearFormatting();
          if (choice.startsWith("font:")) run.fontFamily(choice.slice(5) as "serif");
          if (choice.startsWith("line:")) run.lineHeight(choice.slice(5) as "1");
        }}>
          <option value="">{t("More formatting")}</option>
          <option value="sup">{t("Superscript")}</option>
          <option value="sub">{t("Subscript")}</option>
          <option value="clear">{t("Clear formatting")}</option>
          <option value="font:">{`${t("Font family")}: ${t("Default")}`}</option>
          <option value="font:serif">{`${t("Font family")}: ${t("Serif")}`}</option>
          <option value="font:sans-serif">{`${t("Font family")}: ${t("Sans serif")}`}</option>
          <option value="font:monospace">{`${t("Font family")}: ${t("Monospace")}`}</option>
          <option value="line:">{`${t("Line spacing")}: ${t("Default")}`}</option>
          {["1", "1.25", "1.5", "2"].map((n) => <option key={n} value={`line:${n}`}>{`${t("Line spacing")}: ${n}×`}</option>)}
        </select>
        {props.actions}
      </div>
      {linkOpen && (
        <form className="flex items-center gap-2 border-b border-border px-3 py-2" onSubmit={(event) => {
          event.preventDefault();
          const address = checkedAddress(linkAddress.trim());
          if (!address) return setLinkError(t("Enter a valid web or email address."));
          restoreSelection();
          run.link(address);
          setLinkOpen(false);
          setLinkAddress("");
        }} onKeyDown={(event) => {
          // Escape closes only the link field, and the writing goes on where it was.
          if (event.key !== "Escape") return;
          event.preventDefault();
          event.stopPropagation();
          setLinkOpen(false);
          setLinkError("");
          restoreSelection();
        }}>
          <label className="text-sm" htmlFor="note-link-address">{t("Link address")}</label>
          <input id="note-link-address" autoFocus className="h-8 flex-1 rounded-md border border-border bg-background px-2 text-sm" placeholder="https://" value={linkAddress} onChange={(event) => setLinkAddress(event.target.value)} />
          <button type="submit" className={button}>{t("Insert")}</button>
          {linkError && <span role="alert" className="text-sm text-destructive">{linkError}</span>}
        </form>
      )}
      {props.titleField}
      {/* The text scrolls inside its own box, so the toolbar above and the details and footer
          below stay in view however long the note is. */}
      <div className="min-h-0 flex-1 overflow-auto" data-testid="advanced-note-scroll">
        <PlateContent aria-label={t("Advanced note content")} className="min-h-full px-6 py-4 outline-none" readOnly={props.disabled} />
      </div>
    </Plate>
  );
});
