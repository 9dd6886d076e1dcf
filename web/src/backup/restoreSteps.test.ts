// The interface's own restore steps: settings are stored all or nothing (every key put back after a
// failed write), and a listening activity follows its restored id and position.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { defaultAppPreferences } from "../preferences/appPreferences";
import { defaultReadingPreferences } from "../preferences/readingPreferences";
import { restoredActivity, SETTINGS_KEPT_MESSAGE, SETTINGS_LOST_MESSAGE, storeBackupSettings, type StudyRestoreSummary } from "./restoreSteps";
import type { StudyBackupArchive } from "./studyBackupFile";

/** A local storage whose n-th write fails, and, when asked, every write after that too. */
class FailingStorage {
  values = new Map<string, string>();
  writes = 0;
  constructor(
    private failAt: number,
    private stayFull: boolean,
  ) {}
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  private fail() {
    this.writes += 1;
    if (this.writes === this.failAt || (this.stayFull && this.writes > this.failAt)) throw new Error("The quota has been exceeded.");
  }
  setItem(key: string, value: string) {
    this.fail();
    this.values.set(key, value);
  }
  removeItem(key: string) {
    this.fail();
    this.values.delete(key);
  }
}
const original = Object.getOwnPropertyDescriptor(window, "localStorage")!;
let storage: FailingStorage;
const use = (failAt: number, stayFull = false) => {
  storage = new FailingStorage(failAt, stayFull);
  storage.values.set("eluvora-app-preferences", '{"old":true}');
  storage.values.set("vite-ui-theme", "sepia");
  Object.defineProperty(window, "localStorage", { value: storage, configurable: true });
};
beforeEach(() => use(0));
afterEach(() => Object.defineProperty(window, "localStorage", original));

const settings = { app: { ...defaultAppPreferences, playbackRate: 1.5 }, reading: defaultReadingPreferences, theme: "midnight" };
const before = () => new Map([["eluvora-app-preferences", '{"old":true}'], ["vite-ui-theme", "sepia"]]);

describe("storing a backup's settings", () => {
  it("writes the five keys in their order", () => {
    expect(storeBackupSettings(settings).theme).toBe("midnight");
    expect([...storage.values.keys()].sort()).toEqual(
      ["eluvora-app-preferences", "eluvora-audio-edition", "eluvora-playback-speed", "eluvora-reading-preferences", "vite-ui-theme"],
    );
    expect(storage.values.get("eluvora-playback-speed")).toBe("1.5");
    expect(JSON.parse(storage.values.get("eluvora-app-preferences")!).playbackRate).toBe(1.5);
  });

  it.each([1, 2, 3, 5])("puts every key back when write %i fails", (failAt) => {
    use(failAt);
    expect(() => storeBackupSettings(settings)).toThrow(SETTINGS_KEPT_MESSAGE);
    expect(storage.values).toEqual(before());
  });

  it("says so when the put-back fails too", () => {
    use(3, true);
    expect(() => storeBackupSettings(settings)).toThrow(SETTINGS_LOST_MESSAGE);
  });
});

describe("the restored last activity", () => {
  const archive = (lastActivity: unknown, listening: unknown[]) =>
    ({ format: "eluvora-study", version: 8, backupId: "b", data: { reading: { listening } }, lastActivity, workspaces: { saved: [], last: null } }) as StudyBackupArchive;
  const audio = { kind: "audio", name: "John", at: 5, passage: null, sourceId: "X", seconds: 3, completed: false };
  const summary = { listeningIds: { X: "Y" } } as unknown as StudyRestoreSummary;
  it.each([
    ["moved to the restored id and the listening position", audio, [{ id: "X", position: 120.5, fileName: null }], summary, { sourceId: "Y", seconds: 120.5 }],
    ["kept when neither map nor record knows it", audio, [], { listeningIds: {} }, { sourceId: "X", seconds: 3 }],
  ])("an audio activity is %s", (_name, activity, listening, answer, expected) => {
    expect(restoredActivity(archive(activity, listening), answer as StudyRestoreSummary)).toMatchObject(expected);
  });
  it("a reading activity is taken unchanged, and none stays none", () => {
    const reading = { kind: "reading", name: "John 3", at: 5, passage: { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: [] } };
    expect(restoredActivity(archive(reading, []), summary)).toEqual(reading);
    expect(restoredActivity(archive(null, []), summary)).toBeNull();
  });
});
