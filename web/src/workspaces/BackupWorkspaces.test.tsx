// Workspaces in study backups, through Settings with the bridge stubbed: the backup carries the
// saved workspaces and the last session with backup keys, and a restore brings them back under
// the restored ids, within the 50-workspace limit.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";
import type { Handlers } from "../test/fakeHost";
import { studyBackupHost } from "../test/studyBackupHost";
import { resetWorkspaceStore } from "./workspaceStore";

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
  resetWorkspaceStore();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
});

const kjv = { id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books: [{ code: "JHN", name: "John", chapters: [1, 2, 3] }] };
const data = {
  notes: [],
  notebooks: [],
  resources: [],
  drafts: [],
  translations: [{ key: "bible-1", abbreviation: "KJV", language: "en" }],
  reading: { highlights: [], history: [], positions: [], listening: [] },
};
const layout = {
  version: 1,
  root: {
    kind: "pane",
    id: "p1",
    active: "t1",
    tabs: [
      { id: "t1", title: "Bible", scroll: 0.25, item: { kind: "bible", position: { translationId: 1, bookCode: "JHN", chapter: 3 } } },
      // A resource this backup does not hold travels as unavailable.
      { id: "t2", title: "Guide", scroll: 0, item: { kind: "resource", resourceId: 5, section: 2 } },
    ],
  },
  focusedPane: "p1",
  closed: [],
};
const snapshot = { version: 1, open: true, pane: "Bible", primary: { translationId: 1, bookCode: "JHN", chapter: 3 }, tabs: layout };
const savedEntry = (index: number) => ({ id: `w${index}`, name: `Study ${index}`, snapshot });

function summary(translationId: number) {
  return {
    notes: {}, resources: {}, commentaries: {}, drafts: {}, translations: { "bible-1": translationId },
    addedNotes: 0, addedNotebooks: 0, addedResources: 0, addedCommentaries: 0, addedDrafts: 0,
    addedHighlights: 0, mergedHistory: 0, addedReadingPositions: 0, addedListeningPositions: 0, listeningIds: {},
  };
}

let program = studyBackupHost(data);

async function openPrivacy(handlers: Handlers) {
  program = studyBackupHost(data);
  app = await mountApp("#/home", {
    get_library: async () => ({ translations: [kjv], position: null }),
    ...program.handlers,
    preview_study_restore: async () => summary(7),
    restore_study: async () => summary(7),
    ...handlers,
  });
  await app.press(app.button("Settings"));
  await app.press(app.button("Privacy & data"));
}

async function writtenBackup(): Promise<string> {
  localStorage.setItem("eluvora-saved-workspaces", JSON.stringify([{ id: "w1", name: "Gospels", snapshot }]));
  localStorage.setItem("eluvora-last-workspace", JSON.stringify({ ...snapshot, open: false }));
  await openPrivacy({});
  await app.press(app.button("Back up study"));
  const call = app.host.calls.find((entry) => entry.command === "save_export")!;
  await app.unmount();
  return program.files.get(call.args.name as string)!;
}

async function chooseFile(text: string) {
  const input = document.querySelector<HTMLInputElement>('input[aria-label="Choose study backup"]')!;
  Object.defineProperty(input, "files", { value: [new File([text], "study.json", { type: "application/json" })], configurable: true });
  await act(async () => input.dispatchEvent(new Event("change", { bubbles: true })));
  await app.settle();
}

const restoreButton = () => [...document.querySelectorAll<HTMLButtonElement>("[data-study-restore] button")].find((button) => /Restore study|Retry settings/.test(button.textContent ?? ""))!;
const includeLast = () => [...document.querySelectorAll("label")].find((label) => label.textContent === "Include last session as a saved workspace")?.querySelector("input");
const storedSaved = () => JSON.parse(localStorage.getItem("eluvora-saved-workspaces") ?? "[]") as Array<{ id: string; name: string; snapshot: typeof snapshot }>;

/** A fresh profile: nothing of the workspace that wrote the file is left. */
function freshProfile() {
  localStorage.removeItem("eluvora-saved-workspaces");
  localStorage.removeItem("eluvora-last-workspace");
  resetWorkspaceStore();
}

describe("workspaces in study backups", () => {
  it("writes the saved workspaces and the last session with backup keys", async () => {
    const file = JSON.parse(await writtenBackup());
    expect(file.version).toBeGreaterThanOrEqual(5);
    expect(file.workspaces.saved.map((entry: { name: string }) => entry.name)).toEqual(["Gospels"]);
    for (const written of [file.workspaces.saved[0].snapshot, file.workspaces.last]) {
      expect(written.primary).toEqual({ translationKey: "bible-1", bookCode: "JHN", chapter: 3 });
      expect(written.tabs.root.tabs.map((tab: { item: unknown }) => tab.item)).toEqual([
        { kind: "bible", position: { translationKey: "bible-1", bookCode: "JHN", chapter: 3 } },
        { kind: "resource", resourceKey: null, section: 2, unavailable: true },
      ]);
    }
  });

  it("a restore in a fresh profile brings them back under the restored ids, once", async () => {
    const text = await writtenBackup();
    const backupId = JSON.parse(text).backupId;
    freshProfile();
    await openPrivacy({});
    await chooseFile(text);
    expect(includeLast()?.checked).toBe(true);
    await app.press(restoreButton());
    expect(document.body.textContent).toContain("Imported 2 workspaces and merged the remaining study data.");
    const saved = storedSaved();
    expect(saved.map((entry) => [entry.id, entry.name])).toEqual([
      [`restored-${backupId}-0`, "Gospels"],
      [`restored-${backupId}-1`, "Last session from backup"],
    ]);
    const tabs = saved[0].snapshot.tabs.root.tabs;
    expect(tabs.map((tab) => tab.item)).toEqual([
      { kind: "bible", position: { translationId: 7, bookCode: "JHN", chapter: 3 } },
      { kind: "resource", resourceId: null, section: 2, unavailable: true },
    ]);
    expect(saved[0].snapshot.primary).toEqual({ translationId: 7, bookCode: "JHN", chapter: 3 });

    // The same file again adds nothing.
    await chooseFile(text);
    await app.press(restoreButton());
    expect(document.body.textContent).toContain("Imported 0 workspaces");
    expect(storedSaved()).toHaveLength(2);
  });

  it("warns before a restore that would pass 50 saved workspaces, until the last session is left out", async () => {
    const text = await writtenBackup();
    freshProfile();
    localStorage.setItem("eluvora-saved-workspaces", JSON.stringify(Array.from({ length: 49 }, (_, index) => savedEntry(index))));
    await openPrivacy({});
    await chooseFile(text);
    const warning = "These layouts would exceed the 50-workspace limit. Uncheck the last session or remove saved layouts before restoring.";
    expect(document.body.textContent).toContain(warning);
    expect(restoreButton().disabled).toBe(true);
    await app.press(includeLast());
    expect(document.body.textContent).not.toContain(warning);
    await app.press(restoreButton());
    expect(storedSaved()).toHaveLength(50);
  });

  it("refuses a file whose workspace tab names a Bible the file does not hold", async () => {
    const file = JSON.parse(await writtenBackup());
    file.workspaces.saved[0].snapshot.tabs.root.tabs[0].item.position.translationKey = "bible-9";
    freshProfile();
    await openPrivacy({});
    await chooseFile(JSON.stringify(file));
    expect(document.querySelector('[role="alert"]')?.textContent).toBe("A workspace tab refers to a missing Bible.");
    expect(app.host.calls.map((call) => call.command)).not.toContain("preview_study_restore");
  });
});
