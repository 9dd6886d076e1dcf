// The study restore from Settings, the bridge stubbed: a chosen file is previewed first, the
// restore runs only after a recovery copy was saved, and without that copy nothing is restored.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";
import { defaultAppPreferences } from "../preferences/appPreferences";
import { defaultReadingPreferences } from "../preferences/readingPreferences";

let app: MountedApp;
beforeEach(() => {
  vi.stubGlobal("fetch", async () => new Response(null, { status: 503 }));
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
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
    get_study_backup: async () => ({ ...data, notes: [] }),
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

const commands = () => app.host.calls.map((call) => call.command).filter((name) => /study|export/.test(name));
const dialogButton = (text: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('[role="dialog"][aria-label="Restore your study?"] button')].find((b) => b.textContent === text);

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
    expect(document.querySelector('[role="dialog"][aria-label="Restore your study?"]')).toBeNull();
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
    expect(document.body.textContent).toContain("Install these Bibles before restoring: KJV (en)");
    expect(dialogButton("Restore study")?.disabled).toBe(true);
  });

  it("shows the file check's sentence and never calls the preview for a file it refuses", async () => {
    await openPrivacy({});
    await chooseFile(backup.replace('"version":2', '"version":9'));
    expect(document.querySelector('[role="alert"]')?.textContent).toBe("Choose an Eluvora study backup.");
    expect(commands()).toEqual([]);
  });
});
