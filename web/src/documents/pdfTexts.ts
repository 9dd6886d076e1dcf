// The text of a PDF's pages as "Find in PDF" searches it: each page's text read once from pdf.js
// and kept while the document is open, and, while the find panel is open, read ahead in page
// order with a few requests always waiting in pdf.js's worker. Read one after another, the worker
// would wait for the page's thread to take each answer and ask for the next page; a search of a
// long PDF would then cost that wait once per page.

// Requests kept waiting in the worker while reading ahead: enough to keep it busy, few enough
// that a page scrolled into view is drawn after at most this many texts.
export const READ_AHEAD = 8;

export class PageTexts {
  private readonly texts = new Map<number, Promise<string>>();
  private next = 1;
  private reading = false;
  private waiting = 0;

  constructor(
    readonly count: number,
    private readonly read: (page: number) => Promise<string>,
  ) {}

  /** The text of page `page` (from 1), read at the first call; a failed read is tried again at
   * the next. */
  text = (page: number): Promise<string> => {
    let text = this.texts.get(page);
    if (!text) {
      text = this.read(page);
      this.texts.set(page, text);
      text.catch(() => this.texts.delete(page));
    }
    return text;
  };

  /** Reads the pages not yet read, in order, until every page is read or `stopReading`. */
  readAhead(): void {
    this.reading = true;
    this.fill();
  }

  stopReading(): void {
    this.reading = false;
  }

  private fill(): void {
    while (this.reading && this.waiting < READ_AHEAD && this.next <= this.count) {
      const page = this.next++;
      if (this.texts.has(page)) continue;
      this.waiting++;
      this.text(page)
        .catch(() => {})
        .finally(() => {
          this.waiting--;
          this.fill();
        });
    }
  }
}
