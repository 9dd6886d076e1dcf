// The study backup file as the interface writes and checks it: the envelope around the native
// study data, the version chosen by what the file carries, and the whole-file check that runs
// before a file goes to the native preview and right after a backup is built for saving. The
// native restore repeats its own checks; this one also covers the members only the interface
// reads (settings, last activity, workspace layouts). The program applies this check's data rules
// itself before it writes a backup (src/backup/file_rules.cpp): a rule changed here is changed
// there, and the shared table of faulty files (tests/fixtures/backup/file_rules.json) holds both
// to the same sentences.

import { defaultAppPreferences, validateAppPreferences } from "../preferences/appPreferences";
import { defaultReadingPreferences, normalizeReadingPreferences } from "../preferences/readingPreferences";
import { validateLastActivity, type LastActivity } from "../preferences/lastActivity";
import { themes } from "../preferences/themes";
import studyBackup from "../../../data/study_backup.json";
import { SentenceError } from "../preferences/i18n";
import type { BackupKeys } from "../workspaces/portable";

export const STUDY_BACKUP_FORMAT = studyBackup.format;
export const MAX_STUDY_BACKUP_BYTES = 150_000_000;

type Json = Record<string, unknown>;

export interface StudyBackupSettings {
  app: unknown;
  reading: unknown;
  theme: string;
}

export interface StudyBackupArchive {
  format: string;
  version: number;
  backupId: string;
  data: Json;
  preferences?: StudyBackupSettings;
  lastActivity?: LastActivity | null;
  workspaces: { saved: Array<{ name: string; snapshot: unknown }>; last: unknown };
}

const isObject = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === "string";
const isInteger = (value: unknown): value is number => typeof value === "number" && Number.isInteger(value);
const list = (value: unknown): unknown[] | null => (Array.isArray(value) ? value : null);
/** The text's length in UTF-8, counted without encoding it (a lone surrogate counts as the three
 * bytes of its replacement, as an encoder would write it). */
function utf8Bytes(text: string): number {
  let bytes = text.length;
  for (let at = 0; at < text.length; at++) {
    const unit = text.charCodeAt(at);
    if (unit < 0x80) continue;
    if (unit < 0x800) bytes += 1;
    else if (unit >= 0xd800 && unit <= 0xdbff && at + 1 < text.length && (text.charCodeAt(at + 1) & 0xfc00) === 0xdc00) {
      bytes += 2;  // the pair's two units make four bytes
      at++;
    } else bytes += 2;
  }
  return bytes;
}
const isBlank = (text: string) => text.trim().length === 0;
const HEX64 = /^[0-9a-fA-F]{64}$/;
const MEDIA_FILE = /^[0-9a-fA-F]{64}\.(?:mp3|m4a|ogg|wav|mp4|webm)$/;
const UUID = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/;
const MAX_TIME = 9_007_199_254_740_991;

function refuse(sentence: string): never {
  throw new SentenceError(sentence, {});
}

/** A list of at most `max` objects, or the refusal. */
function objects(value: unknown, max: number, sentence: string): Json[] {
  const items = list(value);
  if (!items || items.length > max || !items.every(isObject)) refuse(sentence);
  return items as Json[];
}

/** The version a file's workspaces ask for: 8 with a video tab, 5 with tabs, else 2. */
export function workspacesVersion(workspaces: StudyBackupArchive["workspaces"]): number {
  const layouts = [workspaces.last, ...workspaces.saved.map((entry) => entry.snapshot)].filter(isObject);
  const tabs = layouts.map((layout) => layout.tabs).filter((tabs) => tabs !== undefined && tabs !== null);
  if (tabs.some((layout) => JSON.stringify(layout).includes('"video"'))) return 8;
  return tabs.length > 0 ? 5 : 2;
}

/** The version a file's data asks for (the native outline answers the same for the library's). */
export function dataVersion(data: Json): number {
  const personal = isObject(data.personal) ? data.personal : {};
  const sermons = list(personal.sermons) ?? [];
  if (sermons.some((sermon) => isObject(sermon) && sermon.manuscript !== undefined && sermon.manuscript !== null)) return 7;
  const commentaries = (list(data.commentaries) ?? []).filter(isObject);
  const ranges = commentaries.some((source) =>
    (list(source.passages) ?? []).some((passage) => isObject(passage) && (list(passage.entries) ?? []).some((entry) => isObject(entry) && entry.endVerse !== undefined)),
  );
  if (ranges) return 6;
  if (commentaries.length > 0) return 4;
  if ((list(data.removedBibleStudy) ?? []).length > 0) return 3;
  return 2;
}

/** The version the writer gives a file: the first rule that applies (8 video tabs, 7 sermon
 * manuscripts, 6 commentary ranges, 5 tabs, 4 commentaries, 3 removed-Bible data, else 2),
 * which is the higher of what its workspaces and its data ask for. */
export function studyBackupVersion(data: Json, workspaces: StudyBackupArchive["workspaces"]): number {
  return Math.max(workspacesVersion(workspaces), dataVersion(data));
}

/** What the native side tells of the library's data before it writes a backup file itself:
 * the version the data asks for and the keys the workspaces may refer to. */
export interface StudyBackupOutline {
  version: number;
  translations: string[];
  resources: string[];
  notes: string[];
  drafts: string[];
}

export const outlineKeys = (outline: StudyBackupOutline): BackupKeys => ({
  translations: new Set(outline.translations),
  resources: new Set(outline.resources),
  notes: new Set(outline.notes),
  drafts: new Set(outline.drafts),
});

interface EnvelopeMembers {
  backupId: string;
  preferences: StudyBackupSettings;
  lastActivity: LastActivity | null;
  workspaces: StudyBackupArchive["workspaces"];
}

/** The envelope around exported study data, as compact JSON. */
export function buildStudyBackupText(options: EnvelopeMembers & { data: Json }): string {
  const data = { ...options.data };
  if (data.reading === null || data.reading === undefined) data.reading = { highlights: [], history: [], positions: [], listening: [] };
  return JSON.stringify({
    format: STUDY_BACKUP_FORMAT,
    version: studyBackupVersion(data, options.workspaces),
    backupId: options.backupId,
    data,
    preferences: options.preferences,
    lastActivity: options.lastActivity,
    workspaces: options.workspaces,
  });
}

/** The same envelope without its data, for the native side to write the file with the data
 * after "backupId": the bytes are those buildStudyBackupText gives for the same data. */
export function buildStudyBackupEnvelope(options: EnvelopeMembers & { outline: StudyBackupOutline }): string {
  return JSON.stringify({
    format: STUDY_BACKUP_FORMAT,
    version: Math.max(options.outline.version, workspacesVersion(options.workspaces)),
    backupId: options.backupId,
    preferences: options.preferences,
    lastActivity: options.lastActivity,
    workspaces: options.workspaces,
  });
}

function checkCommentaries(value: unknown, version: number): void {
  const sources = list(value);
  if (!sources || sources.length > 100) refuse("This backup has invalid commentary sources.");
  const keys = new Set<string>();
  const checksums = new Set<string>();
  for (const source of sources) {
    const invalid = "This backup has invalid or duplicate commentary sources.";
    if (!isObject(source)) refuse(invalid);
    const { key, name, sourceSha256, contentSha256 } = source;
    if (!isText(key) || key.length < 1 || key.length > 100 || keys.has(key)) refuse(invalid);
    if (!isText(name) || isBlank(name) || name.length > 500) refuse(invalid);
    if (!isText(sourceSha256) || !HEX64.test(sourceSha256) || !isText(contentSha256) || !HEX64.test(contentSha256)) refuse(invalid);
    if (checksums.has(sourceSha256.toLowerCase())) refuse(invalid);
    const passages = list(source.passages);
    if (!passages || passages.length < 1 || passages.length > 100_000) refuse(invalid);
    keys.add(key);
    checksums.add(sourceSha256.toLowerCase());
    let previous: [string, number, number] | null = null;
    for (const passage of passages) {
      const bad = "This backup has invalid commentary passages.";
      if (!isObject(passage)) refuse(bad);
      const { bookCode, chapter, verse } = passage;
      if (!isText(bookCode) || !/^[A-Z0-9]{3}$/.test(bookCode)) refuse(bad);
      if (!isInteger(chapter) || chapter < 1 || chapter > 200 || !isInteger(verse) || verse < 1 || verse > 999) refuse(bad);
      const entries = list(passage.entries);
      if (!entries || entries.length < 1 || entries.length > 2000) refuse(bad);
      if (previous) {
        const [book, lastChapter, lastVerse]: [string, number, number] = previous;
        const after = bookCode > book || (bookCode === book && (chapter > lastChapter || (chapter === lastChapter && verse > lastVerse)));
        if (!after) refuse(bad);
      }
      previous = [bookCode, chapter, verse];
      for (const entry of entries) {
        const quotations = "This backup has invalid commentary quotations.";
        if (!isObject(entry)) refuse(quotations);
        if (Object.keys(entry).some((member) => !["author", "quote", "source", "endVerse"].includes(member))) refuse(quotations);
        const { author, quote, source: cited, endVerse } = entry;
        if (!isText(author) || isBlank(author) || author.length > 2000) refuse(quotations);
        if (!isText(quote) || quote.length > 1_000_000 || !isText(cited) || cited.length > 4000) refuse(quotations);
        if (endVerse !== undefined && (version < 6 || !isInteger(endVerse) || endVerse <= verse || endVerse > 999)) refuse(quotations);
      }
    }
  }
}

function checkReading(value: unknown, translationKeys: Set<string>): void {
  if (!isObject(value)) refuse("This backup is missing its reading data.");
  const invalid = "This backup has invalid reading data.";
  const highlights = objects(value.highlights, 100_000, invalid);
  const history = objects(value.history, 100_000, invalid);
  const positions = objects(value.positions, 5_000, invalid);
  const listening = objects(value.listening, 10_000, invalid);
  const address = (record: Json) =>
    isText(record.translationKey) &&
    translationKeys.has(record.translationKey) &&
    isText(record.bookCode) &&
    record.bookCode.length >= 1 &&
    record.bookCode.length <= 20 &&
    isInteger(record.chapter) &&
    record.chapter >= 0 &&
    record.chapter <= 4_294_967_295;
  const time = (value: unknown) => isInteger(value) && value >= 0 && value <= MAX_TIME;
  // One key a chapter; the lengths keep two different addresses from ever reading alike.
  const id = (record: Json) => {
    const key = String(record.translationKey);
    const book = String(record.bookCode);
    return `${key.length}:${key}${book.length}:${book}:${String(record.chapter)}:`;
  };

  const seen = new Set<string>();
  for (const highlight of highlights) {
    const verse = highlight.verse;
    const ok =
      address(highlight) &&
      time(highlight.updatedAt) &&
      isText(verse) &&
      verse.length > 0 &&
      utf8Bytes(verse) <= 32 &&
      isHighlightColor(highlight.color) &&
      !seen.has(id(highlight) + verse);
    if (!ok) refuse("This backup has invalid or duplicate highlights.");
    seen.add(id(highlight) + (verse as string));
  }
  seen.clear();
  for (const entry of history) {
    const key = id(entry);
    if (!address(entry) || !time(entry.visitedAt) || seen.has(key)) refuse("This backup has invalid or duplicate reading history.");
    seen.add(key);
  }
  seen.clear();
  for (const position of positions) {
    const key = String(position.translationKey);
    if (!address(position) || !time(position.updatedAt) || seen.has(key)) refuse("This backup has invalid or duplicate saved passages.");
    seen.add(key);
  }
  seen.clear();
  for (const record of listening) {
    const ok =
      isText(record.id) &&
      /^[A-Za-z0-9-]{1,100}$/.test(record.id) &&
      typeof record.position === "number" &&
      Number.isFinite(record.position) &&
      record.position >= 0 &&
      record.position <= 86_400 &&
      (record.fileName === null || (isText(record.fileName) && MEDIA_FILE.test(record.fileName))) &&
      !seen.has(record.id);
    if (!ok) refuse("This backup has invalid or duplicate listening positions.");
    seen.add(record.id as string);
  }
}

const PALETTE = ["yellow", "green", "blue", "orange", "pink"];

/** A palette colour or "custom:<six lower-case hex>:<opacity 1–100>:<label>". */
export function isHighlightColor(value: unknown): boolean {
  if (!isText(value)) return false;
  if (PALETTE.includes(value)) return true;
  const match = /^custom:([0-9a-f]{6}):([1-9][0-9]?|100):(.*)$/s.exec(value);
  if (!match) return false;
  const label = match[3];
  return label.trim().length > 0 && utf8Bytes(label) <= 240 && !/[\u0000-\u001f\u007f-\u009f]/.test(label);
}

/** The settings member normalised, or the refusal when the backup held a value the normalisers would change. */
function checkSettings(value: unknown): StudyBackupSettings {
  const invalid = "This backup has invalid settings.";
  if (!isObject(value) || !isText(value.theme) || !themes.some((theme) => theme.value === value.theme)) refuse(invalid);
  if (!isObject(value.app) || !isObject(value.reading)) refuse(invalid);
  const app = validateAppPreferences(value.app);
  const reading = normalizeReadingPreferences(value.reading);
  const completedApp: Json = { ...value.app };
  for (const key of ["commentaryByBible", "videoLanguage", "audioLyrics", "animateAudioGradient", "pdfNavigation", "showPdfHighlights"]) {
    if (!(key in completedApp) && key in defaultAppPreferences) completedApp[key] = (defaultAppPreferences as unknown as Json)[key];
  }
  const completedReading: Json = { ...value.reading };
  for (const key of ["amharicFont", "fontStyle"]) {
    if (!(key in completedReading)) completedReading[key] = (defaultReadingPreferences as unknown as Json)[key];
  }
  const same = (normalised: Json, given: Json) =>
    Object.entries(normalised).every(([key, member]) => JSON.stringify(member) === JSON.stringify(given[key]));
  if (!same(app as unknown as Json, completedApp) || !same(reading as unknown as Json, completedReading)) refuse(invalid);
  return { app, reading, theme: value.theme };
}

function checkWorkspaces(value: unknown, version: number): StudyBackupArchive["workspaces"] {
  if (!isObject(value) || !Array.isArray(value.saved) || value.saved.length > 50) refuse("This backup has an invalid workspace list.");
  const layouts = [value.last, ...value.saved.map((entry) => (isObject(entry) ? entry.snapshot : undefined))];
  if (version < 5 && layouts.some((layout) => isObject(layout) && layout.tabs !== undefined)) refuse("Tab workspaces require backup version 5.");
  for (const entry of value.saved) {
    if (!isObject(entry) || !isText(entry.name) || isBlank(entry.name) || entry.name.length > 80) refuse("This backup has an invalid workspace name.");
    if (!isObject(entry.snapshot)) refuse("This backup has an invalid workspace layout.");
  }
  if (!("last" in value) || (value.last !== null && !isObject(value.last))) refuse("This backup has an invalid workspace layout.");
  return { saved: value.saved as StudyBackupArchive["workspaces"]["saved"], last: value.last };
}

/** The settings and the last activity, normalised into the archive. */
function checkSettingsAndActivity(value: Json, archive: StudyBackupArchive): void {
  if (value.preferences !== undefined) archive.preferences = checkSettings(value.preferences);
  if (value.lastActivity !== undefined && value.lastActivity !== null) {
    const activity = validateLastActivity(value.lastActivity);
    if (!activity) refuse("This backup has invalid resume information.");
    archive.lastActivity = activity;
  }
}

/** The file check's steps on the members the interface writes itself, for a backup whose data
 * the native side writes and checks (with checkStudyBackupFile's data rules, held to the same
 * sentences by the table in tests/fixtures/backup/file_rules.json, then the restore's own checks)
 * and never shows the page:
 * the envelope's format, version and backup id, the settings, the last activity and the
 * workspace list. Its data is left empty. */
export function checkStudyBackupEnvelope(text: string): StudyBackupArchive {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    refuse("Choose a valid Eluvora study backup.");
  }
  if (!isObject(value) || value.format !== STUDY_BACKUP_FORMAT) refuse("Choose an Eluvora study backup.");
  const { version, backupId } = value;
  if (!isInteger(version) || version < studyBackup.oldestVersion || version > studyBackup.newestVersion || !isText(backupId) || !UUID.test(backupId)) {
    refuse("Choose an Eluvora study backup.");
  }
  const archive: StudyBackupArchive = { format: STUDY_BACKUP_FORMAT, version, backupId, data: {}, workspaces: { saved: [], last: null } };
  checkSettingsAndActivity(value, archive);
  archive.workspaces = checkWorkspaces(value.workspaces, version);
  return archive;
}

/** The whole-file check: the envelope with its settings and last activity normalised, or the first refusal. */
export function checkStudyBackupFile(text: string): StudyBackupArchive {
  if (utf8Bytes(text) > MAX_STUDY_BACKUP_BYTES) refuse("Choose a study backup under 150 MB.");
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    refuse("Choose a valid Eluvora study backup.");
  }
  if (!isObject(value) || value.format !== STUDY_BACKUP_FORMAT) refuse("Choose an Eluvora study backup.");
  const { version, backupId, data } = value;
  if (!isInteger(version) || version < studyBackup.oldestVersion || version > studyBackup.newestVersion || !isText(backupId) || !UUID.test(backupId) || !isObject(data)) {
    refuse("Choose an Eluvora study backup.");
  }
  const commentaries = list(data.commentaries);
  if (version < 4 && commentaries && commentaries.length > 0) refuse("Commentary sources require backup version 4.");
  if (version === 4 && (!commentaries || commentaries.length === 0)) refuse("This backup is missing its commentary sources.");
  if (data.commentaries !== undefined) checkCommentaries(data.commentaries, version);
  const removed = list(data.removedBibleStudy);
  if (version < 3 && removed && removed.length > 0) refuse("Removed Bible study data requires backup version 3.");

  const limits = "This study backup exceeds the supported limits or contains invalid entries.";
  const notes = objects(data.notes, 2000, limits);
  objects(data.notebooks, 200, limits);
  objects(data.resources, 100, limits);
  const drafts = objects(data.drafts, 2000, limits);
  const translations = objects(data.translations, 5000, limits);

  const translationKeys = new Set<string>();
  for (const translation of translations) {
    const { key, abbreviation, language } = translation;
    const ok =
      isText(key) && key.length >= 1 && key.length <= 100 && !translationKeys.has(key) &&
      isText(abbreviation) && abbreviation.length >= 1 && abbreviation.length <= 800 &&
      isText(language) && language.length >= 1 && language.length <= 800;
    if (!ok) refuse("This backup has invalid Bible metadata.");
    translationKeys.add(key);
  }
  for (const record of [...notes, ...drafts]) {
    const passage = record.passage;
    if (passage === undefined || passage === null) continue;
    if (!isObject(passage) || !isText(passage.abbreviation) || !isText(passage.language)) refuse("This backup has an invalid note passage.");
  }
  if (version >= 2 || (data.reading !== undefined && data.reading !== null)) checkReading(data.reading, translationKeys);

  const archive: StudyBackupArchive = { format: STUDY_BACKUP_FORMAT, version, backupId, data, workspaces: { saved: [], last: null } };
  checkSettingsAndActivity(value, archive);
  if (data.dailyProgress !== undefined) objects(data.dailyProgress, 4000, "This backup contains invalid daily progress.");
  if (removed !== null || data.removedBibleStudy !== undefined) {
    const records = objects(data.removedBibleStudy, 5000, "This backup contains invalid removed Bible study data.");
    for (const record of records) {
      const { abbreviation, language } = record;
      const ok =
        isText(abbreviation) && !isBlank(abbreviation) && abbreviation.length <= 32 &&
        isText(language) && !isBlank(language) && language.length <= 64 && isObject(record.data);
      if (!ok) refuse("This backup contains invalid removed Bible study data.");
    }
  }
  if (data.personal !== undefined && data.personal !== null) {
    const invalid = "This backup has invalid reading or sermon data.";
    if (!isObject(data.personal)) refuse(invalid);
    objects(data.personal.plans, 100, invalid);
    objects(data.personal.bookmarks, 2000, invalid);
    const sermons = objects(data.personal.sermons, 200, invalid);
    if (version < 7 && sermons.some((sermon) => sermon.manuscript !== undefined && sermon.manuscript !== null)) {
      refuse("Sermon manuscripts require backup version 7.");
    }
  }
  archive.workspaces = checkWorkspaces(value.workspaces, version);
  return archive;
}

/** Pairs of (abbreviation, language) the backup needs that no installed Bible has. */
export function missingBibles(archive: StudyBackupArchive, installed: ReadonlyArray<{ abbreviation: string; language: string }>): Array<{ abbreviation: string; language: string }> {
  const key = (abbreviation: string, language: string) => `${abbreviation.toLowerCase()}\u0000${language.toLowerCase()}`;
  const have = new Set(installed.map((bible) => key(bible.abbreviation, bible.language)));
  const wanted = new Map<string, { abbreviation: string; language: string }>();
  const want = (abbreviation: unknown, language: unknown) => {
    if (isText(abbreviation) && isText(language) && !wanted.has(key(abbreviation, language))) wanted.set(key(abbreviation, language), { abbreviation, language });
  };
  const data = archive.data;
  for (const record of [...((data.notes as Json[]) ?? []), ...((data.drafts as Json[]) ?? [])]) {
    if (isObject(record.passage)) want(record.passage.abbreviation, record.passage.language);
  }
  const translations = new Map(((data.translations as Json[]) ?? []).map((translation) => [translation.key, translation]));
  const reading = isObject(data.reading) ? data.reading : {};
  for (const name of ["highlights", "history", "positions"]) {
    for (const record of (list(reading[name]) ?? []).filter(isObject)) {
      const translation = translations.get(record.translationKey);
      if (translation) want(translation.abbreviation, translation.language);
    }
  }
  return [...wanted.entries()].filter(([pair]) => !have.has(pair)).map(([, bible]) => bible);
}
