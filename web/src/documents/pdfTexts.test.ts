// @vitest-environment node
import { describe, expect, it } from "vitest";
import { PageTexts, READ_AHEAD } from "./pdfTexts";

/** A reader whose answers the test gives by hand, page by page. */
function manualReader() {
  const asked: number[] = [];
  const pending = new Map<number, { resolve: (text: string) => void; reject: (reason: Error) => void }>();
  const read = (page: number) =>
    new Promise<string>((resolve, reject) => {
      asked.push(page);
      pending.set(page, { resolve, reject });
    });
  const settle = async (page: number, text: string | Error) => {
    const waiting = pending.get(page)!;
    pending.delete(page);
    if (text instanceof Error) waiting.reject(text);
    else waiting.resolve(text);
    // Lets the reader's own continuations run.
    for (let k = 0; k < 5; k++) await Promise.resolve();
  };
  return { asked, pending, read, settle };
}

describe("the pages' text kept for find", () => {
  it("reads ahead in page order with a bounded number of requests waiting, and each page once", async () => {
    const reader = manualReader();
    const texts = new PageTexts(20, reader.read);
    texts.readAhead();
    expect(reader.asked).toEqual(Array.from({ length: READ_AHEAD }, (_, k) => k + 1));
    // A page the search asks for that is already asked for is not asked for again.
    const third = texts.text(3);
    await reader.settle(3, "page three");
    expect(await third).toBe("page three");
    expect(reader.asked).toEqual(Array.from({ length: READ_AHEAD + 1 }, (_, k) => k + 1));
    for (const page of [1, 2, 4, 5, 6, 7, 8]) await reader.settle(page, `page ${page}`);
    expect(reader.pending.size).toBe(READ_AHEAD);
    expect(await texts.text(1)).toBe("page 1");
    expect(new Set(reader.asked).size).toBe(reader.asked.length);
  });

  it("stops reading ahead when told, and asks again for a page whose read failed", async () => {
    const reader = manualReader();
    const texts = new PageTexts(30, reader.read);
    texts.readAhead();
    texts.stopReading();
    await reader.settle(1, new Error("worker gone"));
    await reader.settle(2, "two");
    expect(reader.asked).toHaveLength(READ_AHEAD);
    const again = texts.text(1);
    expect(reader.asked.at(-1)).toBe(1);
    await reader.settle(1, "one");
    expect(await again).toBe("one");
  });

  it("reads nothing past the last page", async () => {
    const reader = manualReader();
    const texts = new PageTexts(3, reader.read);
    texts.readAhead();
    for (const page of [1, 2, 3]) await reader.settle(page, "");
    expect(reader.asked).toEqual([1, 2, 3]);
  });
});
