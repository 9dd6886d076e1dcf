// The notes backup restore from Settings, the bridge stubbed: a file the interface refuses
// never reaches the native side; an accepted one is restored after confirmation.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";
import { checkNotesBackupText } from "./NotesBackupControls";

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
});

const backup = (notes: unknown[], format = "eluvora-notes", version: unknown = 1) => JSON.stringify({ format, version, notes });

describe("the notes backup file check", () => {
  it.each([
    ["2,001 notes", backup(Array.from({ length: 2001 }, () => ({})))],
    ["another format", backup([], "Eluvora-notes")],
    ["version 2", backup([], "eluvora-notes", 2)],
    ["a list in place of the object", "[]"],
  ])("refuses %s before any native call", (_, text) => {
    expect(() => checkNotesBackupText(text)).toThrow("Choose an Eluvora notes backup.");
  });

  it("restores a file after confirmation and says how many notes were added", async () => {
    const text = backup([{ title: "t", content: {}, createdAt: 1, updatedAt: 1 }]);
    app = await mountApp("#/home", { restore_notes: async () => ({ added: 1, skipped: 0 }) });
    await app.press(app.button("Settings"));
    await app.press(app.button("Privacy & data"));
    const input = document.querySelector<HTMLInputElement>('input[aria-label="Choose notes backup"]')!;
    Object.defineProperty(input, "files", { value: [new File([text], "notes.json")], configurable: true });
    await act(async () => input.dispatchEvent(new Event("change", { bubbles: true })));
    await app.settle();
    expect(document.querySelector('[aria-label="Restore your notes?"]')?.textContent).toContain("Add 1 notes from notes.json.");
    await app.press(app.button("Restore notes"));
    expect(app.host.calls.find((call) => call.command === "restore_notes")?.args).toEqual({ contents: text });
    expect(document.querySelector('[aria-label="Restore your notes?"]')).toBeNull();
  });
});
