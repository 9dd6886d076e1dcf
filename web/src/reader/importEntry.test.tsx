// The reader's way into the import dialog, and what the dialog says when the imported translation
// is missing from the reloaded library.
import { act } from "react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { Translation } from "../native/types";
import { mountApp, type MountedApp } from "../test/mountApp";
import { para, verse } from "./testNodes";

const imported: Translation = {
  id: 9, name: "Imported Bible", abbreviation: "IMP", language: "en", attribution: "", direction: "ltr",
  books: [{ code: "MRK", name: "Mark", chapters: [1] }],
};

let app: MountedApp;
beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await app.unmount();
  vi.unstubAllGlobals();
});

it("the empty library's Import a Bible opens the dialog; an imported translation missing from the library can be opened again without importing again", async () => {
  let translations: Translation[] = [];
  const imports: unknown[] = [];
  app = await mountApp("#/bible", {
    get_library: async () => ({ translations, position: null }),
    get_chapter: async () => ({ number: 1, content: [para("p", verse("1"), "The beginning.")] }),
    import_json_bible: async (args) => {
      imports.push(args);
      return 9;
    },
  });
  expect(app.container.textContent).toContain("Your Bible, close at hand");
  await app.press(app.button("Import a Bible"));
  const dialog = () => document.querySelector<HTMLElement>("[role=dialog]");
  expect(dialog()?.textContent).toContain("Add a Bible");

  const chooser = dialog()!.querySelector<HTMLInputElement>("input[type=file]")!;
  Object.defineProperty(chooser, "files", { configurable: true, value: [new File(['{"books":[]}'], "imported.json")] });
  await act(async () => chooser.dispatchEvent(new Event("change", { bubbles: true })));
  await app.settle();
  await app.type(dialog()!.querySelector("input[placeholder='Berean Standard Bible']"), "Imported Bible");
  await app.type(dialog()!.querySelector("input[placeholder='BSB']"), "IMP");
  await app.press(dialog()!.querySelector("button[type=submit]"));
  expect(imports).toHaveLength(1);
  expect(dialog()?.textContent).toContain("The import completed, but the translation could not be loaded. Retry opening it.");

  translations = [imported];
  await app.press(app.button("Open imported Bible"));
  expect(imports).toHaveLength(1);
  expect(dialog()).toBeNull();
  expect(app.container.querySelector("[data-page-screen=Bible] [data-chapter-heading]")?.textContent).toBe("Mark 1");
});
