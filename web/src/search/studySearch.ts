// The study search's state: one search of the installed Bibles, notes and study resources per
// surface. A new query key starts a new request after a short pause; replies of an older key or
// request are dropped; each collection loads more on its own from its native offset.

import { searchStudy } from "../native/commands";
import { errorText } from "../native/errors";
import { Store } from "../stores/store";

export type SearchScope = "all" | "bible" | "notes" | "resources";
export type Collection = "bible" | "notes" | "resources";

export interface VerseHit {
  translationId: number;
  bookCode: string;
  chapter: number;
  bookName: string;
  abbreviation: string;
  language: string;
  direction: string;
  verse: string;
  text: string;
}
export interface NoteHit {
  id: number;
  title: string;
  text: string;
  notebook: string | null;
}
export interface ResourceHit {
  id: number;
  name: string;
  text: string;
  section: number;
}
export interface StudySearchResult {
  verses: VerseHit[];
  hasMore: boolean;
  hasTranslations: boolean;
  notes: NoteHit[];
  resources: ResourceHit[];
  moreNotes: boolean;
  moreResources: boolean;
}

export interface SearchFilters {
  scope: SearchScope;
  translationId: number | null;
  bookCode: string | null;
}

export interface StudySearchState {
  query: string;
  filters: SearchFilters;
  active: boolean;
  loading: boolean;
  data: StudySearchResult | null;
  error: string;
  loadingMore: readonly Collection[];
  moreErrors: Partial<Record<Collection, string>>;
}

export const SEARCH_DELAY_MS = 200;
export const SEARCH_QUERY_LIMIT = 200;

/** The collections a scope shows, in their order. */
export function scopeCollections(scope: SearchScope): Collection[] {
  return scope === "all" ? ["bible", "notes", "resources"] : [scope];
}

const listOf = { bible: "verses", notes: "notes", resources: "resources" } as const;
const moreOf = { bible: "hasMore", notes: "moreNotes", resources: "moreResources" } as const;

export function collectionItems(result: StudySearchResult, collection: Collection): ReadonlyArray<VerseHit | NoteHit | ResourceHit> {
  return result[listOf[collection]];
}
export function collectionHasMore(result: StudySearchResult, collection: Collection): boolean {
  return result[moreOf[collection]];
}

/** The verse hits with those of the translation being read first, each group in its own order:
 *  the first hit (and Enter on it) stays in the Bible the reader shows. */
export function readingFirst(verses: readonly VerseHit[], translationId: number | null | undefined): VerseHit[] {
  if (translationId == null) return [...verses];
  return [...verses.filter((hit) => hit.translationId === translationId), ...verses.filter((hit) => hit.translationId !== translationId)];
}

/** Identity for merging pages: verses by place, notes and resources by id. */
export function hitIdentity(collection: Collection, hit: VerseHit | NoteHit | ResourceHit): string {
  if (collection === "bible") {
    const verse = hit as VerseHit;
    return `${verse.translationId}:${verse.bookCode}:${verse.chapter}:${verse.verse}`;
  }
  return String((hit as NoteHit | ResourceHit).id);
}

/** The result with one more page of a collection appended (without duplicates) and its flag replaced. */
export function mergePage(result: StudySearchResult, collection: Collection, page: StudySearchResult): StudySearchResult {
  const list = listOf[collection];
  const seen = new Set(result[list].map((hit) => hitIdentity(collection, hit)));
  const added = (page[list] as Array<VerseHit | NoteHit | ResourceHit>).filter((hit) => !seen.has(hitIdentity(collection, hit)));
  return { ...result, [list]: [...result[list], ...added], [moreOf[collection]]: page[moreOf[collection]] };
}

/** Characters counted as code points, as the native side counts them. */
const length = (text: string) => [...text].length;

type Search = (query: string, options: Record<string, unknown>) => Promise<StudySearchResult>;
type Timers = { set: (run: () => void, ms: number) => unknown; clear: (timer: unknown) => void };

const noFilters: SearchFilters = { scope: "all", translationId: null, bookCode: null };

export class StudySearch extends Store<StudySearchState> {
  private request = 0;
  private timer: unknown = null;
  private offsets: Record<Collection, number> = { bible: 0, notes: 0, resources: 0 };

  constructor(
    private readonly enabled: boolean,
    private readonly search: Search = (query, options) => searchStudy<StudySearchResult>(query, options),
    private readonly timers: Timers = { set: (run, ms) => setTimeout(run, ms), clear: (timer) => clearTimeout(timer as number) },
  ) {
    super({ query: "", filters: noFilters, active: false, loading: false, data: null, error: "", loadingMore: [], moreErrors: {} });
  }

  setQuery(query: string): void {
    this.change(query.slice(0, SEARCH_QUERY_LIMIT), this.state.filters);
  }

  setFilters(partial: Partial<SearchFilters>): void {
    this.change(this.state.query, { ...this.state.filters, ...partial });
  }

  /** Runs the same search again. */
  retry(): void {
    this.change(this.state.query, this.state.filters, true);
  }

  private change(query: string, filters: SearchFilters, force = false): void {
    const sameKey = query.trim() === this.state.query.trim() && JSON.stringify(filters) === JSON.stringify(this.state.filters);
    if (sameKey && !force) {
      this.set({ query });
      return;
    }
    this.request += 1;
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
    const active = this.enabled && length(query.trim()) >= 2;
    this.set({ query, filters, active, loading: active, data: null, error: "", loadingMore: [], moreErrors: {} });
    if (!active) return;
    const request = this.request;
    this.timer = this.timers.set(() => {
      this.timer = null;
      void this.run(request, query.trim(), filters);
    }, SEARCH_DELAY_MS);
  }

  private options(filters: SearchFilters, scope: SearchScope = filters.scope): Record<string, unknown> {
    return { scope, translationId: filters.translationId, bookCode: filters.bookCode };
  }

  private async run(request: number, query: string, filters: SearchFilters): Promise<void> {
    try {
      const data = await this.search(query, this.options(filters));
      if (this.disposed || request !== this.request) return;
      this.offsets = { bible: data.verses.length, notes: data.notes.length, resources: data.resources.length };
      this.set({ data, loading: false, error: "" });
    } catch (error) {
      if (this.disposed || request !== this.request) return;
      this.set({ loading: false, error: errorText(error) });
    }
  }

  /** One more page of a collection, when it has more and is not already loading. */
  async loadMore(collection: Collection): Promise<void> {
    const { data, loadingMore, filters } = this.state;
    if (!data || !collectionHasMore(data, collection) || loadingMore.includes(collection)) return;
    const request = this.request;
    const moreErrors = { ...this.state.moreErrors };
    delete moreErrors[collection];
    this.set({ loadingMore: [...loadingMore, collection], moreErrors });
    try {
      const page = await this.search(this.state.query.trim(), { ...this.options(filters, collection), offset: this.offsets[collection] });
      if (this.disposed || request !== this.request || !this.state.data) return;
      this.offsets[collection] += collectionItems(page, collection).length;
      this.set({ data: mergePage(this.state.data, collection, page), loadingMore: this.state.loadingMore.filter((name) => name !== collection) });
    } catch (error) {
      if (this.disposed || request !== this.request) return;
      this.set({
        loadingMore: this.state.loadingMore.filter((name) => name !== collection),
        moreErrors: { ...this.state.moreErrors, [collection]: errorText(error) },
      });
    }
  }

  dispose(): void {
    super.dispose();
    if (this.timer !== null) this.timers.clear(this.timer);
  }
}

/** Word tokens: a letter or digit, then letters, marks or digits. */
const wordPattern = /[\p{L}\p{N}][\p{L}\p{M}\p{N}]*/gu;
const fold = (word: string) => word.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();

/** The ranges of `text` to mark for `query`: words starting with a term, runs equal to a phrase. */
export function matchRanges(text: string, query: string): Array<[number, number]> {
  const parts = query.split(/["“”]/);
  const terms: string[] = [];
  const phrases: string[][] = [];
  parts.forEach((part, index) => {
    const words = [...part.matchAll(wordPattern)].map((found) => fold(found[0]));
    // Odd parts lie inside quotation marks; a last odd part is an unclosed quote and counts as terms.
    if (index % 2 === 1 && index < parts.length - 1) {
      if (words.length) phrases.push(words);
    } else terms.push(...words);
  });
  const words = [...text.matchAll(wordPattern)].map((found) => ({ start: found.index!, end: found.index! + found[0].length, folded: fold(found[0]) }));
  const ranges: Array<[number, number]> = [];
  for (const word of words) if (terms.some((term) => word.folded.startsWith(term))) ranges.push([word.start, word.end]);
  for (const phrase of phrases) {
    for (let at = 0; at + phrase.length <= words.length; at += 1) {
      if (phrase.every((word, offset) => words[at + offset].folded === word)) ranges.push([words[at].start, words[at + phrase.length - 1].end]);
    }
  }
  ranges.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const merged: Array<[number, number]> = [];
  for (const range of ranges) {
    const last = merged.at(-1);
    if (last && range[0] <= last[1]) last[1] = Math.max(last[1], range[1]);
    else merged.push([...range]);
  }
  return merged;
}

/** The text a resource opened from a search looks for inside itself: the query's first quoted
 *  phrase (quotation marks closed), else its first word. */
export function findTextOf(query: string): string {
  const parts = query.split(/["“”]/);
  for (let index = 1; index < parts.length - 1; index += 2) {
    const phrase = parts[index].trim().replace(/\s+/gu, " ");
    if (phrase) return phrase;
  }
  return parts.join(" ").trim().split(/\s+/u)[0] ?? "";
}

// The host's answer to search_study, for the bridge's table of answers.
declare module "../native/commandAnswers" {
  interface CommandAnswers {
    search_study: StudySearchResult;
  }
}
