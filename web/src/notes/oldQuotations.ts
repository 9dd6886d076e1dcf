// Notes written before passage citations existed quoted verses as a blockquote of "{label} {text}"
// paragraphs followed by an italic line such as "John 3:16–17 (KJV)". When that line names exactly
// one passage of the installed Bibles, it becomes the passage citation it stood for, so the
// reference opens the passage like any newer quotation. Anything less certain is left as written.

import type { SavedPassage, Translation } from "../native/types";
import { checkPassageCitation, citationDisplayText, type DocNode } from "./noteDocument";

/** The italic text of a paragraph made of exactly one text with exactly the italic mark. */
function italicLine(block: DocNode): string | null {
  if (block.type !== "paragraph" || block.content?.length !== 1) return null;
  const [only] = block.content;
  if (only.type !== "text" || typeof only.text !== "string" || only.marks?.length !== 1 || only.marks[0].type !== "italic") return null;
  return only.text;
}

/** The leading verse labels of a blockquote of verse paragraphs, or null when it is not one. */
function quotedLabels(block: DocNode | undefined): string[] | null {
  if (block?.type !== "blockquote" || !block.content?.length) return null;
  const labels: string[] = [];
  for (const paragraph of block.content) {
    const first = paragraph.type === "paragraph" ? paragraph.content?.[0] : undefined;
    const label = first?.type === "text" ? /^(\S+)\s/.exec(first.text ?? "")?.[1] : undefined;
    if (!label) return null;
    labels.push(label);
  }
  return labels;
}

function citationFor(line: string, labels: string[], translations: readonly Translation[]): SavedPassage | null {
  const found: SavedPassage[] = [];
  for (const translation of translations) {
    for (const book of translation.books) {
      if (!line.startsWith(`${book.name} `)) continue;
      const chapterText = /^(\d+):/.exec(line.slice(book.name.length + 1))?.[1];
      if (chapterText === undefined) continue;
      const chapter = Number(chapterText);
      if (!book.chapters.includes(chapter)) continue;
      const candidate = checkPassageCitation({
        abbreviation: translation.abbreviation,
        language: translation.language,
        bookCode: book.code,
        bookName: book.name,
        chapter,
        verses: labels,
      });
      if (candidate && citationDisplayText(candidate) === line) found.push(candidate);
    }
  }
  return found.length === 1 ? found[0] : null;
}

/** The document with each old-style quotation's reference line turned into its citation. */
export function convertOldQuotations(document: DocNode, translations: readonly Translation[]): DocNode {
  const blocks = document.content;
  if (!blocks || translations.length === 0) return document;
  let changed = false;
  const converted = blocks.map((block, index) => {
    const line = italicLine(block);
    const labels = line === null ? null : quotedLabels(blocks[index - 1]);
    const citation = line !== null && labels ? citationFor(line, labels, translations) : null;
    if (!citation) return block;
    changed = true;
    return { ...block, content: [{ type: "passageCitation", attrs: { ...citation } }] };
  });
  return changed ? { ...document, content: converted } : document;
}
