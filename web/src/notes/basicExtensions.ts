// The basic editor's Tiptap configuration: exactly the part of the notes vocabulary that the
// basic surface writes (paragraphs, block quotes, lists, hard breaks, bold and italic) plus the
// atoms a note may hold. Every other StarterKit node and mark is switched off, so neither typing,
// input rules nor pasted HTML can produce something the native check refuses.

import { Node, mergeAttributes, type Editor, type Extensions } from "@tiptap/core";
import { ReactNodeViewRenderer } from "@tiptap/react";
import StarterKit from "@tiptap/starter-kit";
import { checkPassageCitation, citationDisplayText, noteLinkLabel, pdfCitationLabel } from "./noteDocument";
import { PassageCitationView } from "./passageFollow";
import { WordStudyContext } from "./wordStudyContext";

function jsonAttribute(element: HTMLElement, name: string): Record<string, unknown> | null {
  try {
    const value = JSON.parse(element.getAttribute(name) ?? "");
    return typeof value === "object" && value !== null && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

const atomClass = "note-atom mx-0.5 inline rounded-md border border-border bg-muted px-1.5 py-0.5 text-[0.92em] text-primary cursor-pointer";

function plainAttributes(names: string[]) {
  return Object.fromEntries(names.map((name) => [name, { default: null, renderHTML: () => ({}), parseHTML: () => null }]));
}

export const PassageCitation = Node.create({
  name: "passageCitation",
  group: "inline",
  inline: true,
  atom: true,
  selectable: true,
  marks: "",
  addAttributes: () => plainAttributes(["abbreviation", "language", "bookCode", "bookName", "chapter", "verses"]),
  parseHTML: () => [
    {
      tag: "span[data-passage-citation]",
      getAttrs: (element) => checkPassageCitation(jsonAttribute(element as HTMLElement, "data-passage-citation")) ?? false,
    },
  ],
  renderHTML: ({ node }) => [
    "span",
    mergeAttributes({ "data-passage-citation": JSON.stringify(node.attrs), class: atomClass, role: "button" }),
    citationDisplayText(node.attrs),
  ],
  renderText: ({ node }) => citationDisplayText(node.attrs),
});

/** The note editor's passage citation: a button that follows the passage (the manuscript's
 * citations keep the plain form, followed by a click on them). */
const NotePassageCitation = PassageCitation.extend({
  addNodeView: () => ReactNodeViewRenderer(PassageCitationView),
});

export const NoteLink = Node.create({
  name: "noteLink",
  group: "inline",
  inline: true,
  atom: true,
  marks: "",
  addAttributes: () => plainAttributes(["key", "label"]),
  parseHTML: () => [
    {
      tag: "span[data-note-link]",
      getAttrs: (element) => {
        const key = (element as HTMLElement).getAttribute("data-note-link") ?? "";
        const label = ((element as HTMLElement).textContent ?? "").trim() || "Linked note";
        return /^[0-9a-f]{32}$/i.test(key) && label.length <= 200 ? { key, label } : false;
      },
    },
  ],
  renderHTML: ({ node }) => ["span", { "data-note-link": String(node.attrs.key), class: atomClass, role: "button" }, noteLinkLabel(node.attrs)],
  renderText: ({ node }) => noteLinkLabel(node.attrs),
});

export const PdfCitation = Node.create({
  name: "pdfCitation",
  group: "inline",
  inline: true,
  atom: true,
  marks: "",
  addAttributes: () => plainAttributes(["title", "sha256", "firstPage", "lastPage", "top"]),
  parseHTML: () => [
    {
      tag: "span[data-pdf-citation]",
      getAttrs: (element) => {
        const value = jsonAttribute(element as HTMLElement, "data-pdf-citation");
        if (!value || typeof value.title !== "string" || typeof value.sha256 !== "string" || !/^[0-9a-f]{64}$/.test(value.sha256)) return false;
        const { title, sha256, firstPage, lastPage, top } = value;
        return Number.isInteger(firstPage) && Number.isInteger(lastPage) && typeof top === "number" ? { title, sha256, firstPage, lastPage, top } : false;
      },
    },
  ],
  renderHTML: ({ node }) => ["span", { "data-pdf-citation": JSON.stringify(node.attrs), class: atomClass, role: "button" }, pdfCitationLabel(node.attrs)],
  renderText: ({ node }) => pdfCitationLabel(node.attrs),
});

export const noteAtoms = [NotePassageCitation, NoteLink, PdfCitation, WordStudyContext];

export function basicExtensions(placeholder?: string): Extensions {
  void placeholder;
  return [
    StarterKit.configure({
      heading: false,
      code: false,
      codeBlock: false,
      horizontalRule: false,
      strike: false,
      underline: false,
      link: false,
    }),
    ...noteAtoms,
  ];
}

/** The basic toolbar's commands, by name ("Note formatting"). */
export function basicCommands(editor: Editor) {
  return {
    bold: () => editor.chain().focus().toggleBold().run(),
    italic: () => editor.chain().focus().toggleItalic().run(),
    bulletList: () => editor.chain().focus().toggleBulletList().run(),
    orderedList: () => editor.chain().focus().toggleOrderedList().run(),
    quote: () => editor.chain().focus().toggleBlockquote().run(),
    undo: () => editor.chain().focus().undo().run(),
    redo: () => editor.chain().focus().redo().run(),
  };
}
