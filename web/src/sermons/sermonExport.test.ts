// @vitest-environment node
import { strFromU8, unzipSync } from "fflate";
import { describe, expect, it } from "vitest";
import type { DocNode } from "../notes/noteDocument";
import { buildSermonDocx, sermonFileName } from "./sermonExport";

const text = (value: string, ...marks: string[]): DocNode => ({ type: "text", text: value, ...(marks.length ? { marks: marks.map((type) => ({ type })) } : {}) });
const p = (...content: DocNode[]): DocNode => ({ type: "paragraph", content });
const item = (...content: DocNode[]): DocNode => ({ type: "listItem", content });

describe("sermon file names", () => {
  it.each([
    ["Grace upon grace", "sermon-Grace-upon-grace.docx"],
    ["  ", "sermon.docx"],
    ["?!…", "sermon.docx"],
    ["../../etc/passwd", "sermon-etc-passwd.docx"],
    ["ዮሐንስ 3:16 — ፍቅር", "sermon-ዮሐንስ-3-16-ፍቅር.docx"],
    [`${"b".repeat(44)} tail`, `sermon-${"b".repeat(44)}.docx`],
  ])("%j → %s", (name, expected) => expect(sermonFileName(name)).toBe(expected));
});

describe("the sermon Word document", () => {
  const manuscript: DocNode = {
    type: "doc",
    content: [
      { type: "heading", attrs: { level: 2 }, content: [text("The Word made flesh")] },
      p(text("bold", "bold"), text("slanted", "italic"), text("marked", "underline"), { type: "hardBreak" }, text("after the break")),
      {
        type: "blockquote",
        content: [
          p(text("For God so loved the world")),
          p({ type: "passageCitation", attrs: { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16"] } }),
        ],
      },
      {
        type: "orderedList",
        attrs: { type: "i", start: 3 },
        content: [item(p(text("third point")), p(text("its second paragraph")), { type: "bulletList", content: [item(p(text("a nested bullet")))] })],
      },
    ],
  };

  async function parts() {
    const files = unzipSync(Buffer.from(await buildSermonDocx("Grace upon grace", manuscript), "base64"));
    return { names: Object.keys(files), read: (name: string) => strFromU8(files[name]) };
  }

  it("carries the title, creator, headings, marks, breaks, quotation indents and italic citations, with no header or footer", async () => {
    const { names, read } = await parts();
    const core = read("docProps/core.xml");
    expect(core).toContain("<dc:title>Grace upon grace</dc:title>");
    expect(core).toContain("<dc:creator>Eluvora</dc:creator>");
    const body = read("word/document.xml");
    const paragraphs = body.split("<w:p>").slice(1);
    expect(paragraphs[0]).toMatch(/<w:pStyle w:val="Title"\/>.*Grace upon grace/);
    expect(paragraphs[1]).toMatch(/<w:pStyle w:val="Heading2"\/>.*The Word made flesh/);
    expect(paragraphs[2]).toMatch(/<w:b\/>.*bold.*<w:i\/>.*slanted.*<w:u w:val="single"\/>.*marked.*<w:br\/>.*after the break/);
    expect(paragraphs[3]).toMatch(/<w:ind w:left="360"\/>.*For God so loved the world/);
    expect(paragraphs[4]).toMatch(/<w:ind w:left="360"\/>.*<w:i\/>.*John 3:16/);
    expect(names.some((name) => /header|footer/.test(name))).toBe(false);
  });

  it("numbers each list on its own, with its format, start, level and indents", async () => {
    const { read } = await parts();
    const body = read("word/document.xml");
    const paragraphs = body.split("<w:p>").slice(1);
    // The item's first paragraph is numbered; its further blocks are indented under it.
    expect(paragraphs[5]).toMatch(/<w:ilvl w:val="0"\/>.*third point/);
    expect(paragraphs[6]).toMatch(/<w:ind w:left="720"\/>.*its second paragraph/);
    expect(paragraphs[6]).not.toContain("<w:numPr>");
    expect(paragraphs[7]).toMatch(/<w:ilvl w:val="1"\/>.*a nested bullet/);
    const numbering = read("word/numbering.xml");
    const level = (ilvl: number, start: number, format: string, text: string, left: number) =>
      new RegExp(`<w:lvl w:ilvl="${ilvl}"[^>]*><w:start w:val="${start}"/><w:numFmt w:val="${format}"/><w:lvlText w:val="${text}"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="${left}" w:hanging="360"/>`);
    expect(numbering).toMatch(level(0, 3, "lowerRoman", "%1.", 720));
    expect(numbering).toMatch(level(1, 1, "bullet", "•", 1440));
  });
});
