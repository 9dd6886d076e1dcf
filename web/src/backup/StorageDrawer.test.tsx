// The storage drawer from the compact navigation's "More" drawer, the bridge stubbed: sizes in
// megabytes, the three lists, a confirmed removal of each kind through its command, a failed
// usage read with its retry.
import type { MediaItem } from "../native/types";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";

let app: MountedApp;
beforeEach(() => {
  // The compact layout, whose "More" drawer holds the way to the storage drawer.
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: query === "(max-width: 767px)", media: query, addEventListener() {}, removeEventListener() {} }));
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
});

const bible = { id: 7, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books: [] };
const recording: MediaItem = { id: "m1", kind: "audio", name: "John 3", fileName: "a.mp3", mimeType: "audio/mpeg", bytes: 3_670_016, source: "", attribution: "", createdAt: 1, passage: null, verseTimings: [], available: true };
const usage = { databaseBytes: 12_582_912, device: null, mediaBytes: 3_670_016 };

async function openStorage(handlers: Record<string, (args: Record<string, unknown>) => unknown>) {
  app = await mountApp("#/home", {
    get_library: async () => ({ translations: [bible], position: null }),
    get_media_library: async () => [recording],
    get_study_resources: async () => [{ id: 4, name: "Romans notes.pdf", createdAt: 1, format: "pdf" }],
    get_storage_usage: async () => usage,
    remove_bible: async () => null,
    delete_media_file: async () => null,
    delete_study_resource: async () => null,
    ...handlers,
  });
  await app.press(app.button("More"));
  await app.press(app.button("Storage"));
}

const drawer = () => document.querySelector("[data-storage-drawer]");
const removeButton = (name: string) => document.querySelector<HTMLButtonElement>(`[data-storage-drawer] button[aria-label="Remove: ${name}"]`);

describe("the storage drawer", () => {
  it("shows the sizes in megabytes and never a free-space line on the desktop", async () => {
    await openStorage({});
    const text = drawer()?.textContent ?? "";
    expect(text).toContain("Bible and study database: 12.0 MB");
    expect(text).toContain("Audio and video: 3.5 MB");
    expect(text).not.toContain("Free on device");
    expect(text).toContain("King James VersionKJV");
    expect(text).toContain("John 33.5 MB");
    expect(text).toContain("Romans notes.pdf");
  });

  it.each([
    ["King James Version", "remove_bible", { translationId: 7 }],
    ["John 3", "delete_media_file", { id: "m1" }],
    ["Romans notes.pdf", "delete_study_resource", { id: 4 }],
  ])("removes %s after the confirmation and reads the usage again", async (name, command, args) => {
    await openStorage({});
    await app.press(removeButton(name));
    expect(document.body.textContent).toContain(`${name}. Your notes stay available. Reinstall the matching Bible to reconnect passage links and highlights.`);
    expect(app.host.calls.some((call) => call.command === command)).toBe(false);
    const usageReads = app.host.calls.filter((call) => call.command === "get_storage_usage").length;
    await app.press([...document.querySelectorAll<HTMLButtonElement>('[role="alertdialog"] button')].find((b) => b.textContent === "Remove"));
    expect(app.host.calls.find((call) => call.command === command)?.args).toEqual(args);
    expect(app.host.calls.filter((call) => call.command === "get_storage_usage").length).toBe(usageReads + 1);
  });

  it("shows a removal's refusal in the drawer", async () => {
    await openStorage({ delete_study_resource: async () => { throw new Error("This resource is no longer in your library."); } });
    await app.press(removeButton("Romans notes.pdf"));
    await app.press([...document.querySelectorAll<HTMLButtonElement>('[role="alertdialog"] button')].find((b) => b.textContent === "Remove"));
    expect(drawer()?.querySelector('[role="alert"]')?.textContent).toBe("This resource is no longer in your library.");
  });

  it("offers Retry after a failed usage read and shows the sizes once it succeeds", async () => {
    let fail = true;
    await openStorage({
      get_storage_usage: async () => {
        if (fail) throw new Error("Missing media directory.");
        return usage;
      },
    });
    expect(drawer()?.querySelector('[role="alert"]')?.textContent).toContain("Missing media directory.");
    fail = false;
    await act(async () => {});
    await app.press([...(drawer()?.querySelectorAll("button") ?? [])].find((b) => b.textContent === "Retry"));
    expect(drawer()?.textContent).toContain("Bible and study database: 12.0 MB");
  });
});
