// Markdown and file names of note exports: the Markdown of a document (copy, share and the notes
// Markdown file), of a list of notes, and the export file name made from a note's title.

import type { Note } from "../native/types";
import { verseLabelList } from "../reader/verseLabels";
import { citationDisplayText, noteLinkLabel, pdfCitationLabel, type DocNode } from "./noteDocument";
import { wordStudyMarkdown } from "./wordStudy";

/** A web or mail address of at most 2000 characters, normalised; null otherwise. */
export function checkedAddress(value: unknown): string | null {
  if (typeof value !== "string" || value.length > 2000) return null;
  try {
    const url = new URL(value);
    return ["http:", "https:", "mailto:"].includes(url.protocol) ? url.href : null;
  } catch {
    return null;
  }
}

export function escapeMarkdown(text: string): string {
  return text
    .replace(/[\\`*_{}[\]<>]/g, (c) => `\\${c}`)
    .replace(/^(#{1,6})(?=\s)/gm, "\\$1")
    .replace(/^([-+])(?=\s)/gm, "\\$1")
    .replace(/^(\d+)([.)])(?=\s)/gm, "$1\\$2");
}

function wrapMarks(text: string, marks: DocNode["marks"]): string {
  const escaped = escapeMarkdown(text);
  if (!escaped.trim()) return escaped;
  const lead = escaped.match(/^\s*/)![0];
  const trail = escaped.match(/\s*$/)![0];
  let core = escaped.slice(lead.length, escaped.length - trail.length);
  for (const mark of marks ?? []) {
    if (mark.type === "bold") core = `**${core}**`;
    else if (mark.type === "italic") core = `*${core}*`;
    else if (mark.type === "strikethrough") core = `~~${core}~~`;
  }
  return lead + core + trail;
}

export function documentMarkdown(node: DocNode): string {
  const children = () => (node.content ?? []).map(documentMarkdown);
  switch (node.type) {
    case "text":
      return wrapMarks(node.text ?? "", node.marks);
    case "noteLink":
      return `[[${escapeMarkdown(noteLinkLabel(node.attrs))}]]`;
    case "pdfCitation":
      return `*${escapeMarkdown(pdfCitationLabel(node.attrs))}*`;
    case "passageCitation":
      return `*${escapeMarkdown(citationDisplayText(node.attrs))}*`;
    case "wordStudyContext":
      return wordStudyMarkdown(node.attrs?.data, escapeMarkdown);
    case "hardBreak":
      return "  \n";
    case "horizontalRule":
      return "---";
    case "heading": {
      const level = Math.min(6, Math.max(1, Number(node.attrs?.level) || 1));
      return `${"#".repeat(level)} ${children().join("")}`;
    }
    case "link": {
      const text = children().join("");
      const address = checkedAddress(node.attrs?.href);
      return address ? `[${text}](<${address.replace(/>/g, "%3E")}>)` : text;
    }
    case "paragraph":
      return children().join("");
    case "blockquote":
      return children()
        .join("\n\n")
        .split("\n")
        .map((line) => `> ${line}`)
        .join("\n");
    case "bulletList":
    case "orderedList": {
      const start = node.type === "orderedList" ? Number(node.attrs?.start ?? 1) || 1 : 1;
      return children()
        .map((item, index) => {
          const prefix = node.type === "bulletList" ? "- " : `${start + index}. `;
          const [head, ...rest] = item.split("\n");
          return [prefix + head, ...rest.map((line) => " ".repeat(prefix.length) + line)].join("\n");
        })
        .join("\n");
    }
    default:
      return children().join("\n\n");
  }
}

/** "{passage label} ({abbreviation})" for a note with a translation, else "General note". */
function notePassageLine(note: Note): string {
  if (note.translationId === null) return "General note";
  return `${note.bookName ?? note.bookCode} ${note.chapter}:${verseLabelList(note.verses)} (${note.abbreviation})`;
}

export function notesMarkdown(notes: readonly Note[]): string {
  return notes
    .map((note) => {
      const tags = note.tags.length ? `\nTags: ${note.tags.map(escapeMarkdown).join(", ")}\n` : "";
      return `# ${escapeMarkdown(note.title || "Untitled note")}\n\n${escapeMarkdown(notePassageLine(note))}\n${tags}\n${documentMarkdown(note.content as DocNode)}\n`;
    })
    .join("\n---\n\n");
}

/** Runs of characters other than letters, numbers and combining marks become "-"; the first 45
 * code points are kept, outer hyphens dropped; "note" when nothing is left. */
export function exportFileName(title: string, extension: "docx" | "pdf" | "txt"): string {
  const name = (title.trim() || "Untitled note").replace(/[^\p{L}\p{N}\p{M}]+/gu, "-");
  const cut = Array.from(name).slice(0, 45).join("").replace(/^-+|-+$/g, "");
  return `${cut || "note"}.${extension}`;
}
