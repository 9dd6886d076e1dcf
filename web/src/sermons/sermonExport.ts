// The sermon manuscript as a Word document: the name as its title, then the manuscript with its
// headings, emphasis, quotations (indented), citations (in italics) and lists, each list numbered
// on its own. The docx builder loads with the first export.

import { isNative } from "../native/bridge";
import { saveExport } from "../native/commands";
import type { DocNode } from "../notes/noteDocument";
import { plainText } from "../notes/noteDocument";

/** "sermon-{slug}.docx", the slug cut from the name as note file names are; "sermon.docx" without one. */
export function sermonFileName(name: string): string {
  const slug = Array.from(name.trim().replace(/[^\p{L}\p{N}\p{M}]+/gu, "-"))
    .slice(0, 45)
    .join("")
    .replace(/^-+|-+$/g, "");
  return slug ? `sermon-${slug}.docx` : "sermon.docx";
}

const LIST_STEP = 720;
const QUOTE_STEP = 360;

/** Builds the Word file; answers it as Base64. */
export async function buildSermonDocx(name: string, manuscript: DocNode): Promise<string> {
  const docx = await import("docx");
  const numbering: Array<{ reference: string; levels: unknown[] }> = [];
  const formats: Record<string, (typeof docx.LevelFormat)[keyof typeof docx.LevelFormat]> = {
    a: docx.LevelFormat.LOWER_LETTER,
    A: docx.LevelFormat.UPPER_LETTER,
    i: docx.LevelFormat.LOWER_ROMAN,
    I: docx.LevelFormat.UPPER_ROMAN,
  };
  const headings = [docx.HeadingLevel.HEADING_1, docx.HeadingLevel.HEADING_2, docx.HeadingLevel.HEADING_3];
  const marked = (node: DocNode, type: string) => !!node.marks?.some((mark) => mark.type === type);

  const runsOf = (node: DocNode): unknown[] => {
    if (node.type === "hardBreak") return [new docx.TextRun({ break: 1 })];
    if (node.type === "passageCitation") return [new docx.TextRun({ text: plainText(node), italics: true })];
    if (node.type !== "text") return (node.content ?? []).flatMap(runsOf);
    return [
      new docx.TextRun({
        text: node.text ?? "",
        bold: marked(node, "bold"),
        italics: marked(node, "italic"),
        underline: marked(node, "underline") ? {} : undefined,
      }),
    ];
  };

  const paragraph = (node: DocNode, indent: number, numbered?: { reference: string; level: number }) =>
    new docx.Paragraph({
      heading: node.type === "heading" ? headings[Math.min(3, Math.max(1, Number(node.attrs?.level) || 1)) - 1] : undefined,
      indent: numbered || indent === 0 ? undefined : { left: indent },
      numbering: numbered,
      children: runsOf(node) as never[],
    });

  const blocks = (nodes: readonly DocNode[], indent: number): unknown[] =>
    nodes.flatMap((node): unknown[] => {
      if (node.type === "blockquote") return blocks(node.content ?? [], indent + QUOTE_STEP);
      if (node.type !== "bulletList" && node.type !== "orderedList") return [paragraph(node, indent)];
      const reference = `sermon-list-${numbering.length + 1}`;
      const level = Math.min(8, Math.floor(indent / LIST_STEP));
      const ordered = node.type === "orderedList";
      numbering.push({
        reference,
        levels: [
          {
            level,
            format: ordered ? (formats[String(node.attrs?.type ?? "")] ?? docx.LevelFormat.DECIMAL) : docx.LevelFormat.BULLET,
            text: ordered ? `%${level + 1}.` : "•",
            start: ordered ? Number(node.attrs?.start ?? 1) || 1 : 1,
            style: { paragraph: { indent: { left: indent + LIST_STEP, hanging: 360 } } },
          },
        ],
      });
      return (node.content ?? []).flatMap((item) =>
        (item.content ?? []).flatMap((child, index) =>
          index === 0 && child.type !== "bulletList" && child.type !== "orderedList"
            ? [paragraph(child, indent, { reference, level })]
            : blocks([child], indent + LIST_STEP),
        ),
      );
    });

  const body = blocks(manuscript.content ?? [], 0);
  const file = new docx.Document({
    title: name,
    creator: "Eluvora",
    numbering: { config: numbering as never[] },
    sections: [{ children: [new docx.Paragraph({ heading: docx.HeadingLevel.TITLE, children: [new docx.TextRun(name)] }), ...(body as never[])] }],
  });
  return docx.Packer.toBase64String(file);
}

/** Builds and saves the manuscript; answers the saved path (host) or the downloaded file name. */
export async function exportSermon(name: string, manuscript: DocNode): Promise<string> {
  const fileName = sermonFileName(name);
  const contents = await buildSermonDocx(name, manuscript);
  if (isNative()) return saveExport(fileName, contents);
  const blob = new Blob([Uint8Array.from(atob(contents), (c) => c.charCodeAt(0))], {
    type: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  });
  const url = URL.createObjectURL(blob);
  Object.assign(document.createElement("a"), { href: url, download: fileName }).click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return fileName;
}
