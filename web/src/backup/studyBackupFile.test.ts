// @vitest-environment node
// The interface's study backup file check: each refusal's sentence, and the version the writer
// chooses for what a file carries.
import { describe, expect, it } from "vitest";
import { defaultAppPreferences } from "../preferences/appPreferences";
import { defaultReadingPreferences } from "../preferences/readingPreferences";
import { buildStudyBackupEnvelope, buildStudyBackupText, checkStudyBackupEnvelope, checkStudyBackupFile, dataVersion, missingBibles, studyBackupVersion } from "./studyBackupFile";

const ID = "0b6f2c1e-93a4-4d5b-8e7f-1a2b3c4d5e6f";
const reading = { highlights: [], history: [], positions: [], listening: [] };
const data = (extra: Record<string, unknown> = {}) => ({
  notes: [],
  notebooks: [],
  resources: [],
  drafts: [],
  translations: [{ key: "bible-1", abbreviation: "TST", language: "en" }],
  reading,
  ...extra,
});
const file = (members: Record<string, unknown> = {}, dataMembers: Record<string, unknown> = {}) =>
  JSON.stringify({ format: "eluvora-study", version: 3, backupId: ID, data: data(dataMembers), workspaces: { saved: [], last: null }, ...members });
// Settings as an older version wrote them: without the members added later.
const olderApp: Record<string, unknown> = { ...defaultAppPreferences };
delete olderApp.pdfNavigation;
const olderReading: Record<string, unknown> = { ...defaultReadingPreferences };
delete olderReading.fontStyle;
const settings = { app: olderApp, reading: olderReading, theme: "sepia" };
const hex = (c: string) => c.repeat(64);
const source = (entry: Record<string, unknown>, passages?: unknown[]) => ({
  key: "commentary-1",
  name: "Fathers",
  sourceSha256: hex("a"),
  contentSha256: hex("b"),
  passages: passages ?? [{ bookCode: "JHN", chapter: 3, verse: 16, entries: [{ author: "A", quote: "q", source: "s", ...entry }] }],
});

describe("the study backup file check", () => {
  it.each([
    ["not JSON", "{", "Choose a valid Eluvora study backup."],
    ["version 9", file({ version: 9 }), "Choose an Eluvora study backup."],
    ["version as text", file({ version: "8" }), "Choose an Eluvora study backup."],
    ["backup id without hyphens", file({ backupId: ID.replaceAll("-", "") }), "Choose an Eluvora study backup."],
    ["version 4 without commentaries", file({ version: 4 }), "This backup is missing its commentary sources."],
    ["commentaries in version 3", file({}, { commentaries: [source({})] }), "Commentary sources require backup version 4."],
    ["a range in version 5", file({ version: 5 }, { commentaries: [source({ endVerse: 17 })] }), "This backup has invalid commentary quotations."],
    [
      "checksums equal but for case",
      file({ version: 5 }, { commentaries: [source({}), { ...source({}), key: "commentary-2", sourceSha256: hex("A") }] }),
      "This backup has invalid or duplicate commentary sources.",
    ],
    [
      "a repeated passage",
      file({ version: 5 }, {
        commentaries: [source({}, [
          { bookCode: "JHN", chapter: 3, verse: 16, entries: [{ author: "A", quote: "q", source: "s" }] },
          { bookCode: "JHN", chapter: 3, verse: 16, entries: [{ author: "A", quote: "q", source: "s" }] },
        ])],
      }),
      "This backup has invalid commentary passages.",
    ],
    ["removed study in version 2", file({ version: 2 }, { removedBibleStudy: [{ abbreviation: "OLD", language: "en", data: {} }] }), "Removed Bible study data requires backup version 3."],
    ["2,001 notes", file({}, { notes: Array.from({ length: 2001 }, () => ({})) }), "This study backup exceeds the supported limits or contains invalid entries."],
    ["a translation key twice", file({}, { translations: [{ key: "b", abbreviation: "A", language: "en" }, { key: "b", abbreviation: "B", language: "en" }] }), "This backup has invalid Bible metadata."],
    ["a passage without language", file({}, { notes: [{ passage: { abbreviation: "TST" } }] }), "This backup has an invalid note passage."],
    ["reading null in version 2", file({ version: 2 }, { reading: null }), "This backup is missing its reading data."],
    [
      "a highlight of an unknown Bible",
      file({}, { reading: { ...reading, highlights: [{ translationKey: "bible-9", bookCode: "JHN", chapter: 3, verse: "1", color: "blue", updatedAt: 0 }] } }),
      "This backup has invalid or duplicate highlights.",
    ],
    [
      "a listening record without fileName",
      file({}, { reading: { ...reading, listening: [{ id: "clip", position: 1 }] } }),
      "This backup has invalid or duplicate listening positions.",
    ],
    ["a playback rate the settings would change", file({ preferences: { ...settings, app: { ...olderApp, playbackRate: 1.1 } } }), "This backup has invalid settings."],
    ["an unknown theme", file({ preferences: { ...settings, theme: "neon" } }), "This backup has invalid settings."],
    ["resume information without a passage", file({ lastActivity: { kind: "reading", name: "x", at: 1 } }), "This backup has invalid resume information."],
    ["a manuscript in version 6", file({ version: 6 }, { personal: { plans: [], bookmarks: [], sermons: [{ manuscript: {} }] } }), "Sermon manuscripts require backup version 7."],
    ["no workspace list", JSON.stringify({ format: "eluvora-study", version: 3, backupId: ID, data: data() }), "This backup has an invalid workspace list."],
    ["no last session", file({ workspaces: { saved: [] } }), "This backup has an invalid workspace layout."],
  ])("refuses %s", (_, text, sentence) => {
    expect(() => checkStudyBackupFile(text)).toThrow(sentence);
  });

  // A verse label may hold 32 bytes of UTF-8; a highlight may be there once a verse.
  const highlight = (verse: string, chapter = 3) => ({ translationKey: "bible-1", bookCode: "JHN", chapter, verse, color: "blue", updatedAt: 0 });
  const history = (chapter: number, bookCode = "JHN") => ({ translationKey: "bible-1", bookCode, chapter, visitedAt: 0 });
  it.each([
    ["16 two-byte letters", [highlight("é".repeat(16))], [], true],
    ["17 two-byte letters", [highlight("é".repeat(17))], [], false],
    ["8 four-byte signs", [highlight("😀".repeat(8))], [], true],
    ["9 four-byte signs", [highlight("😀".repeat(9))], [], false],
    ["the same verse twice", [highlight("1"), highlight("1")], [], false],
    ["verse 11 of chapter 3 and verse 1 of chapter 31", [highlight("11", 3), highlight("1", 31)], [], true],
    ["a chapter read twice", [], [history(3), history(3)], false],
    ["chapter 13 of JHN and chapter 3 of JHN1", [], [history(13), history(3, "JHN1")], true],
  ])("reading data: %s", (_, highlights, visits, accepted) => {
    const text = file({}, { reading: { ...reading, highlights, history: visits } });
    if (accepted) expect(() => checkStudyBackupFile(text)).not.toThrow();
    else expect(() => checkStudyBackupFile(text)).toThrow(/This backup has invalid or duplicate (highlights|reading history)\./);
  });

  it("accepts a version 1 file without reading data, capital hex in the id, and settings missing later members", () => {
    const text = JSON.stringify({
      format: "eluvora-study",
      version: 1,
      backupId: ID.toUpperCase(),
      data: { notes: [], notebooks: [], resources: [], drafts: [], translations: [] },
      preferences: settings,
      workspaces: { saved: [], last: null },
    });
    expect(checkStudyBackupFile(text).preferences?.theme).toBe("sepia");
  });

  it("writes the first version whose content rule applies, and reads back what it writes", () => {
    const workspaces = { saved: [], last: null };
    expect(studyBackupVersion(data(), workspaces)).toBe(2);
    expect(studyBackupVersion(data({ removedBibleStudy: [{}] }), workspaces)).toBe(3);
    expect(studyBackupVersion(data({ commentaries: [source({})] }), workspaces)).toBe(4);
    expect(studyBackupVersion(data({ commentaries: [source({ endVerse: 17 })] }), workspaces)).toBe(6);
    expect(studyBackupVersion(data({ personal: { sermons: [{ manuscript: { type: "doc" } }] } }), workspaces)).toBe(7);
    const text = buildStudyBackupText({
      data: { ...data(), reading: null },
      backupId: ID,
      preferences: settings,
      lastActivity: null,
      workspaces,
    });
    const archive = checkStudyBackupFile(text);
    expect(archive.version).toBe(2);
    expect(archive.data.reading).toEqual(reading);
  });

  it("an envelope with the data placed after its backupId is, byte for byte, the file the page wrote whole", () => {
    const tabs = (item: unknown) => ({ version: 1, root: { kind: "pane", id: "p", active: "t", tabs: [{ id: "t", title: "x", scroll: 0, item }] }, focusedPane: "p", closed: [] });
    const layouts = [
      { saved: [], last: null },
      { saved: [{ name: "Tabs", snapshot: { open: true, tabs: tabs({ kind: "bible" }) } }], last: null },
      { saved: [], last: { open: false, tabs: tabs({ kind: "video", id: "v" }) } },
    ];
    const datas = [
      data(),
      data({ removedBibleStudy: [{ abbreviation: "A", language: "en", data: {} }] }),
      data({ commentaries: [source({})] }),
      data({ commentaries: [source({ endVerse: 17 })] }),
      data({ personal: { plans: [], bookmarks: [], sermons: [{ manuscript: { type: "doc" } }] }, note: "ሀ\u2028📖\u0001", n: 1.5e-7 }),
    ];
    for (const workspaces of layouts) {
      for (const backupData of datas) {
        const members = { backupId: ID, preferences: settings, lastActivity: null, workspaces };
        const whole = buildStudyBackupText({ ...members, data: backupData });
        const outline = { version: dataVersion(backupData), translations: [], resources: [], notes: [], drafts: [] };
        const envelope = buildStudyBackupEnvelope({ ...members, outline });
        const at = envelope.indexOf(`"backupId":"${ID}"`) + `"backupId":"${ID}"`.length;
        expect(`${envelope.slice(0, at)},"data":${JSON.stringify(backupData)}${envelope.slice(at)}`).toBe(whole);
        expect(checkStudyBackupEnvelope(envelope).version).toBe(checkStudyBackupFile(whole).version);
      }
    }
  });

  it("checks the members the page writes in an envelope without data, with the file check's sentences", () => {
    const envelope = (members: Record<string, unknown>) =>
      JSON.stringify({ format: "eluvora-study", version: 3, backupId: ID, preferences: settings, lastActivity: null, workspaces: { saved: [], last: null }, ...members });
    expect(checkStudyBackupEnvelope(envelope({})).preferences?.theme).toBe("sepia");
    const cases: Array<[Record<string, unknown>, string]> = [
      [{ backupId: "0b6f2c1e93a44d5b8e7f1a2b3c4d5e6f" }, "Choose an Eluvora study backup."],
      [{ version: 9 }, "Choose an Eluvora study backup."],
      [{ preferences: { ...settings, theme: "no such theme" } }, "This backup has invalid settings."],
      [{ lastActivity: { kind: "reading", name: "x", at: -1 } }, "This backup has invalid resume information."],
      [{ workspaces: { saved: [{ name: " ", snapshot: {} }], last: null } }, "This backup has an invalid workspace name."],
      [{ workspaces: { saved: [], last: { tabs: {} } } }, "Tab workspaces require backup version 5."],
    ];
    for (const [members, sentence] of cases) expect(() => checkStudyBackupEnvelope(envelope(members)), sentence).toThrow(sentence);
  });

  it("lists the Bibles the backup needs that are not installed, once each whatever the case", () => {
    const archive = checkStudyBackupFile(
      file({}, {
        notes: [{ passage: { abbreviation: "kjv", language: "EN" } }],
        drafts: [{ passage: { abbreviation: "KJV", language: "en" } }],
        translations: [{ key: "bible-1", abbreviation: "TST", language: "en" }, { key: "bible-2", abbreviation: "SEC", language: "am" }],
        reading: { ...reading, history: [{ translationKey: "bible-2", bookCode: "GEN", chapter: 1, visitedAt: 0 }] },
      }),
    );
    expect(missingBibles(archive, [{ abbreviation: "tst", language: "EN" }])).toEqual([
      { abbreviation: "kjv", language: "EN" },
      { abbreviation: "SEC", language: "am" },
    ]);
  });
});
