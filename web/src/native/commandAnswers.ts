// What the host answers each command, as the page reads it: `invoke` takes a command only with
// an answer type that this table's answer can stand for, and the tests' fake host answers each
// command with this table's type, so a fake cannot drift from what the page reads. The answers
// whose types belong to a feature (a chapter, a study resource, a backup) are added to the table
// beside those types, by declaration merging, since the bridge may not import the features.

import type { CatalogRow } from "./catalogRows";
import type { CommandName } from "./commandNames";
import type {
  ContentCatalog,
  DailyProgress,
  HighlightEntry,
  HistoryEntry,
  Library,
  MediaItem,
  MediaSource,
  Note,
  NoteDraft,
  Notebook,
  PersonalLibrary,
  StartupStatus,
} from "./types";

export interface StorageUsage {
  databaseBytes: number;
  device: { availableBytes: number } | null;
  mediaBytes: number;
}

/** The answer of each command the page sends; those it does not send in this build answer `unknown`. */
export interface CommandAnswers {
  get_startup_state: StartupStatus;
  set_startup_stage: null;
  finish_startup: null;
  preview_startup_screen: null;
  open_app_from_splash: null;
  cancel_startup: null;
  get_android_accessibility: unknown;
  set_android_system_bars: null;
  set_android_reader_fullscreen: unknown;
  hide_android_keyboard: unknown;
  pick_android_documents: unknown;
  android_content_action: unknown;
  android_audio: unknown;
  android_reminder: { allowed: boolean };
  get_video_player_origin: unknown;
  get_corvane_video_player_url: unknown;
  set_video_player_catalog: null;
  store_manages_updates: boolean;
  get_library: Library;
  save_reading_position: null;
  get_reading_history: HistoryEntry[];
  clear_reading_history: null;
  get_highlights: HighlightEntry[];
  set_highlight: null;
  set_highlights: null;
  search_bible: unknown;
  get_bible_catalog: CatalogRow[];
  get_public_content_catalog: ContentCatalog;
  remove_bible: null;
  /** The id of the Bible imported. */
  import_usx: number;
  import_json_bible: number;
  /** A download's answer is read by its task's kind (downloads/downloadController.ts). */
  download_catalog_bible: unknown;
  cancel_download: unknown;
  get_notes: Note[];
  save_note: Note;
  delete_note: null;
  link_note_passage: Note;
  open_note_window: null;
  focus_note_window: boolean;
  show_note_source: null;
  get_note_drafts: NoteDraft[];
  autosave_note: { note: Note | null; draft: NoteDraft };
  delete_note_draft: null;
  get_notebooks: Notebook[];
  save_notebook: Notebook;
  delete_notebook: null;
  move_notes_to_notebook: Note[];
  get_downloaded_commentary_books: Record<string, number | null>;
  find_cited_pdf: number | null;
  delete_study_resource: null;
  import_passage_commentaries: null;
  remove_passage_commentaries: null;
  download_study_resources: unknown;
  download_passage_commentary: unknown;
  get_media_library: MediaItem[];
  get_media_source: MediaSource;
  get_audio_chapter: MediaSource;
  download_audio_chapter: unknown;
  download_audio_edition: unknown;
  download_wordproject_audio_book: unknown;
  import_media_file: MediaItem;
  delete_media_file: null;
  save_media_position: null;
  get_android_audio_queue: unknown;
  get_personal_library: PersonalLibrary;
  save_personal_item: null;
  delete_personal_item: null;
  get_daily_progress: DailyProgress[];
  save_daily_progress: null;
  save_export: string;
  save_verse_card: string;
  save_recovery_export: string;
  get_storage_usage: StorageUsage;
  /** The backups are written out as they come. */
  get_study_backup: Record<string, unknown>;
  get_notes_backup: unknown;
  restore_notes: { added: number; skipped: number };
  download_app_update: null;
}

/** Every command has its answer, and the table names no other. */
type Unanswered = Exclude<CommandName, keyof CommandAnswers>;
type Unknown = Exclude<keyof CommandAnswers, CommandName>;
export const everyCommandAnswered: [Unanswered, Unknown] extends [never, never] ? true : { unanswered: Unanswered; unknown: Unknown } = true;

/** The commands whose answer can be read as a `T`. */
export type CommandAnswering<T> = { [N in CommandName]: CommandAnswers[N] extends T ? N : never }[CommandName];
