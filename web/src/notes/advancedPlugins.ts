// The advanced editor's Plate plugins and the commands its toolbar runs. Both live here, apart
// from the React surface, so that tests drive exactly the commands the toolbar buttons call.

import { createPlatePlugin } from "platejs/react";
import {
  BlockquotePlugin,
  BoldPlugin,
  CodePlugin,
  H1Plugin,
  H2Plugin,
  H3Plugin,
  H4Plugin,
  H5Plugin,
  H6Plugin,
  HorizontalRulePlugin,
  ItalicPlugin,
  StrikethroughPlugin,
  SubscriptPlugin,
  SuperscriptPlugin,
  UnderlinePlugin,
} from "@platejs/basic-nodes/react";
import { FontBackgroundColorPlugin, FontColorPlugin, FontFamilyPlugin, FontSizePlugin, LineHeightPlugin, TextAlignPlugin } from "@platejs/basic-styles/react";
import { LinkPlugin } from "@platejs/link/react";
import { upsertLink } from "@platejs/link";
import { TableCellHeaderPlugin, TableCellPlugin, TablePlugin, TableRowPlugin } from "@platejs/table/react";
import { deleteColumn, deleteRow, deleteTable, insertTable, insertTableColumn, insertTableRow } from "@platejs/table";
import { BulletedListPlugin, ListItemContentPlugin, ListItemPlugin, ListPlugin, NumberedListPlugin } from "@platejs/list-classic/react";
import { toggleList } from "@platejs/list-classic";
import type { SlateEditor } from "platejs";

const atomPlugin = (key: string, inline: boolean) => createPlatePlugin({ key, node: { isElement: true, isVoid: true, isInline: inline } });
const styledBlocks = ["p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "lic"];

export const advancedPlugins = [
  H1Plugin, H2Plugin, H3Plugin, H4Plugin, H5Plugin, H6Plugin,
  BlockquotePlugin, HorizontalRulePlugin,
  BoldPlugin, ItalicPlugin, UnderlinePlugin, StrikethroughPlugin, CodePlugin, SubscriptPlugin, SuperscriptPlugin,
  FontColorPlugin, FontBackgroundColorPlugin, FontSizePlugin, FontFamilyPlugin,
  TextAlignPlugin.configure({ inject: { targetPlugins: styledBlocks } }),
  LineHeightPlugin.configure({ inject: { targetPlugins: styledBlocks } }),
  LinkPlugin,
  TablePlugin.configure({ options: { disableMerge: true } }), TableRowPlugin, TableCellPlugin, TableCellHeaderPlugin,
  ListPlugin, BulletedListPlugin, NumberedListPlugin, ListItemPlugin, ListItemContentPlugin,
  atomPlugin("passageCitation", true), atomPlugin("pdfCitation", true), atomPlugin("noteLink", true), atomPlugin("wordStudyContext", false),
];

/** The px size of a stored font size ("{n}px", or pt × 4/3), 16 without one. */
export function sizeInPixels(value: unknown): number {
  const match = typeof value === "string" ? /^(\d+(?:\.\d+)?)(px|pt)$/.exec(value) : null;
  if (!match) return 16;
  return Math.round(match[2] === "pt" ? Number(match[1]) * (4 / 3) : Number(match[1]));
}
export const clampFontSize = (n: number) => `${Math.min(96, Math.max(8, Math.round(n)))}px`;

const blockMatch = (pattern: RegExp) => ({ match: (n: { type?: string }) => pattern.test(n.type ?? "") });
const textBlocks = /^(p|h[1-6]|lic|blockquote)$/;

/** Every toolbar command, by name. */
export function advancedCommands(editor: SlateEditor) {
  const marks = () => (editor.api.marks() ?? {}) as Record<string, unknown>;
  return {
    undo: () => editor.undo(),
    redo: () => editor.redo(),
    toggleMark: (key: "bold" | "italic" | "underline" | "strikethrough" | "code" | "superscript" | "subscript") => editor.tf.toggleMark(key),
    blockquote: () => editor.tf.toggleBlock("blockquote"),
    insertTable: () => insertTable(editor, { rowCount: 3, colCount: 3, header: true }, { select: true }),
    horizontalRule: () => editor.tf.insertNodes([{ type: "hr", children: [{ text: "" }] }, { type: "p", children: [{ text: "" }] }] as never),
    paragraphStyle: (type: "p" | "h1" | "h2" | "h3" | "h4" | "h5" | "h6") => editor.tf.setNodes({ type } as never, blockMatch(/^(p|h[1-6]|lic)$/)),
    fontSize: (px: number) => editor.tf.addMarks({ fontSize: clampFontSize(px) }),
    decreaseFontSize: () => editor.tf.addMarks({ fontSize: clampFontSize(sizeInPixels(marks().fontSize) - 1) }),
    increaseFontSize: () => editor.tf.addMarks({ fontSize: clampFontSize(sizeInPixels(marks().fontSize) + 1) }),
    color: (value: string) => editor.tf.addMarks({ color: value }),
    backgroundColor: (value: string) => editor.tf.addMarks({ backgroundColor: value }),
    align: (value: "left" | "center" | "right" | "justify") => editor.tf.setNodes({ textAlign: value } as never, blockMatch(textBlocks)),
    numberedList: () => toggleList(editor, { type: "ol" }),
    bulletedList: () => toggleList(editor, { type: "ul" }),
    link: (url: string) => upsertLink(editor, { url }),
    insertRow: () => insertTableRow(editor),
    insertColumn: () => insertTableColumn(editor),
    deleteRow: () => deleteRow(editor),
    deleteColumn: () => deleteColumn(editor),
    deleteTable: () => deleteTable(editor),
    clearFormatting: () =>
      editor.tf.removeMarks(["color", "backgroundColor", "fontSize", "fontFamily", "bold", "italic", "underline", "strikethrough", "code", "superscript", "subscript"]),
    fontFamily: (family: "" | "serif" | "sans-serif" | "monospace") => (family ? editor.tf.addMarks({ fontFamily: family }) : editor.tf.removeMarks("fontFamily")),
    lineHeight: (value: "" | "1" | "1.25" | "1.5" | "2") => editor.tf.setNodes({ lineHeight: value || undefined } as never, blockMatch(textBlocks)),
  };
}

export type AdvancedCommands = ReturnType<typeof advancedCommands>;
