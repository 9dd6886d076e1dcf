// Every toolbar action of both editors, run on a small note, yields a document in the notes
// vocabulary. The documents are kept in tests/fixtures/notes/editor_documents.json, which the
// native notes tests run through the note validator that save_note uses: this test fails when
// the editors' output drifts from that file (UPDATE_EDITOR_DOCUMENTS=1 rewrites it).

import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { Editor } from "@tiptap/core";
import { createPlateEditor } from "platejs/react";
import { describe, expect, it } from "vitest";
import { advancedCommands, advancedPlugins } from "./advancedPlugins";
import { basicCommands, basicExtensions } from "./basicExtensions";
import { quotationBlocks, type DocNode } from "./noteDocument";
import { fromPlateValue, toPlateValue } from "./plateValue";

const fixture = resolve(process.cwd(), "../tests/fixtures/notes/editor_documents.json");

const verses = [
  { translationId: 1, bookCode: "JHN", chapter: 3, bookName: "John", abbreviation: "KJV", direction: "ltr", language: "en", verse: "16", text: "For God so loved the world" },
  { translationId: 1, bookCode: "JHN", chapter: 3, bookName: "John", abbreviation: "KJV", direction: "ltr", language: "en", verse: "17", text: "For God sent not his Son" },
];

const start: DocNode = {
  type: "doc",
  content: [
    { type: "paragraph", content: [{ type: "text", text: "Grace and peace" }] },
    { type: "paragraph", content: [{ type: "text", text: "to you" }] },
  ],
};

const allowed = {
  nodes: new Set(["doc", "paragraph", "heading", "blockquote", "bulletList", "orderedList", "listItem", "text", "hardBreak", "passageCitation", "table", "tableRow", "tableCell", "tableHeader", "horizontalRule", "link", "noteLink", "pdfCitation", "wordStudyContext"]),
  basicNodes: new Set(["doc", "paragraph", "blockquote", "bulletList", "orderedList", "listItem", "text", "hardBreak", "passageCitation", "noteLink", "pdfCitation", "wordStudyContext"]),
  marks: new Set(["bold", "italic", "underline", "strikethrough", "code", "superscript", "subscript", "textStyle"]),
};

function types(node: DocNode, out = new Set<string>()): Set<string> {
  out.add(node.type);
  for (const mark of node.marks ?? []) out.add(`mark:${mark.type}`);
  for (const child of node.content ?? []) types(child, out);
  return out;
}

function basicDocuments(): Array<{ action: string; document: DocNode }> {
  const results: Array<{ action: string; document: DocNode }> = [];
  const run = (action: string, act: (editor: Editor) => void) => {
    const editor = new Editor({ extensions: basicExtensions(), content: start });
    editor.commands.selectAll();
    act(editor);
    results.push({ action: `basic:${action}`, document: editor.getJSON() as DocNode });
    editor.destroy();
  };
  for (const name of ["bold", "italic", "bulletList", "orderedList", "quote"] as const) run(name, (editor) => basicCommands(editor)[name]());
  run("bold then undo then redo", (editor) => {
    const commands = basicCommands(editor);
    commands.bold();
    commands.undo();
    commands.redo();
  });
  run("insert quotation", (editor) => {
    editor.commands.setTextSelection(3);
    editor.commands.insertContentAt(editor.state.doc.content.size, quotationBlocks(verses));
  });
  run("paste formatting outside the vocabulary", (editor) => {
    editor.commands.setContent(
      '<h1>Title</h1><p><s>struck</s> <code>code</code> <u>under</u> <a href="https://example.org">link</a></p><pre>block</pre><hr><table><tr><td>cell</td></tr></table><p><span data-passage-citation=\'{"abbreviation":"KJV","language":"en","bookCode":"JHN","bookName":"John","chapter":3,"verses":["16"]}\'>John 3:16 (KJV)</span></p>',
    );
  });
  run("type an input rule for a heading and a rule", (editor) => {
    editor.commands.setContent("<p></p>");
    editor.commands.insertContent("# heading then --- and **bold** and ~~strike~~");
  });
  return results;
}

function advancedDocuments(): Array<{ action: string; document: DocNode }> {
  const results: Array<{ action: string; document: DocNode }> = [];
  const run = (action: string, act: (commands: ReturnType<typeof advancedCommands>, editor: ReturnType<typeof createPlateEditor>) => void) => {
    const editor = createPlateEditor({ plugins: advancedPlugins, value: toPlateValue(start) as never });
    editor.tf.select({ anchor: editor.api.start([])!, focus: editor.api.end([])! });
    act(advancedCommands(editor), editor);
    results.push({ action: `advanced:${action}`, document: fromPlateValue(editor.children as never) });
  };
  for (const mark of ["bold", "italic", "underline", "strikethrough", "code", "superscript", "subscript"] as const) run(`mark ${mark}`, (c) => c.toggleMark(mark));
  run("block quote", (c) => c.blockquote());
  run("insert table", (c) => c.insertTable());
  run("table rows and columns", (c) => {
    c.insertTable();
    c.insertRow();
    c.insertColumn();
    c.deleteRow();
    c.deleteColumn();
  });
  run("delete table", (c) => {
    c.insertTable();
    c.deleteTable();
  });
  run("horizontal rule", (c, editor) => {
    editor.tf.collapse({ edge: "end" });
    c.horizontalRule();
  });
  for (const style of ["h1", "h2", "h3", "h4", "h5", "h6", "p"] as const) run(`paragraph style ${style}`, (c) => c.paragraphStyle(style));
  run("font size menu", (c) => c.fontSize(24));
  run("font size steps", (c) => {
    c.increaseFontSize();
    c.decreaseFontSize();
    c.decreaseFontSize();
  });
  run("font size clamped", (c) => c.fontSize(200));
  run("text colour and highlight", (c) => {
    c.color("#aa3300");
    c.backgroundColor("#fff092");
  });
  for (const align of ["left", "center", "right", "justify"] as const) run(`align ${align}`, (c) => c.align(align));
  run("numbered list", (c) => c.numberedList());
  run("bulleted list", (c) => c.bulletedList());
  run("link", (c) => c.link("https://example.org/a?b=c"));
  run("clear formatting", (c) => {
    c.toggleMark("bold");
    c.color("#112233");
    c.fontFamily("serif");
    c.clearFormatting();
  });
  for (const family of ["serif", "sans-serif", "monospace", ""] as const) run(`font family ${family || "default"}`, (c) => c.fontFamily(family));
  for (const height of ["1", "1.25", "1.5", "2", ""] as const) run(`line spacing ${height || "default"}`, (c) => c.lineHeight(height));
  run("undo and redo", (c) => {
    c.toggleMark("underline");
    c.undo();
    c.redo();
  });
  return results;
}

describe("editor vocabulary", () => {
  const documents = [...basicDocuments(), ...advancedDocuments()];

  it("keeps the basic editor to its part of the vocabulary", () => {
    for (const { action, document } of documents.filter((entry) => entry.action.startsWith("basic:"))) {
      for (const type of types(document)) {
        if (type.startsWith("mark:")) expect(["mark:bold", "mark:italic"], action).toContain(type);
        else expect(allowed.basicNodes.has(type), `${action}: ${type}`).toBe(true);
      }
    }
  });

  it("keeps the advanced editor inside the notes vocabulary, and every action changes something", () => {
    const unchanged = JSON.stringify(start);
    for (const { action, document } of documents.filter((entry) => entry.action.startsWith("advanced:"))) {
      for (const type of types(document)) {
        if (type.startsWith("mark:")) expect(allowed.marks.has(type.slice(5)), `${action}: ${type}`).toBe(true);
        else expect(allowed.nodes.has(type), `${action}: ${type}`).toBe(true);
      }
      if (!/default|undo|delete table|clear|paragraph style p$/.test(action)) expect(JSON.stringify(document), action).not.toBe(unchanged);
    }
  });

  it("matches the documents the native validator checks", () => {
    const text = `${JSON.stringify(documents, null, 1)}\n`;
    if (process.env.UPDATE_EDITOR_DOCUMENTS) writeFileSync(fixture, text);
    expect(text).toBe(readFileSync(fixture, "utf8"));
  });
});
