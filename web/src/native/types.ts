// Records the native commands answer, as the interface reads them.

export interface ReadingPosition {
  translationId: number;
  bookCode: string;
  chapter: number;
  /** The reader's verse label; the native readers ignore it. */
  verse?: string;
}

export interface Book {
  code: string;
  name: string;
  chapters: number[];
}

export interface Translation {
  id: number;
  name: string;
  abbreviation: string;
  language: string;
  attribution: string;
  direction: "ltr" | "rtl" | string;
  books: Book[];
}

export interface Library {
  translations: Translation[];
  position: ReadingPosition | null;
}

export interface HistoryEntry {
  translationId: number;
  bookCode: string;
  chapter: number;
  bookName: string;
  abbreviation: string;
  language: string;
  direction: string;
  visitedAt: number;
}

export interface HighlightEntry {
  translationId: number;
  bookCode: string;
  chapter: number;
  bookName: string;
  abbreviation: string;
  language: string;
  direction: string;
  verse: string;
  text: string;
  color: string;
}

export interface SaveNoteRequest {
  id: number | null;
  position: ReadingPosition | null;
  verses: string[];
  title: string;
  content: unknown;
  tags: string[];
  notebookId: number | null;
}

export interface Note {
  id: number;
  linkKey: string;
  translationId: number | null;
  bookCode: string | null;
  chapter: number | null;
  verses: string[];
  bookName: string | null;
  abbreviation: string | null;
  language: string | null;
  direction: string | null;
  title: string;
  tags: string[];
  notebookId: number | null;
  content: unknown;
  plainText: string;
  createdAt: number;
  updatedAt: number;
}

export interface NoteDraft {
  key: string;
  request: SaveNoteRequest;
  updatedAt: number;
}

export interface Notebook {
  id: number;
  name: string;
}

export interface SavedPassage {
  abbreviation: string;
  language: string;
  bookCode: string;
  bookName: string;
  chapter: number;
  verses: string[];
}

/** Plans, bookmarks and sermons are kept as the native records; their screens read the fields. */
export interface PersonalRecord {
  id: string;
  [field: string]: unknown;
}

export interface PersonalLibrary {
  plans: PersonalRecord[];
  bookmarks: PersonalRecord[];
  sermons: PersonalRecord[];
}

export interface DailyProgress {
  date: string;
  devotionalCompleted: boolean;
  prayerStep: number;
  updatedAt: number;
}

export type MediaPassage = SavedPassage;

export interface VerseTiming {
  verse: string;
  start: number;
  end: number;
}

export interface MediaItem {
  id: string;
  kind: "audio" | "video";
  name: string;
  fileName: string;
  mimeType: string;
  bytes: number;
  source: string;
  attribution: string;
  createdAt: number;
  passage: MediaPassage | null;
  verseTimings: VerseTiming[];
  available: boolean;
}

export interface MediaSource {
  id: string;
  kind: "audio" | "video";
  name: string;
  url: string;
  localPath: string | null;
  attribution: string;
  position: number;
  passage: MediaPassage | null;
  verseTimings: VerseTiming[];
}

export type StartupStage = "starting" | "library" | "study" | "workspace" | "ready" | "failed";

export interface StartupStatus {
  stage: StartupStage;
  preview: boolean;
  complete: boolean;
}

export interface ContentAudioChapter {
  chapter: number;
  url: string;
  bytes: number;
  sha256: string;
}

export interface ContentAudioBook {
  number: number;
  code: string;
  name: string;
  sourceUrl: string;
  chapterCount: number;
  downloadUrl: string;
  downloadBytes: number;
  sha256: string;
  chapters: ContentAudioChapter[];
}

export interface ContentAudioEdition {
  id: string;
  name: string;
  abbreviation: string;
  language: string;
  translation: string;
  narrator: string;
  timing: string;
  directory: string;
  provider: string;
  sourceUrl: string;
  bookCount: number;
  textEditionIds: string[];
  licenseUrl: string;
  attribution: string;
  books: ContentAudioBook[];
}

/** A Bible entry of the content catalog; the catalog screens read its further keys. */
export interface CatalogBible {
  id: string;
  sourceUrl?: string;
  licenseUrl?: string;
  attribution?: string;
  [field: string]: unknown;
}

export interface ContentCatalog {
  schema: number;
  revision: string;
  bibles: CatalogBible[];
  audio: ContentAudioEdition[];
}
