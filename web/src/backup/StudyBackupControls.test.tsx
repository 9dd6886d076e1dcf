// The study restore from Settings, the bridge stubbed: a chosen file is previewed first, the
// restore runs only after a recovery copy was saved, and without that copy nothing is restored.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";
import { studyBackupHost } from "../test/studyBackupHost";
import { defaultAppPreferences } from "../preferences/appPreferences";
import { defaultReadingPreferences } from "../preferences/readingPreferences";
import { emptySnapshot } from "../workspaces/model";
import { resetWorkspaceStore, workspaceStore } from "../workspaces/workspaceStore";

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
  resetWorkspaceStore();
});
afterEach(async () => {
  await app.unmount();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const ID = "0b6f2c1e-93a4-4d5b-8e7f-1a2b3c4d5e6f";
const data = {
  notes: [{ key: "note-1", linkKey: null, passage: { abbreviation: "KJV", language: "en", bookCode: "JHN", bookName: "John", chapter: 3, verses: ["16"] }, title: "t", content: {}, tags: [], notebook: null, createdAt: 1, updatedAt: 1 }],
  notebooks: [],
  resources: [],
  drafts: [],
  translations: [],
  reading: { highlights: [], history: [], positions: [], listening: [] },
};
const backup = JSON.stringify({
  format: "eluvora-study",
  version: 2,
  backupId: ID,
  data,
  preferences: { app: defaultAppPreferences, reading: defaultReadingPreferences, theme: "sepia" },
  lastActivity: null,
  workspaces: { saved: [], last: null },
});
const summary = {
  notes: { "note-1": 4 }, resources: {}, commentaries: {}, drafts: {}, translations: {},
  addedNotes: 1, addedNotebooks: 0, addedResources: 0, addedCommentaries: 0, addedDrafts: 0,
  addedHighlights: 0, mergedHistory: 0, addedReadingPositions: 0, addedListeningPositions: 0, listeningIds: {},
};

async function openPrivacy(handlers: Record<string, (args: Record<string, unknown>) => unknown>) {
  app = await mountApp("#/home", {
    get_library: async () => ({ translations: [{ id: 1, name: "King James", abbreviation: "kjv", language: "EN", attribution: "", direction: "ltr", books: [] }], position: null }),
    ...studyBackupHost({ ...data, notes: [] }).handlers,
    preview_study_restore: async () => summary,
    restore_study: async () => summary,
    ...handlers,
  });
  await app.press(app.button("Settings"));
  await app.press(app.button("Privacy & data"));
}

async function chooseFile(text: string) {
  const input = document.querySelector<HTMLInputElement>('input[aria-label="Choose study backup"]')!;
  Object.defineProperty(input, "files", { value: [new File([text], "study.json", { type: "application/json" })], configurable: true });
  await act(async () => input.dispatchEvent(new Event("change", { bubbles: true })));
  await app.settle();
}

// The backup's commands; the shell's own start-up question about the study data is not one of them.
const commands = () => app.host.calls.map((call) => call.command).filter((name) => /study|export/.test(name) && name !== "get_passage_study");
const dialogButton = (text: string) => [...document.querySelectorAll<HTMLButtonElement>('[data-study-restore] button')].find((b) => b.textContent === text);
const dialogTitle = () => document.querySelector('[data-study-restore]')?.getAttribute("aria-label") ?? null;

describe("restoring a study backup from Settings", () => {
  it("previews the file, saves a recovery copy and only then restores the text as read", async () => {
    await openPrivacy({ save_export: async (args) => `/home/u/Downloads/${args.name}` });
    await chooseFile(backup);
    expect(document.querySelector("[data-restore-preview]")?.textContent).toContain("Notes11");
    await app.press(dialogButton("Restore study"));
    expect(commands()).toEqual(["preview_study_restore", "get_study_backup", "save_export", "restore_study"]);
    const saved = app.host.calls.find((call) => call.command === "save_export")!;
    expect(saved.args.name).toMatch(/^eluvora-before-restore-\d{4}-\d{2}-\d{2}\.json$/);
    expect(app.host.calls.find((call) => call.command === "restore_study")!.args).toEqual({ contents: backup });
    expect(dialogTitle()).toBeNull();
    // The closing message is the screen's one sentence, in the one form it has, with its own spaces.
    await app.settle();
    expect(document.body.textContent).toContain(
      "Added 1 notes, 0 highlights, 0 history records and 0 listening positions. Imported 0 workspaces and merged the remaining study data. Current settings kept. Your current session is preserved.",
    );
  });

  it("restores nothing when the recovery copy cannot be saved", async () => {
    await openPrivacy({ save_export: async () => { throw new Error("The Downloads folder is not available."); } });
    await chooseFile(backup);
    await app.press(dialogButton("Restore study"));
    expect(commands()).not.toContain("restore_study");
    expect(document.querySelector('[role="alert"]')?.textContent).toBe("No backup data was imported. The Downloads folder is not available.");
  });

  it("keeps the restore disabled while the backup needs a Bible that is not installed", async () => {
    await openPrivacy({ get_library: async () => ({ translations: [], position: null }) });
    await chooseFile(backup);
    const alert = [...document.querySelectorAll('[data-study-restore] [role="alert"]')].map((node) => node.textContent).join("");
    expect(alert).toContain("Install these Bible editions firstKJV · en");
    expect(dialogButton("Restore study")?.disabled).toBe(true);
  });

  it("takes no second file while a restore preview is open, and again once it is closed", async () => {
    await openPrivacy({});
    const restoreButton = () => [...document.querySelectorAll<HTMLButtonElement>("[data-study-backup-buttons] button")].find((b) => b.textContent === "Restore study");
    expect(restoreButton()?.disabled).toBe(false);
    await chooseFile(backup);
    expect(dialogTitle()).toBe("Restore preview");
    expect(restoreButton()?.disabled).toBe(true);
    // A choice that still reaches the file field is ignored: the preview open stays the one shown.
    await chooseFile(backup.replace("sepia", "dark"));
    expect(commands()).toEqual(["preview_study_restore"]);
    await app.press(dialogButton("Cancel"));
    expect(dialogTitle()).toBeNull();
    expect(restoreButton()?.disabled).toBe(false);
  });

  it("shows the file check's sentence and never calls the preview for a file it refuses", async () => {
    await openPrivacy({});
    await chooseFile(backup.replace('"version":2', '"version":9'));
    expect(document.querySelector('[role="alert"]')?.textContent).toBe("Choose an Eluvora study backup.");
    expect(commands()).toEqual([]);
  });
});

// A backup with one saved layout and a last session, both showing John 3 in the backup's KJV.
const portable = { version: 1, pane: "Bible", primary: { translationKey: "bible-3", bookCode: "JHN", chapter: 3 } };
const withLayouts = JSON.stringify({
  ...JSON.parse(backup),
  data: { ...data, translations: [{ key: "bible-3", abbreviation: "KJV", language: "en" }] },
  workspaces: { saved: [{ name: "Gospels", snapshot: portable }], last: portable },
});
const mapped = { ...summary, translations: { "bible-3": 1 } };
/** Local storage whose writes of one key fail, as a full storage does, while `failing` holds. */
function fullStorage(key: string) {
  const real = window.localStorage;
  const state = {
    failing: true,
    getItem: (name: string) => real.getItem(name),
    setItem: (name: string, value: string) => {
      if (state.failing && name === key) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      real.setItem(name, value);
    },
    removeItem: (name: string) => real.removeItem(name),
    clear: () => real.clear(),
    key: (index: number) => real.key(index),
    get length() {
      return real.length;
    },
  };
  Object.defineProperty(window, "localStorage", { value: state, configurable: true });
  return state;
}
const realStorage = Object.getOwnPropertyDescriptor(window, "localStorage")!;
afterEach(() => Object.defineProperty(window, "localStorage", realStorage));
const savedNames = () => workspaceStore().getSnapshot().saved.map((entry) => [entry.id, entry.name, entry.snapshot.primary?.translationId]);

describe("bringing back a backup's workspace layouts", () => {
  it.each([true, false])("imports the layouts with the restored Bible ids (last session included: %s)", async (includeLast) => {
    await openPrivacy({ save_export: async (args) => `/d/${args.name}`, preview_study_restore: async () => mapped, restore_study: async () => mapped });
    await chooseFile(withLayouts);
    expect(document.body.textContent).toContain("and 2 workspace layouts");
    if (!includeLast) await app.press(document.querySelector<HTMLInputElement>('[data-study-restore] input[type="checkbox"]')!);
    expect(document.body.textContent).toContain(`and ${includeLast ? 2 : 1} workspace layouts`);
    await app.press(dialogButton("Restore study"));
    expect(savedNames()).toEqual([
      [`restored-${ID}-0`, "Gospels", 1],
      ...(includeLast ? [[`restored-${ID}-1`, "Last session from backup", 1]] : []),
    ]);
  });

  it("warns and disables the restore when the layouts would pass 50, until the last session is left out", async () => {
    for (let i = 0; i < 49; i++) expect(workspaceStore().save(`W${i}`, { ...emptySnapshot(), width: 30 + (i % 40) }).ok).toBe(true);
    await openPrivacy({ preview_study_restore: async () => mapped });
    await chooseFile(withLayouts);
    const warning = "These layouts would exceed the 50-workspace limit.";
    expect(document.body.textContent).toContain(warning);
    expect(dialogButton("Restore study")?.disabled).toBe(true);
    await app.press(document.querySelector<HTMLInputElement>('[data-study-restore] input[type="checkbox"]')!);
    expect(document.body.textContent).not.toContain(warning);
    expect(dialogButton("Restore study")?.disabled).toBe(false);
  });

  it("keeps the merged data when the layouts cannot be stored, and the retry finishes without merging again", async () => {
    const full = fullStorage("eluvora-saved-workspaces");
    await openPrivacy({ save_export: async (args) => `/d/${args.name}`, preview_study_restore: async () => mapped, restore_study: async () => mapped });
    await chooseFile(withLayouts);
    await app.press(dialogButton("Restore study"));
    expect(document.querySelector('[data-study-backup] > [role="alert"]')?.textContent).toMatch(
      /^Study data is restored\. Some local settings or layouts could not be applied; retry to finish\. \S/,
    );
    expect(dialogTitle()).toBe("Finish restoring your study");
    expect(savedNames()).toEqual([]);
    full.failing = false;
    await app.press(dialogButton("Retry settings & layouts"));
    expect(commands().filter((name) => name === "restore_study")).toHaveLength(1);
    expect(savedNames().map(([id]) => id)).toEqual([`restored-${ID}-0`, `restored-${ID}-1`]);
    expect(dialogTitle()).toBeNull();
    expect(document.querySelector("[data-recovery-copy]")?.textContent).toContain(`Recovery copy: /d/eluvora-before-restore-`);
  });
});
