// The Sermons page on the shell's stores, the bridge stubbed.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Note } from "../native/types";
import { mountApp, type MountedApp } from "../test/mountApp";
import { newProject } from "./sermonProject";

const grace = newProject("Grace", 1, "sermon-1");

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
});

const titleField = () => app.container.querySelector<HTMLInputElement>("input[aria-label='Sermon title']");
const commands = () => app.host.calls.map((call) => call.command);

describe("closing the window with a sermon being typed", () => {
  it.each([
    ["the save succeeds: the typed title is saved, then the window goes", true],
    ["the save fails: the window stays open with the reason and the typing kept", false],
  ])("%s", async (_name, saves) => {
    const saved: Array<{ kind: string; item: { title: string } }> = [];
    app = await mountApp("#/notes/sermons", {
      get_personal_library: async () => ({ plans: [], bookmarks: [], sermons: [{ ...grace }] }),
      save_personal_item: async (args) => {
        if (!saves) throw new Error("The disk is full.");
        saved.push(args.entry as (typeof saved)[number]);
        return null;
      },
      "window.destroy": async () => null,
    });
    await app.press(app.button("Grace0 quotations · 0 linked notes"));
    await app.type(titleField(), "Grace upon grace");
    // The close comes well inside the 600 ms pause, so only the close flush can have saved.
    await app.host.requestClose();
    await app.settle();
    if (saves) {
      expect(saved.map((entry) => [entry.kind, entry.item.title])).toEqual([["sermon", "Grace upon grace"]]);
      expect(commands().indexOf("save_personal_item")).toBeLessThan(commands().indexOf("window.destroy"));
    } else {
      expect(commands()).not.toContain("window.destroy");
      expect(document.body.textContent).toContain("The window stayed open because pending reading or study work could not be saved: The disk is full.");
      expect(titleField()?.value).toBe("Grace upon grace");
    }
  });
});

const note = (id: number, linkKey: string, title: string): Note => ({
  id, linkKey, title, translationId: null, bookCode: null, chapter: null, verses: [], bookName: null, abbreviation: null, language: null, direction: null,
  tags: [], notebookId: null, content: { type: "doc", content: [] }, plainText: "", createdAt: 1, updatedAt: 1,
});

async function choose(select: HTMLSelectElement | null, value: string) {
  await act(async () => {
    select!.value = value;
    select!.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await app.settle();
}

describe("a sermon's linked notes and resources", () => {
  const rows = (section: string) =>
    [...app.container.querySelectorAll(`section[aria-label='${section}'] li button:first-child`)].map((button) => `${button.textContent}${(button as HTMLButtonElement).disabled ? " (disabled)" : ""}`);
  const offered = (label: string) => [...app.container.querySelectorAll(`select[aria-label='${label}'] option`)].slice(1).map((option) => option.textContent);

  it("shows attached and missing items, offers only the rest, and saves what is attached and detached", async () => {
    const saved: Array<{ noteKeys: string[]; resourceIds: number[] }> = [];
    let resourcesFail = true;
    app = await mountApp("#/notes/sermons", {
      get_notes: async () => [note(1, "k1", "Grace study"), note(2, "k2", ""), note(3, "", "Not linkable")],
      get_personal_library: async () => ({ plans: [], bookmarks: [], sermons: [{ ...grace, noteKeys: ["k1", "gone"], resourceIds: [7, 99] }] }),
      get_study_resources: async () => {
        if (resourcesFail) throw new Error("The resources could not be read.");
        return [{ id: 7, name: "Commentary.pdf", createdAt: 1, format: "pdf" }, { id: 8, name: "Word studies.md", createdAt: 1, format: "text" }];
      },
      save_personal_item: async (args) => {
        saved.push((args.entry as { item: (typeof saved)[number] }).item);
        return null;
      },
    });
    await app.press(app.button("Grace0 quotations · 2 linked notes"));
    // A project with links but no manuscript opens on its preparation.
    expect(rows("Linked notes")).toEqual(["Grace study", "Note unavailable (disabled)"]);
    expect(offered("Attach study note")).toEqual(["Untitled note"]);
    expect(app.container.querySelector("section[aria-label='Resources'] [role=alert]")?.textContent).toContain("The resources could not be read.");
    expect(rows("Resources")).toEqual(["Resource unavailable (disabled)", "Resource unavailable (disabled)"]);

    resourcesFail = false;
    await app.press(app.button("Retry resources"));
    expect(rows("Resources")).toEqual(["Commentary.pdf", "Resource unavailable (disabled)"]);
    expect(offered("Attach sermon resource")).toEqual(["Word studies.md"]);

    await choose(app.container.querySelector("select[aria-label='Attach study note']"), "k2");
    await choose(app.container.querySelector("select[aria-label='Attach sermon resource']"), "8");
    await app.press(app.button("Detach Grace study"));
    await app.press(app.button("Detach resource"));
    expect(rows("Linked notes")).toEqual(["Note unavailable (disabled)", "Untitled note"]);
    expect(offered("Attach study note")).toEqual(["Grace study"]);
    await app.press(app.button("Save sermon"));
    // On a slow machine the editor's own delayed save can store a state between the changes
    // above; what "Save sermon" stores last is the whole change.
    expect(saved.length).toBeGreaterThan(0);
    const { noteKeys, resourceIds } = saved.at(-1)!;
    expect({ noteKeys, resourceIds }).toEqual({ noteKeys: ["gone", "k2"], resourceIds: [7, 8] });
  });
});

describe("exporting the manuscript", () => {
  const written = { ...grace, title: "  Grace  ", manuscript: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "In the beginning" }] }] } };

  it.each([
    ["saved: the file goes to the export folder under the sermon's name", null, "Word document saved"],
    ["refused: the reason is shown", "The folder is read-only.", "Could not export the manuscript: The folder is read-only."],
  ])("%s", async (_name, failure, shown) => {
    const exports: Array<{ name: string; contents: string }> = [];
    app = await mountApp("#/notes/sermons", {
      get_personal_library: async () => ({ plans: [], bookmarks: [], sermons: [written] }),
      save_export: async (args) => {
        if (failure) throw new Error(failure);
        exports.push(args as (typeof exports)[number]);
        return "/home/user/Documents/sermon-Grace.docx";
      },
    });
    await app.press(app.container.querySelector("ul[aria-label='Sermon projects'] button"));
    // The manuscript editor loads on demand; under load that takes a while.
    await vi.waitFor(() => expect(app.button("Export Word")?.disabled).toBe(false), { timeout: 15_000 });
    await app.press(app.button("Export Word"));
    await vi.waitFor(() => expect(document.body.textContent).toContain(shown), { timeout: 15_000 });
    if (!failure) {
      expect(exports.map((entry) => entry.name)).toEqual(["sermon-Grace.docx"]);
      expect(Buffer.from(exports[0].contents, "base64").subarray(0, 2).toString()).toBe("PK");
      expect(document.body.textContent).toContain("/home/user/Documents/sermon-Grace.docx");
    }
  });
});
