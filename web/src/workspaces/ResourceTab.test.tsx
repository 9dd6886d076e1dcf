// A PDF in a resource tab: the tab opens it at its own page and place, and the place the user
// scrolls to is written back into the tab. The PDF viewer stands in for pdf.js, which needs a
// real canvas; it shows the target it is given and reports a place as the real one does.
import type { StudyResourceItem } from "../documents/studyResource";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Translation } from "../native/types";
import { para, verse } from "../reader/testNodes";
import { mountApp, type MountedApp } from "../test/mountApp";
import { resetWorkspaceStore } from "./workspaceStore";

vi.mock("../documents/PdfViewer", () => ({
  PdfViewer: ({ target, onPlace }: { target: { page: number; top: number } | null; onPlace?: (page: number, top: number) => void }) => (
    <div data-fake-pdf="" data-page={target?.page} data-top={target?.top}>
      <button type="button" onClick={() => onPlace?.(5, 0.25)}>
        Scroll to page 5
      </button>
    </div>
  ),
}));

const kjv: Translation = { id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books: [{ code: "JHN", name: "John", chapters: [3] }] };
const manual: StudyResourceItem = { id: 7, name: "Field manual.pdf", createdAt: 0, format: "pdf" };

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
  resetWorkspaceStore();
});
afterEach(async () => {
  await app?.unmount();
  vi.unstubAllGlobals();
});

const bible = { id: "b1", title: "Bible", scroll: 0, item: { kind: "bible", position: { translationId: 1, bookCode: "JHN", chapter: 3 } } };
const snapshot = (resource: Record<string, unknown>) => ({
  version: 1,
  open: true,
  pane: "Bible",
  tabs: { version: 1, root: { kind: "pane", id: "A", tabs: [bible, { id: "r1", title: "Resources", scroll: 0, item: resource }], active: "r1" }, focusedPane: "A", closed: [] },
});

describe("a PDF in a resource tab", () => {
  it.each([
    ["its page and place", { kind: "resource", resourceId: 7, section: 2, pdfTop: 0.4 }, ["3", "0.4"]],
    ["its page, at the top without a stored place", { kind: "resource", resourceId: 7, section: 2 }, ["3", "0"]],
  ])("opens at %s, and keeps the place scrolled to", async (_name, resource, expected) => {
    localStorage.setItem("eluvora-last-workspace", JSON.stringify(snapshot(resource)));
    app = await mountApp("#/bible/split", {
      get_library: async () => ({ translations: [kjv], position: { translationId: 1, bookCode: "JHN", chapter: 3 } }),
      get_chapter: async () => ({ number: 3, content: [para("p", verse("1"), "In the beginning.")] }),
      get_study_resources: async () => [manual],
      get_study_resource: async () => ({ ...manual, text: "", document: { format: "pdf", data: "JVBERi0=", sections: [] } }),
    });
    await vi.waitFor(() => expect(document.querySelector("[data-fake-pdf]")).not.toBeNull());
    const pdf = document.querySelector<HTMLElement>("[data-fake-pdf]")!;
    expect([pdf.dataset.page, pdf.dataset.top]).toEqual(expected);

    await app.press([...pdf.querySelectorAll("button")].find((button) => button.textContent?.includes("page 5")));
    await act(async () => new Promise((resolve) => setTimeout(resolve, 300)));
    await act(async () => window.dispatchEvent(new Event("pagehide")));
    const stored = JSON.parse(localStorage.getItem("eluvora-last-workspace")!);
    expect(stored.tabs.root.tabs[1].item).toEqual({ kind: "resource", resourceId: 7, section: 4, pdfTop: 0.25 });
  });

  it("keeps a resource that is gone selected, with its notice, until the user clears it", async () => {
    localStorage.setItem("eluvora-last-workspace", JSON.stringify(snapshot({ kind: "resource", resourceId: 99, section: 3 })));
    app = await mountApp("#/bible/split", {
      get_library: async () => ({ translations: [kjv], position: { translationId: 1, bookCode: "JHN", chapter: 3 } }),
      get_chapter: async () => ({ number: 3, content: [para("p", verse("1"), "In the beginning.")] }),
      get_study_resources: async () => [manual],
      get_study_resource: async (args) => {
        if (args.id !== 7) throw new Error("That resource is not in your library.");
        return { ...manual, text: "", document: { format: "pdf", data: "JVBERi0=", sections: [] } };
      },
    });
    const notice = "The saved resource is no longer in your library. Choose another resource or add its file again.";
    await vi.waitFor(() => expect(document.body.textContent).toContain(notice));
    expect(document.querySelector("[data-fake-pdf]")).toBeNull();
    await act(async () => window.dispatchEvent(new Event("pagehide")));
    expect(JSON.parse(localStorage.getItem("eluvora-last-workspace")!).tabs.root.tabs[1].item).toEqual({ kind: "resource", resourceId: 99, section: 3 });

    await app.press(app.button("Clear missing resource"));
    await vi.waitFor(() => expect(document.querySelector("[data-fake-pdf]")).not.toBeNull());
    expect(document.body.textContent).not.toContain(notice);
    await act(async () => window.dispatchEvent(new Event("pagehide")));
    expect(JSON.parse(localStorage.getItem("eluvora-last-workspace")!).tabs.root.tabs[1].item).toEqual({ kind: "resource", resourceId: 7, section: 0 });
  });
});
