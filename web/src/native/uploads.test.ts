// The study import's PDF bytes on a stubbed bridge and fetch: sent as the body of the upload the
// host issues and named by its token, in base64 only for a host without uploads, and refused on
// the page side past the upload's limit or when the host refuses the body.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import { importJsonBible, importStudyResources, importUsxFiles, previewStudyRestore, restoreNotes, restoreStudy, sendStudyRestoreFile, startStudyPdfUpload } from "./commands";
import { importMediaFile } from "./media";
import { importPassageCommentaries } from "../study/commentaries/commentaries";
import { PIECE_BYTES, UPLOAD_TOO_LARGE } from "./uploads";

const TOKEN = "ab".repeat(32);
const pdfBytes = new TextEncoder().encode("%PDF-1.4 Romans");
const record = () => ({ name: "Romans.pdf", text: "", document: { format: "pdf", sections: [{ title: "Page 1", text: "" }], data: null }, bytes: pdfBytes });

let host: FakeHost;
let fetched: Array<{ url: string; method?: string; body: unknown }>;
let answer: Response;

function install(withUploads: boolean, maxBytes = 100_000_000) {
  const answers = ["save_export", "restore_notes", "preview_study_restore", "restore_study", "import_json_bible", "import_usx", "import_passage_commentaries"].map((command) => [command, () => null]);
  host = installFakeHost({ ...Object.fromEntries(answers), import_study_resources: () => [], import_media_file: () => ({ id: "m" }) }, "main", withUploads ? () => ({ token: TOKEN, url: `eluvora://localhost/upload/${TOKEN}`, maxBytes }) : undefined);
}

beforeEach(() => {
  fetched = [];
  answer = new Response('{"size":15}', { status: 200 });
  // The body as the web view reads it when the request goes: a copy.
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    fetched.push({ url, method: init.method, body: init.body instanceof Uint8Array ? init.body.slice() : init.body });
    return answer;
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  host.remove();
});

const imported = () => host.calls.filter((call) => call.command === "import_study_resources").map((call) => call.args.files);

describe("study import uploads", () => {
  it("sends the bytes as the upload's body and the token in the record", async () => {
    install(true);
    await importStudyResources([record(), { name: "a.md", text: "# A" }]);
    expect(host.calls.find((call) => call.command === "upload.begin")?.args).toEqual({ command: "import_study_resources" });
    expect(fetched).toEqual([{ url: `eluvora://localhost/upload/${TOKEN}`, method: "PUT", body: pdfBytes }]);
    expect(imported()).toEqual([[{ name: "Romans.pdf", text: "", document: { format: "pdf", sections: [{ title: "Page 1", text: "" }], data: null }, upload: TOKEN }, { name: "a.md", text: "# A" }]]);
  });

  it.each([true, false])("takes the token of bytes set off ahead of the record (uploads: %s)", async (withUploads) => {
    install(withUploads);
    const file = new Blob([pdfBytes]);
    const sending = startStudyPdfUpload(file);
    await importStudyResources([{ ...record(), bytes: file, sending }]);
    const [[sent]] = imported() as Array<Array<{ document: { data: string | null }; upload?: string; sending?: unknown }>>;
    expect(sent).not.toHaveProperty("sending");
    if (withUploads) {
      // One upload, the one set off ahead, carrying the file's bytes.
      expect(host.calls.filter((call) => call.command === "upload.begin")).toHaveLength(1);
      expect(fetched.map((put) => Array.from(put.body as Uint8Array))).toEqual([Array.from(pdfBytes)]);
      expect(sent.upload).toBe(TOKEN);
    } else {
      expect(fetched).toEqual([]);
      expect(atob(sent.document.data!)).toBe("%PDF-1.4 Romans");
    }
  });

  it("refuses bytes set off ahead past the upload's limit, sending and importing nothing", async () => {
    install(true, 14);
    const file = new Blob([pdfBytes]);
    const sending = startStudyPdfUpload(file);
    await expect(importStudyResources([{ ...record(), bytes: file, sending }])).rejects.toThrow(UPLOAD_TOO_LARGE);
    expect([fetched, imported()]).toEqual([[], []]);
  });

  it("falls back to base64 only for a host without uploads", async () => {
    install(false);
    await importStudyResources([record()]);
    expect(fetched).toEqual([]);
    const [[sent]] = imported() as Array<Array<{ document: { data: string }; bytes?: unknown; upload?: unknown }>>;
    expect(atob(sent.document.data)).toBe("%PDF-1.4 Romans");
    expect(sent).not.toHaveProperty("bytes");
    expect(sent).not.toHaveProperty("upload");
  });

  it.each([
    ["the page side's limit", () => install(true, 14), UPLOAD_TOO_LARGE, 0],
    ["the host's refusal of the body", () => { install(true); answer = new Response(UPLOAD_TOO_LARGE, { status: 413 }); }, UPLOAD_TOO_LARGE, 1],
  ])("imports nothing past %s", async (_, setUp, sentence, puts) => {
    setUp();
    await expect(importStudyResources([record()])).rejects.toThrow(sentence);
    expect(fetched).toHaveLength(puts);
    expect(imported()).toEqual([]);
  });
});

const usxRequest = { metadata: { name: "Test" }, files: [{ name: "GEN.usx", content: "<usx>é</usx>" }] };
const mp3 = () => new File([new Uint8Array([0x49, 0x44, 0x33, 0xff])], "tone.mp3");

// Each large-file command: how the page calls it, the argument the text or bytes go under
// without uploads, what that argument holds, and the bytes the upload carries.
const largeCallers: Array<[string, () => Promise<unknown>, string, unknown, string]> = [
  ["restore_notes", () => restoreNotes('{"notes":"é"}'), "contents", '{"notes":"é"}', '{"notes":"é"}'],
  ["preview_study_restore", () => previewStudyRestore('{"data":1}'), "contents", '{"data":1}', '{"data":1}'],
  ["restore_study", () => restoreStudy('{"data":2}'), "contents", '{"data":2}', '{"data":2}'],
  ["import_json_bible", () => importJsonBible({ name: "J" }, new File(['{"books":"é"}'], "bible.json")), "contents", '{"books":"é"}', '{"books":"é"}'],
  ["import_usx", () => importUsxFiles(usxRequest.metadata, [new File(["<usx>é</usx>"], "GEN.usx")]), "request", usxRequest, "<usx>é</usx>"],
  ["import_passage_commentaries", () => importPassageCommentaries("c.json", new File(['{"John 3:16":[]}'], "c.json")), "contents", '{"John 3:16":[]}', '{"John 3:16":[]}'],
];

describe("large files of the other imports", () => {
  it.each(largeCallers)("%s sends its file through the upload and names it by token", async (command, run, key, _inline, body) => {
    install(true);
    await run();
    expect(host.calls.find((call) => call.command === "upload.begin")?.args).toEqual({ command });
    expect(fetched.map(({ url, method }) => ({ url, method }))).toEqual([{ url: `eluvora://localhost/upload/${TOKEN}`, method: "PUT" }]);
    expect(new TextDecoder().decode(fetched[0].body as Uint8Array)).toBe(body);
    const [sent] = host.calls.filter((call) => call.command === command);
    expect(sent.args.upload).toBe(TOKEN);
    expect(sent.args).not.toHaveProperty(key);
  });

  it.each(largeCallers)("%s sends the text itself to a host without uploads", async (command, run, key, inline) => {
    install(false);
    await run();
    expect(fetched).toEqual([]);
    const [sent] = host.calls.filter((call) => call.command === command);
    expect(sent.args[key]).toEqual(inline);
    expect(sent.args).not.toHaveProperty("upload");
  });

  it("sends USX books back to back as the texts the browser reads, each named with its length in bytes", async () => {
    install(true);
    const utf8 = (text: string) => new TextEncoder().encode(text);
    // A byte order mark is dropped and a malformed byte read as U+FFFD, as reading the file as
    // text does; a book that is exactly its text goes as it is.
    const books = [
      new File([new Uint8Array([0xef, 0xbb, 0xbf, ...utf8("<usx>Génesis</usx>")])], "GEN.usx"),
      new File(["<usx>Exodus</usx>"], "EXO.usx"),
      new File([new Uint8Array([...utf8("<usx>"), 0xff, ...utf8("</usx>")])], "LEV.usx"),
    ];
    await importUsxFiles({ name: "Test" }, books);
    const texts = ["<usx>Génesis</usx>", "<usx>Exodus</usx>", "<usx>\ufffd</usx>"];
    expect(new TextDecoder().decode(fetched[0].body as Uint8Array)).toBe(texts.join(""));
    const [sent] = host.calls.filter((call) => call.command === "import_usx");
    expect(sent.args).toEqual({
      metadata: { name: "Test" },
      files: [
        { name: "GEN.usx", bytes: utf8(texts[0]).length },
        { name: "EXO.usx", bytes: utf8(texts[1]).length },
        { name: "LEV.usx", bytes: utf8(texts[2]).length },
      ],
      upload: TOKEN,
    });
  });

  it("sends a media file as its own bytes, in base64 only to a host without uploads", async () => {
    install(true);
    const file = mp3();
    await importMediaFile(file, null, "Read by a friend");
    expect([...(fetched[0].body as Uint8Array)]).toEqual([0x49, 0x44, 0x33, 0xff]);
    const [sent] = host.calls.filter((call) => call.command === "import_media_file");
    expect(sent.args.input).toMatchObject({ name: "tone.mp3", upload: TOKEN, passage: null, attribution: "Read by a friend" });
    expect(sent.args.input).not.toHaveProperty("data");
    host.remove();

    install(false);
    fetched = [];
    await importMediaFile(mp3());
    expect(fetched).toEqual([]);
    const [inline] = host.calls.filter((call) => call.command === "import_media_file");
    expect(atob((inline.args.input as { data: string }).data)).toBe("ID3\xff");
    expect(inline.args.input).not.toHaveProperty("upload");
  });

  it("imports nothing when the host refuses the media file's body", async () => {
    install(true);
    answer = new Response(UPLOAD_TOO_LARGE, { status: 413 });
    await expect(importMediaFile(mp3())).rejects.toThrow(UPLOAD_TOO_LARGE);
    expect(host.calls.filter((call) => call.command === "import_media_file")).toEqual([]);
  });
});

// A chosen study backup: its text is read as the browser reads a file, and the preview gets
// exactly that text's UTF-8, which is the file itself only when nothing was dropped or replaced.
describe("a study backup file sent for its preview", () => {
  const utf8 = (text: string) => [...new TextEncoder().encode(text)];
  it.each([
    ["plain UTF-8", [...utf8('{"t":"é"}')], '{"t":"é"}'],
    ["a byte order mark", [0xef, 0xbb, 0xbf, ...utf8('{"t":"é"}')], '{"t":"é"}'],
    ["a malformed sequence", [...utf8('{"t":"'), 0xff, ...utf8('"}')], '{"t":"\uFFFD"}'],
  ])("with %s sends the text as read", async (_, file, text) => {
    install(true);
    const { contents, sent } = await sendStudyRestoreFile(new Blob([new Uint8Array(file)]));
    expect(contents).toBe(text);
    await (await sent)();
    const [preview] = host.calls.filter((call) => call.command === "preview_study_restore");
    expect(preview.args).toEqual({ upload: TOKEN });
    expect([...(fetched.at(-1)!.body as Uint8Array)]).toEqual(utf8(text));
    host.remove();

    install(false);
    fetched = [];
    const inline = await sendStudyRestoreFile(new Blob([new Uint8Array(file)]));
    await (await inline.sent)();
    expect(fetched).toEqual([]);
    expect(host.calls.find((call) => call.command === "preview_study_restore")?.args).toEqual({ contents: text });
  });
});

describe("a body larger than a piece", () => {
  // A file of two whole pieces and a short one, each byte its own position's low byte, sent
  // through a stub that answers each piece after a turn of the event loop and notes how many
  // were under way at once.
  const size = PIECE_BYTES * 2 + 1000;
  const file = () => new Blob([Uint8Array.from({ length: size }, (_, k) => k & 255)]);
  // Each body as the web view reads it when the request goes (a copy), and the body itself.
  let pieces: Array<{ range: string | null; body: Uint8Array; given: Uint8Array }>;
  let inFlight: number;
  let most: number;
  const stub = (refuse?: (index: number) => Response | undefined) =>
    vi.stubGlobal("fetch", async (_url: string, init: RequestInit) => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      const given = init.body as Uint8Array;
      pieces.push({ range: new Headers(init.headers).get("Content-Range"), body: given.slice(), given });
      await new Promise((resolve) => setTimeout(resolve, 0));
      inFlight -= 1;
      return refuse?.(pieces.length - 1) ?? new Response("{}", { status: 200 });
    });
  beforeEach(() => {
    pieces = [];
    inFlight = 0;
    most = 0;
  });

  it("goes as pieces one after another, each naming its place, that make up the file", async () => {
    install(true);
    stub();
    await importStudyResources([{ ...record(), bytes: file(), sending: startStudyPdfUpload(file()) }]);
    expect(pieces.map((piece) => piece.range)).toEqual([
      `bytes 0-${PIECE_BYTES - 1}/${size}`,
      `bytes ${PIECE_BYTES}-${2 * PIECE_BYTES - 1}/${size}`,
      `bytes ${2 * PIECE_BYTES}-${size - 1}/${size}`,
    ]);
    expect(most).toBe(1);
    const joined = new Uint8Array(await new Blob(pieces.map((piece) => piece.body as BlobPart)).arrayBuffer());
    expect(pieces.every((piece) => piece.body instanceof Uint8Array)).toBe(true);
    expect(joined.length).toBe(size);
    expect(joined.every((byte, k) => byte === (k & 255))).toBe(true);
    expect((imported()[0] as Array<{ upload: string }>)[0].upload).toBe(TOKEN);
    // Each piece read from the file gave its memory back once the host had it.
    expect(pieces.map((piece) => piece.given.buffer.byteLength)).toEqual([0, 0, 0]);
  });

  it("never lets go of bytes the caller holds, in pieces or whole", async () => {
    install(true);
    stub();
    const held = Uint8Array.from({ length: size }, (_, k) => k & 255);
    await importStudyResources([{ ...record(), bytes: held }]);
    const small = new Uint8Array(1000).fill(9);
    await importStudyResources([{ ...record(), bytes: small }]);
    expect([pieces.length, held.byteLength, held[size - 1], small.byteLength, small[999]]).toEqual([4, size, (size - 1) & 255, 1000, 9]);
  });

  it("stops at a piece the host refuses, with the host's sentence, and imports nothing", async () => {
    install(true);
    stub((index) => (index === 1 ? new Response("This upload is no longer available. Choose the file again.", { status: 409 }) : undefined));
    const sending = startStudyPdfUpload(file());
    await expect(importStudyResources([{ ...record(), bytes: file(), sending }])).rejects.toThrow("This upload is no longer available. Choose the file again.");
    expect([pieces.length, imported()]).toEqual([2, []]);
  });

  it("sends a body of exactly one piece whole, without a range", async () => {
    install(true);
    stub();
    await importStudyResources([{ ...record(), bytes: new Uint8Array(PIECE_BYTES) }]);
    expect(pieces.map((piece) => [piece.range, piece.body.length])).toEqual([[null, PIECE_BYTES]]);
  });
});
