// One note exported as a Word document (docx), a PDF (pdfmake) or plain text. The two builders
// are loaded on first use; inside the host the file goes to save_export, which never replaces a
// file and answers the path it wrote.

import { isNative } from "../native/bridge";
import { saveExport } from "../native/commands";
import { plainText, type DocNode } from "./noteDocument";
import { checkedAddress, exportFileName } from "./markdown";

export type ExportKind = "docx" | "pdf" | "txt";

export const ethiopic = /[\u1200-\u139f\u2d80-\u2ddf\uab00-\uab2f]/;
const ethiopicRun = /([\u1200-\u139f\u2d80-\u2ddf\uab00-\uab2f\u135d-\u135f]+)/;

interface TextStyle {
  color?: string;
  background?: string;
  points?: number;
  family?: "monospace" | "serif" | "sans-serif";
}

export function textStyleOf(node: DocNode): TextStyle {
  const mark = node.marks?.find((m) => m.type === "textStyle");
  const attrs = mark?.attrs ?? {};
  const style: TextStyle = {};
  const hex = (value: unknown) => (typeof value === "string" && /^#[0-9a-fA-F]{6}$/.test(value) ? value : undefined);
  style.color = hex(attrs.color);
  style.background = hex(attrs.backgroundColor);
  const size = typeof attrs.fontSize === "string" ? /^(\d{1,2})(pt|px)$/.exec(attrs.fontSize) : null;
  if (size) style.points = size[2] === "pt" ? Number(size[1]) : Number(size[1]) * 0.75;
  if (attrs.fontFamily === "monospace" || attrs.fontFamily === "serif" || attrs.fontFamily === "sans-serif") style.family = attrs.fontFamily;
  return style;
}

const hasMark = (node: DocNode, type: string) => !!node.marks?.some((m) => m.type === type);
const isCitation = (node: DocNode) => node.type === "passageCitation" || node.type === "pdfCitation" || node.type === "noteLink";

// ---- Word ------------------------------------------------------------------------------------

export async function buildDocx(name: string, document: DocNode): Promise<string> {
  const docx = await import("docx");
  const numbering: Array<{ reference: string; levels: unknown[] }> = [];

  const runsOf = (node: DocNode, header: boolean, link?: string): unknown[] => {
    if (node.type === "hardBreak") return [new docx.TextRun({ break: 1 })];
    if (node.type === "link") {
      const address = checkedAddress(node.attrs?.href);
      const inner = (node.content ?? []).flatMap((child) => runsOf(child, header, address ?? undefined));
      return address ? [new docx.ExternalHyperlink({ link: address, children: inner as never[] })] : inner;
    }
    if (node.content && node.type !== "text") return node.content.flatMap((child) => runsOf(child, header, link));
    const text = plainText(node);
    const style = textStyleOf(node);
    const font = ethiopic.test(text)
      ? "Abyssinica SIL"
      : style.family === "monospace" || hasMark(node, "code")
        ? "Courier New"
        : style.family === "sans-serif"
          ? "Calibri"
          : undefined;
    return [
      new docx.TextRun({
        text,
        bold: hasMark(node, "bold") || header,
        italics: hasMark(node, "italic") || isCitation(node),
        underline: hasMark(node, "underline") || link ? {} : undefined,
        strike: hasMark(node, "strikethrough"),
        superScript: hasMark(node, "superscript"),
        subScript: hasMark(node, "subscript"),
        size: style.points ? Math.round(style.points * 2) : undefined,
        color: style.color?.slice(1),
        shading: style.background ? { type: docx.ShadingType.CLEAR, fill: style.background.slice(1), color: "auto" } : undefined,
        font,
      }),
    ];
  };

  const alignment = (node: DocNode) =>
    ({ left: docx.AlignmentType.LEFT, center: docx.AlignmentType.CENTER, right: docx.AlignmentType.RIGHT, justify: docx.AlignmentType.JUSTIFIED })[
      String(node.attrs?.textAlign)
    ];
  const headings = [docx.HeadingLevel.HEADING_1, docx.HeadingLevel.HEADING_2, docx.HeadingLevel.HEADING_3, docx.HeadingLevel.HEADING_4, docx.HeadingLevel.HEADING_5, docx.HeadingLevel.HEADING_6];

  const blocks = (nodes: DocNode[], indent: number, header = false): unknown[] =>
    nodes.flatMap((node): unknown[] => {
      switch (node.type) {
        case "blockquote":
          return blocks(node.content ?? [], indent + 360);
        case "bulletList":
        case "orderedList": {
          const reference = `note-list-${numbering.length + 1}`;
          const ordered = node.type === "orderedList";
          numbering.push({
            reference,
            levels: [
              {
                level: 0,
                format: ordered ? docx.LevelFormat.DECIMAL : docx.LevelFormat.BULLET,
                text: ordered ? "%1." : "•",
                start: ordered ? Number(node.attrs?.start ?? 1) || 1 : 1,
                style: { paragraph: { indent: { left: indent + 660, hanging: 300 } } },
              },
            ],
          });
          return (node.content ?? []).flatMap((item) =>
            (item.content ?? []).flatMap((child, index) =>
              index === 0 && child.type === "paragraph"
                ? [paragraph(child, indent + 660, { reference, level: 0 })]
                : blocks([child], indent + 660),
            ),
          );
        }
        case "table": {
          const rows = (node.content ?? []).map((row) => {
            const isHeader = (row.content ?? []).length > 0 && (row.content ?? []).every((cell) => cell.type === "tableHeader");
            return new docx.TableRow({
              tableHeader: isHeader,
              children: (row.content ?? []).map((cell) => {
                const inner = blocks(cell.content ?? [], 0, cell.type === "tableHeader");
                return new docx.TableCell({
                  shading: cell.type === "tableHeader" ? { type: docx.ShadingType.CLEAR, fill: "E9EDF2", color: "auto" } : undefined,
                  children: (inner.length ? inner : [new docx.Paragraph({})]) as never[],
                });
              }),
            });
          });
          return [new docx.Table({ width: { size: 100, type: docx.WidthType.PERCENTAGE }, rows })];
        }
        case "horizontalRule":
          return [new docx.Paragraph({ border: { bottom: { color: "8B929B", style: docx.BorderStyle.SINGLE, size: 6, space: 4 } } })];
        default:
          return [paragraph(node, indent, undefined, header)];
      }
    });

  function paragraph(node: DocNode, indent: number, numbered?: { reference: string; level: number }, header = false) {
    const lineHeight = Number(node.attrs?.lineHeight) || 1.15;
    return new docx.Paragraph({
      alignment: alignment(node),
      spacing: { after: 110, line: Math.round(lineHeight * 240) },
      heading: node.type === "heading" ? headings[Math.min(6, Math.max(1, Number(node.attrs?.level) || 1)) - 1] : undefined,
      indent: numbered || !indent ? undefined : { left: indent },
      numbering: numbered,
      children: (node.type === "wordStudyContext" ? [new docx.TextRun(plainText(node))] : runsOf(node, header)) as never[],
    });
  }

  const body = blocks(document.content ?? [], 0);
  const file = new docx.Document({
    title: name,
    creator: "Eluvora",
    numbering: { config: numbering as never[] },
    sections: [
      {
        footers: {
          default: new docx.Footer({
            children: [new docx.Paragraph({ alignment: docx.AlignmentType.RIGHT, children: [new docx.TextRun({ children: [docx.PageNumber.CURRENT] })] })],
          }),
        },
        children: [new docx.Paragraph({ heading: docx.HeadingLevel.TITLE, children: [new docx.TextRun(name)] }), ...(body as never[])],
      },
    ],
  });
  return docx.Packer.toBase64String(file);
}

// ---- PDF -------------------------------------------------------------------------------------

let ethiopicFont: Promise<string> | null = null;

/** The Abyssinica SIL font among the interface's own files, as Base64; a failed fetch is retried next time. */
export function loadEthiopicFont(fetcher: typeof fetch = fetch): Promise<string> {
  ethiopicFont ??= (async () => {
    const response = await fetcher(new URL("fonts/AbyssinicaSIL-Regular.ttf", document.baseURI).href);
    if (!response.ok) throw new Error("not found");
    const bytes = new Uint8Array(await response.arrayBuffer());
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  })().catch(() => {
    ethiopicFont = null;
    throw new Error("The Ethiopic export font could not be loaded.");
  });
  return ethiopicFont;
}

type Pdf = Record<string, unknown>;

export function pdfContent(name: string, document: DocNode): Pdf[] {
  const inline = (node: DocNode, link?: string): Pdf[] => {
    if (node.type === "hardBreak") return [{ text: "\n" }];
    if (node.type === "link") {
      const address = checkedAddress(node.attrs?.href) ?? undefined;
      return (node.content ?? []).flatMap((child) => inline(child, address));
    }
    if (node.content && node.type !== "text") return node.content.flatMap((child) => inline(child, link));
    const style = textStyleOf(node);
    const base: Pdf = {
      bold: hasMark(node, "bold") || undefined,
      italics: hasMark(node, "italic") || isCitation(node) || undefined,
      decoration: hasMark(node, "underline") || link ? "underline" : hasMark(node, "strikethrough") ? "lineThrough" : undefined,
      sup: hasMark(node, "superscript") || undefined,
      sub: hasMark(node, "subscript") || undefined,
      color: style.color ?? (link ? "#24559b" : undefined),
      background: style.background,
      fontSize: style.points,
      link,
    };
    const mono = style.family === "monospace" || hasMark(node, "code");
    return plainText(node)
      .split(ethiopicRun)
      .filter(Boolean)
      .map((part) => ({
        ...base,
        text: part,
        font: ethiopicRun.test(part) ? "Abyssinica" : mono ? "Courier" : style.family === "serif" ? "Times" : undefined,
      }));
  };
  const headingSizes = [23, 18, 15, 13, 12, 11];
  const blocks = (nodes: DocNode[], header = false): Pdf[] =>
    nodes.map((node): Pdf => {
      switch (node.type) {
        case "bulletList":
        case "orderedList":
          return {
            [node.type === "bulletList" ? "ul" : "ol"]: (node.content ?? []).map((item) => ({ stack: blocks(item.content ?? []) })),
            ...(node.type === "orderedList" ? { start: Number(node.attrs?.start ?? 1) || 1 } : {}),
            margin: [10, 0, 0, 6],
          };
        case "blockquote":
          return { stack: blocks(node.content ?? []), margin: [22, 4, 0, 6] };
        case "horizontalRule":
          return { canvas: [{ type: "line", x1: 0, y1: 5, x2: 476, y2: 5, lineWidth: 0.5, lineColor: "#8091a2" }], margin: [0, 2, 0, 7] };
        case "table": {
          const rows = node.content ?? [];
          const columns = Math.max(1, ...rows.map((row) => (row.content ?? []).length));
          const firstIsHeader = rows.length > 0 && (rows[0].content ?? []).length > 0 && (rows[0].content ?? []).every((c) => c.type === "tableHeader");
          const body = rows.map((row) =>
            Array.from({ length: columns }, (_, index) => {
              const cell = (row.content ?? [])[index];
              if (!cell) return { text: "" };
              const header = cell.type === "tableHeader";
              return { stack: blocks(cell.content ?? [], header), fillColor: header ? "#e9edf2" : undefined, bold: header || undefined };
            }),
          );
          return { table: { widths: Array(columns).fill("*"), headerRows: firstIsHeader ? 1 : 0, body }, margin: [0, 6, 0, 8] };
        }
        default: {
          const heading = node.type === "heading";
          const level = Math.min(6, Math.max(1, Number(node.attrs?.level) || 1));
          return {
            text: node.type === "wordStudyContext" ? plainText(node) : inline(node),
            bold: heading || header || undefined,
            fontSize: heading ? headingSizes[level - 1] : undefined,
            alignment: typeof node.attrs?.textAlign === "string" ? node.attrs.textAlign : undefined,
            lineHeight: Number(node.attrs?.lineHeight) || 1.15,
            margin: [0, heading ? 6 : 0, 0, 6],
          };
        }
      }
    });
  return [{ text: name, fontSize: 27, bold: true, margin: [0, 0, 0, 16] }, ...blocks(document.content ?? [])];
}

export async function buildPdf(name: string, document: DocNode): Promise<string> {
  const [{ default: pdfMake }, { default: vfs }, { default: times }, { default: courier }] = await Promise.all([
    import("pdfmake/build/pdfmake"),
    import("pdfmake/build/vfs_fonts"),
    import("pdfmake/build/standard-fonts/Times"),
    import("pdfmake/build/standard-fonts/Courier"),
  ]);
  const maker = pdfMake as unknown as {
    addVirtualFileSystem(vfs: unknown): void;
    addFontContainer(container: unknown): void;
    addFonts(fonts: unknown): void;
    createPdf(definition: unknown): { getBase64(): Promise<string> };
  };
  maker.addVirtualFileSystem(vfs);
  maker.addFontContainer(times);
  maker.addFontContainer(courier);
  const fonts: Record<string, unknown> = {
    Roboto: { normal: "Roboto-Regular.ttf", bold: "Roboto-Medium.ttf", italics: "Roboto-Italic.ttf", bolditalics: "Roboto-MediumItalic.ttf" },
  };
  if (ethiopic.test(name) || ethiopic.test(plainText(document))) {
    const font = await loadEthiopicFont();
    maker.addVirtualFileSystem({ "AbyssinicaSIL-Regular.ttf": font });
    const file = "AbyssinicaSIL-Regular.ttf";
    fonts.Abyssinica = { normal: file, bold: file, italics: file, bolditalics: file };
  }
  maker.addFonts(fonts);
  const definition = {
    pageSize: "A4",
    pageMargins: [56, 56, 56, 56],
    defaultStyle: { font: "Roboto", fontSize: 11 },
    info: { title: name, creator: "Eluvora" },
    footer: (page: number) => ({ text: String(page), alignment: "right", margin: [56, 15, 56, 0], color: "#666666" }),
    content: pdfContent(name, document),
  };
  return maker.createPdf(definition).getBase64();
}

// ---- One note --------------------------------------------------------------------------------

const mimeTypes: Record<ExportKind, string> = {
  txt: "text/plain;charset=utf-8",
  pdf: "application/pdf",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
};

/** Builds and saves the file; answers the saved path (host) or the downloaded file name. */
export async function exportNote(title: string, document: DocNode, kind: ExportKind): Promise<string> {
  const name = title.trim() || "Untitled note";
  const fileName = exportFileName(title, kind);
  const contents =
    kind === "txt" ? `${name}\n\n${plainText(document)}\n` : kind === "docx" ? await buildDocx(name, document) : await buildPdf(name, document);
  if (isNative()) return saveExport(fileName, contents);
  const blob =
    kind === "txt" ? new Blob([contents], { type: mimeTypes.txt }) : new Blob([Uint8Array.from(atob(contents), (c) => c.charCodeAt(0))], { type: mimeTypes[kind] });
  const url = URL.createObjectURL(blob);
  const anchor = Object.assign(window.document.createElement("a"), { href: url, download: fileName });
  anchor.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return fileName;
}
