// The document reader on files made here: limits, text files, EPUB archives (good and hostile) and
// the PDF record's shape, with pdf.js's page count stubbed.
import { describe, expect, it } from "vitest";
import { strToU8, zipSync } from "fflate";
import { convert, KIND_REFUSAL, PAGES_REFUSAL, SIZE_REFUSAL, TOO_MUCH_TEXT } from "./documentReader";

const CONTAINER = `<?xml version="1.0"?><container xmlns="urn:oasis:names:tc:opendocument:xmlns:container" version="1.0">
<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>`;

function opf(items: string, spine: string): string {
  return `<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0"><manifest>${items}</manifest><spine>${spine}</spine></package>`;
}

function xhtml(body: string, title = ""): string {
  const head = title ? `<title>${title}</title>` : "";
  return `<?xml version="1.0" encoding="utf-8"?><!DOCTYPE html><html xmlns="http://www.w3.org/1999/xhtml"><head>${head}<style>p{}</style></head><body>${body}</body></html>`;
}

function epub(files: Record<string, string>, name = "Genesis.epub"): File {
  const entries: Record<string, Uint8Array> = { mimetype: strToU8("application/epub+zip"), "META-INF/container.xml": strToU8(CONTAINER) };
  for (const [path, text] of Object.entries(files)) entries[path] = strToU8(text);
  return new File([zipSync(entries) as BlobPart], name);
}

const TWO_CHAPTERS = {
  "OEBPS/content.opf": opf(
    `<item id="c1" href="ch1.xhtml" media-type="application/xhtml+xml"/><item id="nav" href="nav.xhtml" media-type="application/xhtml+xml"/>` +
      `<item id="c2" href="text/ch2.xhtml" media-type="application/xhtml+xml"/><item id="css" href="s.css" media-type="text/css"/>`,
    `<itemref idref="nav" linear="no"/><itemref idref="c1"/><itemref idref="css"/><itemref idref="c2"/>`,
  ),
  "OEBPS/nav.xhtml": xhtml("<p>Contents</p>"),
  "OEBPS/ch1.xhtml": xhtml(`<h2>Genesis 1</h2><p>In the   beginning God created\tthe heaven<br/>and the earth.</p><script>alert(1)</script><p>And the earth was without form.</p>`, "Head title"),
  "OEBPS/text/ch2.xhtml": xhtml(`<div><p>And God said, Let there be light: and there was light.</p></div>`),
};

async function refusal(file: File, pages?: number): Promise<string> {
  try {
    await convert(file, async () => pages ?? 1);
    return "accepted";
  } catch (error) {
    return (error as Error).message;
  }
}

describe("document reader", () => {
  it("turns an EPUB into its readable chapters", async () => {
    const record = await convert(epub(TWO_CHAPTERS));
    expect(record.document).toEqual({
      format: "epub",
      data: null,
      sections: [
        { title: "Genesis 1", text: "Genesis 1\n\nIn the beginning God created the heaven\nand the earth.\n\nAnd the earth was without form." },
        { title: "Chapter 2", text: "And God said, Let there be light: and there was light." },
      ],
    });
    expect(record.text).toBe(record.document!.sections.map((section) => section.text).join("\n\n"));
  });

  it("refuses hostile or broken EPUBs with their sentences", async () => {
    const chapter = (body: string) => ({ ...TWO_CHAPTERS, "OEBPS/ch1.xhtml": body });
    const cases: [string, Record<string, string>, string][] = [
      ["entity declaration", chapter(`<?xml version="1.0"?><!DOCTYPE html [<!ENTITY a "aaaa">]><html><body>&a;</body></html>`),
        "This EPUB contains unsupported XML declarations."],
      ["unparsable chapter", chapter(`<html><body><p>open</body>`), "This EPUB contains invalid XML."],
      ["chapter outside the book", { ...TWO_CHAPTERS, "OEBPS/content.opf": opf(`<item id="c" href="../../etc/passwd.xhtml" media-type="application/xhtml+xml"/>`, `<itemref idref="c"/>`) },
        "This EPUB refers to an unsupported external document."],
      ["absolute address", { ...TWO_CHAPTERS, "OEBPS/content.opf": opf(`<item id="c" href="https://example.org/a.xhtml" media-type="application/xhtml+xml"/>`, `<itemref idref="c"/>`) },
        "This EPUB refers to an unsupported external document."],
      ["missing chapter", { ...TWO_CHAPTERS, "OEBPS/content.opf": opf(`<item id="c" href="gone.xhtml" media-type="application/xhtml+xml"/>`, `<itemref idref="c"/>`) },
        "This EPUB is missing a reading chapter."],
      ["only non-linear pages", { ...TWO_CHAPTERS, "OEBPS/content.opf": opf(`<item id="c1" href="ch1.xhtml" media-type="application/xhtml+xml"/>`, `<itemref idref="c1" linear="no"/>`) },
        "This EPUB has no readable chapters. Encrypted books are not supported."],
      ["empty spine", { ...TWO_CHAPTERS, "OEBPS/content.opf": opf("", "") }, "This EPUB has an invalid reading order."],
      ["no package", { "OEBPS/x.xhtml": xhtml("") }, "This EPUB is missing OEBPS/content.opf."],
    ];
    for (const [label, files, expected] of cases) expect(await refusal(epub(files)), label).toBe(expected);
    const bomb = new File([zipSync({ "META-INF/container.xml": strToU8(CONTAINER), "OEBPS/big.html": new Uint8Array(5_000_001) }) as BlobPart], "b.epub");
    expect(await refusal(bomb)).toBe("This EPUB expands beyond the supported size.");
  });

  it("checks kind and size before reading, and the page count of a PDF", async () => {
    const sized = (name: string, size: number) => {
      const file = new File([], name);
      Object.defineProperty(file, "size", { value: size });
      return file;
    };
    expect(await refusal(sized("a.docx", 1))).toBe(KIND_REFUSAL);
    expect(await refusal(sized("a.TXT", 5_000_001))).toBe(SIZE_REFUSAL);
    expect(await refusal(sized("a.epub", 25_000_001))).toBe(SIZE_REFUSAL);
    expect(await refusal(sized("a.pdf", 100_000_001))).toBe(SIZE_REFUSAL);
    const pdf = new File(["%PDF-1.4 not really"], "Romans.PDF");
    expect(await refusal(pdf, 10_001)).toBe(PAGES_REFUSAL);
    const record = await convert(pdf, async () => 3);
    expect(record.text).toBe("\n\n\n\n");
    expect(record.document!.sections.map((section) => section.title)).toEqual(["Page 1", "Page 2", "Page 3"]);
    expect(record.document!.data).toBeNull();
    // The chosen file itself goes with the record, unread: the upload sends it.
    expect(record.bytes).toBe(pdf);
    expect(await convert(new File(["# Psalm 23\nThe LORD"], "psalm.md"))).toEqual({ name: "psalm.md", text: "# Psalm 23\nThe LORD" });
  });

  it("refuses an EPUB whose text is too large to index", async () => {
    const long = "<p>" + "word ".repeat(600_000) + "</p>";
    const files = { ...TWO_CHAPTERS, "OEBPS/ch1.xhtml": xhtml(long), "OEBPS/text/ch2.xhtml": xhtml(long) };
    expect(await refusal(epub(files))).toBe(TOO_MUCH_TEXT);
  });
});
