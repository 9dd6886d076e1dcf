// Typed wrappers of the native commands that several screens share. Argument objects are sent
// exactly as the native side reads them; failures are passed on unchanged.

import { invoke } from "./bridge";
import { toBase64 } from "./uploads";
import { invokeWithText, readUtf8, startBytesUpload, startTextUpload, uploadBytes } from "./uploads";
import { cleanAttribution } from "./attribution";
import { mediaPositionQueue, readingPositionQueue } from "./saveQueue";
import { bumpResourceRevision } from "./resourceRevision";
import type {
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
  PersonalRecord,
  ReadingPosition,
  SaveNoteRequest,
  StartupStage,
  StartupStatus,
} from "./types";
import { defaultAudioEditionId } from "./contentCatalog";
import type { CommandName } from "./commandNames";

/** A command whose answer the caller names (a chapter, a study resource, a backup), read as the
 * caller's type: these wrappers are generic, so the bridge's check of the answer is the caller's. */
const ask = <T>(command: CommandName, args?: Record<string, unknown>) => invoke<unknown>(command, args) as Promise<T>;

// Library and reading.
export async function getLibrary(): Promise<Library> {
  const library = await invoke<Library>("get_library");
  return {
    ...library,
    translations: library.translations.map((translation) => ({
      ...translation,
      attribution: cleanAttribution(translation.attribution),
    })),
  };
}

export const getChapter = <T = unknown>(position: ReadingPosition) => ask<T>("get_chapter", { position });
export const getHighlights = () => invoke<HighlightEntry[]>("get_highlights");
export const setHighlight = (position: ReadingPosition, verse: string, color: string | null) =>
  invoke<null>("set_highlight", { position, verse, color });
export const setHighlights = (position: ReadingPosition, verses: string[], color: string | null) =>
  invoke<null>("set_highlights", { position, verses, color });

export const saveReadingPosition = (position: ReadingPosition, recordHistory = true) =>
  readingPositionQueue.append(() => invoke<null>("save_reading_position", { position, recordHistory }));
export const getReadingHistory = () => readingPositionQueue.after(() => invoke<HistoryEntry[]>("get_reading_history"));
export const clearReadingHistory = () => readingPositionQueue.append(() => invoke<null>("clear_reading_history"));

export const removeBible = (translationId: number) => invoke<null>("remove_bible", { translationId });
/** import_usx of chosen books: each book's text read as the browser reads a file (readUtf8), its
 * UTF-8 bytes sent back to back in one upload and named with their lengths beside the metadata,
 * so that no book is written into JSON text and read out of it again. A book that is exactly
 * its text's UTF-8 goes as read; a host without uploads gets the request itself. */
export async function importUsxFiles<T = unknown>(metadata: unknown, files: File[]): Promise<T> {
  const books = await Promise.all(
    files.map(async (file) => {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const { text, exact } = readUtf8(bytes);
      return { text, bytes: exact ? bytes : new TextEncoder().encode(text) };
    }),
  );
  const body = new Uint8Array(books.reduce((sum, book) => sum + book.bytes.length, 0));
  let at = 0;
  for (const book of books) {
    body.set(book.bytes, at);
    at += book.bytes.length;
  }
  const token = await uploadBytes("import_usx", body);
  if (token === null) return ask<T>("import_usx", { request: { metadata, files: books.map((book, k) => ({ name: files[k].name, content: book.text })) } });
  return ask<T>("import_usx", { metadata, files: books.map((book, k) => ({ name: files[k].name, bytes: book.bytes.length })), upload: token });
}
/** The package is a chosen file (sent as its bytes) or its text. */
export const importJsonBible = <T = unknown>(metadata: unknown, contents: string | Blob) =>
  invokeWithText<T>("import_json_bible", { metadata }, "contents", contents);

// Notes, drafts and notebooks.
export const getNotes = () => invoke<Note[]>("get_notes");
export const saveNote = (request: SaveNoteRequest) => invoke<Note>("save_note", { request });
export const deleteNote = (id: number) => invoke<null>("delete_note", { id });
export const linkNotePassage = (id: number, position: ReadingPosition, verses: string[]) =>
  invoke<Note>("link_note_passage", { id, position, verses });
export const getNoteDrafts = () => invoke<NoteDraft[]>("get_note_drafts");
export const autosaveNote = (key: string, request: SaveNoteRequest) =>
  invoke<{ note: Note | null; draft: NoteDraft }>("autosave_note", { key, request });
export const deleteNoteDraft = (key: string) => invoke<null>("delete_note_draft", { key });
export const getNotebooks = () => invoke<Notebook[]>("get_notebooks");
export const saveNotebook = (id: number | null, name: string) => invoke<Notebook>("save_notebook", { id, name });
export const deleteNotebook = (id: number) => invoke<null>("delete_notebook", { id });
export const moveNotesToNotebook = (ids: number[], notebookId: number | null) =>
  invoke<Note[]>("move_notes_to_notebook", { ids, notebookId });
export const openNoteWindow = (id: number) => invoke<null>("open_note_window", { id });
export const focusNoteWindow = (id: number) => invoke<boolean>("focus_note_window", { id });
export const showNoteSource = (source: { type: "bible"; citation: unknown } | { type: "pdf"; citation: unknown } | { type: "note"; key: string }) =>
  invoke<null>("show_note_source", { source });
export const getNotesBackup = <T = unknown>() => ask<T>("get_notes_backup");
export const restoreNotes = (contents: string) => invokeWithText<{ added: number; skipped: number }>("restore_notes", {}, "contents", contents);

// Study backup and resources.
export const getStudyBackup = <T = unknown>() => ask<T>("get_study_backup");
/** What a backup file's own members need of the library's data (its version and keys), for
 * saveStudyBackup, which has the program write the data into the file itself. */
export const getStudyBackupOutline = <T = unknown>() => ask<T>("get_study_backup", { outline: true });
/** The study backup file written by the program: the data read from the library straight into
 * the file, after "backupId" of `envelope` (the file's other members). `outline` is the answer
 * the envelope was written against, as its JSON text; a library changed since is refused. */
export const saveStudyBackup = (name: string, envelope: string, outline: string) =>
  invoke<string>("save_export", { name, studyBackup: envelope, outline });
export const previewStudyRestore = <T = unknown>(contents: string) => invokeWithText<T>("preview_study_restore", {}, "contents", contents);
/** Sends a backup's text for its preview; the answer previews it once the bytes have arrived. */
export async function sendStudyRestorePreview<T = unknown>(contents: string): Promise<() => Promise<T>> {
  const arrived = await startTextUpload("preview_study_restore", "contents", contents);
  return async () => ask<T>("preview_study_restore", await arrived());
}
/** Reads a backup file's text and sends it for its preview, as sendStudyRestorePreview does with
 * the text. A file that is exactly its text's UTF-8 goes as its own bytes, set off before the text
 * is read from them; any other (a byte order mark, a malformed sequence) goes as the text's
 * UTF-8, as the restore will send it. */
export async function sendStudyRestoreFile<T = unknown>(file: Blob): Promise<{ contents: string; sent: Promise<() => Promise<T>> }> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const early = startBytesUpload("preview_study_restore", bytes);
  // Begun before the text is read, so that the bytes travel meanwhile.
  await early.catch(() => {});
  const { text, exact } = readUtf8(bytes);
  const sent = exact
    ? early.then((arrived) => async () => {
        const token = await arrived();
        return ask<T>("preview_study_restore", token === null ? { contents: text } : { upload: token });
      })
    : sendStudyRestorePreview<T>(text);
  sent.catch(() => {});  // its failure is the preview's, for whoever waits for it
  return { contents: text, sent };
}
export async function restoreStudy<T = unknown>(contents: string): Promise<T> {
  const summary = await invokeWithText<T>("restore_study", {}, "contents", contents);
  bumpResourceRevision();
  return summary;
}
export const searchStudy = <T = unknown>(query: string, options: Record<string, unknown> = {}) =>
  ask<T>("search_study", { query, options });
export const getStudyResources = <T = unknown>() => ask<T>("get_study_resources");
export const getStudyResource = <T = unknown>(id: number) => ask<T>("get_study_resource", { id });
/** A file of the study import. A PDF may carry its bytes (or its chosen file) beside a document
 * without data: they then go through an upload, and the record names the upload by its token. */
export interface StudyImportFile {
  name: string;
  text: string;
  document?: { format: string; sections: unknown[]; data: string | null };
  bytes?: Uint8Array | Blob;
  /** Its bytes already under way (startStudyPdfUpload): the upload's token, or null on a host
   * without uploads. */
  sending?: Promise<string | null>;
}

/** Starts sending a chosen PDF for the study import while the page still counts its pages: the
 * bytes travel meanwhile, and the import names the upload by the token this answers (null on a
 * host without uploads, whose import then sends the bytes in base64). */
export async function startStudyPdfUpload(file: Blob): Promise<string | null> {
  const arrived = await startBytesUpload("import_study_resources", file);
  return arrived();
}

async function withUploads(files: StudyImportFile[]): Promise<unknown[]> {
  const sent: unknown[] = [];
  for (const { bytes, sending, ...record } of files) {
    if (!bytes || !record.document || record.document.data !== null) {
      sent.push(record);
      continue;
    }
    const token = await (sending ?? uploadBytes("import_study_resources", bytes));
    if (token !== null) {
      sent.push({ ...record, upload: token });
      continue;
    }
    const data = toBase64(bytes instanceof Blob ? new Uint8Array(await bytes.arrayBuffer()) : bytes);
    sent.push({ ...record, document: { ...record.document, data } });
  }
  return sent;
}

export async function importStudyResources<T = unknown>(files: StudyImportFile[]): Promise<T> {
  const list = await ask<T>("import_study_resources", { files: await withUploads(files) });
  bumpResourceRevision();
  return list;
}
export async function deleteStudyResource(id: number): Promise<null> {
  const reply = await invoke<null>("delete_study_resource", { id });
  bumpResourceRevision();
  return reply;
}
export const getDownloadedCommentaryBooks = (id?: string | null) =>
  invoke<Record<string, number | null>>("get_downloaded_commentary_books", { id: id ?? null });
export const saveExport = (name: string, contents: string) => invoke<string>("save_export", { name, contents });
export const saveRecoveryExport = (name: string, contents: string) => invoke<string>("save_recovery_export", { name, contents });
export const getStorageUsage = () =>
  invoke<{ databaseBytes: number; device: { availableBytes: number } | null; mediaBytes: number }>("get_storage_usage");

// Personal library and daily progress.
export const getPersonalLibrary = () => invoke<PersonalLibrary>("get_personal_library");
export const getDailyProgress = () => invoke<DailyProgress[]>("get_daily_progress");
export const saveDailyProgress = (progress: DailyProgress) => invoke<null>("save_daily_progress", { progress });
export type PersonalKind = "plan" | "bookmark" | "sermon";
export const savePersonalItem = (entry: { kind: PersonalKind; item: PersonalRecord }) => invoke<null>("save_personal_item", { entry });
export const deletePersonalItem = (kind: PersonalKind, id: string) => invoke<null>("delete_personal_item", { kind, id });
export const saveVerseCard = (name: string, data: string) => invoke<string>("save_verse_card", { name, data });

// Media.
export const getMediaLibrary = () => invoke<MediaItem[]>("get_media_library");
export const getMediaSource = (id: string) => mediaPositionQueue.after(() => invoke<MediaSource>("get_media_source", { id }));
export const getAudioChapter = (bookCode: string, chapter: number, editionId?: string | null, refreshTimings = false) =>
  mediaPositionQueue.after(() =>
    invoke<MediaSource>("get_audio_chapter", {
      bookCode,
      chapter,
      editionId: editionId ?? defaultAudioEditionId(),
      refreshTimings,
    }),
  );
export const deleteMediaFile = (id: string) => invoke<null>("delete_media_file", { id });
export const setVideoPlayerCatalog = (ids: string[]) => invoke<null>("set_video_player_catalog", { ids });
export const saveMediaPosition = (id: string, position: number) =>
  mediaPositionQueue.append(() => invoke<null>("save_media_position", { id, position }));

// Window.
export const setAndroidSystemBars = (color: string, dark: boolean) => invoke<null>("set_android_system_bars", { color, dark });

/** The phone's daily reading notification: scheduled (or cancelled) for the local time in the
 *  language given; with requestPermission the phone first asks the user to allow notifications. */
export interface AndroidReminderArgs {
  enabled: boolean;
  time: string;
  language: "en" | "am";
  requestPermission?: true;
}
export const androidReminder = (args: AndroidReminderArgs) => invoke<{ allowed: boolean }>("android_reminder", { args });

// Start-up (main window and splash window).
export const getStartupState = () => invoke<StartupStatus>("get_startup_state");
export const setStartupStage = (stage: Exclude<StartupStage, "starting">) => invoke<null>("set_startup_stage", { stage });
export const previewStartupScreen = () => invoke<null>("preview_startup_screen");
export const finishStartup = (failed: boolean) => invoke<null>("finish_startup", { failed });
export const openAppFromSplash = () => invoke<null>("open_app_from_splash");
export const cancelStartup = () => invoke<null>("cancel_startup");
