// @vitest-environment node
import { describe, expect, it } from "vitest";
import { strToU8, zipSync, type Zippable } from "fflate";
import { readRecordings } from "./recordingArchive";

const mp3 = () => new Uint8Array([0x49, 0x44, 0x33, 4, 0, 0, 0, 0]);
const mp3Frame = () => new Uint8Array([0xff, 0xfb, 0x90, 0x64]);
const wav = () => strToU8("RIFF\0\0\0\0WAVEfmt ");
const ogg = () => strToU8("OggS\0\x02");
const m4a = () => strToU8("\0\0\0\x18ftypM4A ");

function file(name: string, bytes: Uint8Array, size = bytes.length) {
  return { name, size, arrayBuffer: async () => bytes.slice().buffer };
}

function zip(entries: Zippable): Uint8Array {
  return zipSync(entries, { level: 0 });
}

/** A stored ZIP whose directory claims larger expanded sizes than its entries hold. */
function zipClaiming(entries: Record<string, number>): Uint8Array {
  const data = zip(Object.fromEntries(Object.keys(entries).map((name) => [name, mp3()])));
  const view = new DataView(data.buffer);
  for (let offset = 0; offset + 46 <= data.length; offset += 1) {
    if (view.getUint32(offset, true) !== 0x02014b50) continue;
    const nameLength = view.getUint16(offset + 28, true);
    const name = new TextDecoder().decode(data.subarray(offset + 46, offset + 46 + nameLength));
    view.setUint32(offset + 24, entries[name], true);
  }
  return data;
}

const manyEntries = Object.fromEntries(Array.from({ length: 501 }, (_, index) => [`${index + 1}.mp3`, mp3()]));

describe("readRecordings", () => {
  it("takes a book's chapters from a ZIP in chapter order, whatever the naming", async () => {
    const archive = zip({ "01_Genesis/GEN_02.mp3": mp3Frame(), "01_Genesis/1.mp3": mp3(), "01_Genesis/10-3.ogg": ogg(), "notes.txt": strToU8("x"), "cover/": {} });
    const recordings = await readRecordings(file("book.zip", archive), { bookNumber: 1 });
    expect(recordings.map(({ name, chapter }) => [name, chapter])).toEqual([
      ["1.mp3", 1],
      ["GEN_02.mp3", 2],
      ["10-3.ogg", 3],
    ]);
    expect([...recordings[1].bytes]).toEqual([...mp3Frame()]);
  });

  it.each([
    ["a single WAV file", file("5.wav", wav()), 5],
    ["a single M4A file", file("Psalm-23.M4A", m4a()), 23],
  ])("takes %s as the only entry", async (_, chosen, chapter) => {
    const recordings = await readRecordings(chosen, { bookNumber: 19 });
    expect(recordings.map((recording) => recording.chapter)).toEqual([chapter]);
  });

  it.each([
    ["a file over 100 MB", file("1.mp3", mp3(), 100_000_001), {}, "Choose a recording or book ZIP under 100 MB."],
    // Not a ZIP at all: refused by its name before anything is unpacked.
    ["a ZIP named for book 40 while book 41 is selected", file("01_40.zip", strToU8("not a zip")), {}, "This ZIP belongs to another Bible book. Select its matching book before importing."],
    ["a ZIP of 501 entries", file("book.zip", zip(manyEntries)), {}, "This recording archive contains an unsafe path or too many files."],
    ["an entry climbing out with ..", file("book.zip", zip({ "1.mp3": mp3(), "a/../../2.mp3": mp3() })), {}, "This recording archive contains an unsafe path or too many files."],
    ["an entry with an absolute path", file("book.zip", zip({ "/1.mp3": mp3() })), {}, "This recording archive contains an unsafe path or too many files."],
    ["an entry expanding past 100 MB", file("book.zip", zipClaiming({ "1.mp3": 100_000_001 })), {}, "This recording archive exceeds 200 MB when expanded."],
    ["entries expanding past 200 MB together", file("book.zip", zipClaiming({ "1.mp3": 90_000_000, "2.mp3": 90_000_000, "3.mp3": 90_000_000 })), {}, "This recording archive exceeds 200 MB when expanded."],
    ["an entry in another book's numbered folder", file("book.zip", zip({ "02_Exodus/1.mp3": mp3() })), {}, "This ZIP contains recordings for another Bible book."],
    ["a name with no chapter number", file("book.zip", zip({ "b01.mp3": mp3() })), {}, "Choose recordings numbered for this book's chapters. b01.mp3 does not match."],
    ["chapter 0", file("0.mp3", mp3()), {}, "Choose recordings numbered for this book's chapters. 0.mp3 does not match."],
    ["chapter 201", file("201.mp3", mp3()), {}, "Choose recordings numbered for this book's chapters. 201.mp3 does not match."],
    ["a chapter the linked Bible lacks", file("book.zip", zip({ "1.mp3": mp3(), "51.mp3": mp3() })), { allowedChapters: [1, 2, 50] }, "Choose recordings numbered for this book's chapters. 51.mp3 does not match."],
    ["a chapter given twice", file("book.zip", zip({ "1.mp3": mp3(), "GEN_01.mp3": mp3() })), {}, "This archive repeats chapter 1."],
    ["an OGG name over MP3 bytes", file("book.zip", zip({ "1.ogg": mp3() })), {}, "1.ogg is not a valid audio recording."],
    ["a text file named as an MP3", file("2.mp3", strToU8("hello")), {}, "2.mp3 is not a valid audio recording."],
    ["a WAV without its WAVE mark", file("3.wav", strToU8("RIFF\0\0\0\0AVI LIST")), {}, "3.wav is not a valid audio recording."],
    ["a ZIP without recordings", file("book.zip", zip({ "readme.txt": strToU8("x") })), {}, "This archive has no supported chapter recordings."],
    ["a broken ZIP", file("book.zip", strToU8("PK not really")), {}, "This ZIP could not be read."],
  ])("refuses %s", async (_, chosen, limits, sentence) => {
    await expect(readRecordings(chosen, { bookNumber: 1, ...limits })).rejects.toThrow(sentence);
  });

  it("keeps a ZIP whose name does not follow the book pattern and a folder without a number", async () => {
    const recordings = await readRecordings(file("Genesis_audio.zip", zip({ "Genesis/Genesis_01.mp3": mp3() })), { bookNumber: 1, allowedChapters: [1] });
    expect(recordings.map((recording) => recording.chapter)).toEqual([1]);
  });
});
