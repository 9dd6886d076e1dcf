// The Sermons page on the shell's stores, the bridge stubbed.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountApp, type MountedApp } from "../test/mountApp";
import { newProject } from "./sermonProject";

const grace = newProject("Grace", 1, "sermon-1");

let app: MountedApp;
beforeEach(() => {
  vi.stubGlobal("fetch", async () => new Response(null, { status: 503 }));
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
      get_personal_library: async () => ({ plans: [], bookmarks: [], sermons: [grace] }),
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
