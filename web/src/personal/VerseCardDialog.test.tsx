// The verse card editor with the bridge stubbed: the Bible version switch, the quotation actions
// of its menu, and the text and background styling controls.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Translation } from "../native/types";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../preferences/appPreferences";
import type { SelectedVerse } from "../reader/verseActions";
import { para, verse } from "../reader/testNodes";
import { createShellStores, ShellStoresContext } from "../shared/ShellStores";
import { notify } from "../shared/notifications";
import { installFakeHost, tick, type FakeHost, type Handlers } from "../test/fakeHost";
import { VerseCardDialog } from "./VerseCardDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const john = [{ code: "JHN", name: "John", chapters: [3] }];
const kjv: Translation = { id: 1, name: "King James Version", abbreviation: "KJV", language: "en", attribution: "", direction: "ltr", books: john };
const web: Translation = { id: 2, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr", books: [{ code: "JHN", name: "Yohannes", chapters: [3] }] };
const noJohn: Translation = { id: 3, name: "Psalter", abbreviation: "PSA", language: "en", attribution: "", direction: "ltr", books: [{ code: "PSA", name: "Psalms", chapters: [23] }] };
const opened: SelectedVerse[] = ["16", "17"].map((label) => ({
  translationId: 1, bookCode: "JHN", chapter: 3, bookName: "John", abbreviation: "KJV", direction: "ltr", language: "en", verse: label, text: `King James ${label}.`,
}));

let root: Root;
let container: HTMLElement;
let host: FakeHost;
let errors: string[];
const settle = async () => {
  for (let round = 0; round < 6; round += 1) await act(async () => await tick());
};
const press = async (element: Element | null | undefined) => {
  if (!element) throw new Error("Nothing to press.");
  await act(async () => (element as HTMLElement).click());
  await settle();
};
const button = (text: string) => [...document.querySelectorAll("button")].find((b) => b.textContent?.trim() === text);
const menuItem = (text: string) => [...document.querySelectorAll("[role=menuitem]")].find((item) => item.textContent === text);
const version = () => document.querySelector<HTMLSelectElement>("select")!;
async function choose(value: number) {
  await act(async () => {
    version().value = String(value);
    version().dispatchEvent(new Event("change", { bubbles: true }));
  });
  await settle();
}
async function quotationMenu(item: string) {
  await press(button("More actions"));
  await press(menuItem(item));
}

async function mount(handlers: Handlers, onClose = () => {}) {
  host = installFakeHost({ get_library: async () => ({ translations: [kjv, web, noJohn], position: null }), ...handlers });
  const stores = createShellStores();
  await stores.library.reload();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () =>
    root.render(
      <AppPreferencesProvider initial={defaultAppPreferences}>
        <ShellStoresContext.Provider value={stores}>
          <VerseCardDialog verses={opened} onClose={onClose} />
        </ShellStoresContext.Provider>
      </AppPreferencesProvider>,
    ),
  );
  await settle();
}

beforeEach(() => {
  errors = [];
  vi.spyOn(notify, "error").mockImplementation((text: string) => errors.push(text));
  vi.spyOn(notify, "saved").mockImplementation(() => 0);
  vi.spyOn(notify, "success").mockImplementation(() => 0);
});
afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host.remove();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const webChapter = (...labels: string[]) => async () => ({ number: 3, content: [para("p", ...labels.flatMap((label) => [verse(label), `World ${label}. `]))] });

describe("the verse card's Bible version", () => {
  it("offers the Bibles that hold the chapter, quotes another one and goes back to the verses it was opened with", async () => {
    await mount({ get_chapter: webChapter("15", "16", "17"), save_export: async () => "/home/u/Downloads/eluvora-JHN-3-16-17.md" });
    expect([...version().options].map((option) => [option.textContent, option.disabled])).toEqual([["KJV · King James Version", false], ["WEB · World English Bible", false]]);
    await choose(2);
    expect(host.calls.find((call) => call.command === "get_chapter")?.args).toEqual({ position: { translationId: 2, bookCode: "JHN", chapter: 3 } });
    await quotationMenu("Save quotation");
    const saved = host.calls.filter((call) => call.command === "save_export").map((call) => call.args);
    expect(saved).toEqual([{ name: "eluvora-JHN-3-16-17.md", contents: "16 World 16.\n\n17 World 17.\n\n— Yohannes 3:16–17 (WEB)" }]);
    expect(notify.saved).toHaveBeenCalledWith("/home/u/Downloads/eluvora-JHN-3-16-17.md", "Quotation saved");

    const copied: string[] = [];
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText: async (text: string) => void copied.push(text) } });
    await choose(1);
    await quotationMenu("Copy quotation");
    expect(copied).toEqual(["16 King James 16.\n\n17 King James 17.\n\n— John 3:16–17 (KJV)"]);
    expect(errors).toEqual([]);
  });

  it("keeps the verses it has when the other Bible lacks one of them", async () => {
    await mount({ get_chapter: webChapter("15", "16"), save_export: async () => "/d/x.md" });
    await choose(2);
    expect(errors).toEqual(["This passage is unavailable in that Bible version."]);
    expect(version().value).toBe("1");
    await quotationMenu("Save quotation");
    expect(host.calls.find((call) => call.command === "save_export")?.args.contents).toBe("16 King James 16.\n\n17 King James 17.\n\n— John 3:16–17 (KJV)");
  });
});

describe("the verse card's quotation actions", () => {
  it.each([
    ["a refused clipboard", () => ({ writeText: async () => Promise.reject(new Error("denied")) }), "Copy quotation", "The clipboard could not be opened. Save the quotation instead."],
    ["a refused save", () => ({ writeText: async () => {} }), "Save quotation", "The Downloads folder is full."],
  ])("%s is reported and the card stays open", async (_what, clipboard, action, message) => {
    vi.stubGlobal("navigator", { ...navigator, clipboard: clipboard() });
    await mount({ save_export: async () => Promise.reject(new Error("The Downloads folder is full.")) });
    await quotationMenu(action);
    expect(errors).toEqual([message]);
    expect(document.querySelector("[role=dialog]")).not.toBeNull();
    expect(button("More actions")?.disabled).toBe(false);
  });
});

it("Escape closes the card, but only the menu while the menu is open", async () => {
  const onClose = vi.fn();
  await mount({}, onClose);
  const escape = () => act(async () => void document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));
  await press(button("More actions"));
  expect(menuItem("Copy quotation")).toBeDefined();
  await escape();
  await settle();
  expect(onClose).not.toHaveBeenCalled();
  expect(menuItem("Copy quotation")).toBeUndefined();
  await escape();
  expect(onClose).toHaveBeenCalledTimes(1);
});

describe("the verse card's styling", () => {
  const tab = (name: string) => press([...document.querySelectorAll("[role=tab]")].find((element) => element.textContent === name));
  const field = (label: string) => [...document.querySelectorAll("label")].find((element) => element.textContent?.startsWith(label))?.querySelector("input");
  const preview = () => document.querySelector<HTMLElement>("[data-verse-card]")!.parentElement!.style;
  async function set(label: string, value: string) {
    const input = field(label)!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await settle();
  }
  async function textColor() {
    await tab("Text");
    return field("Text color")!.value;
  }

  it("a solid colour sets the readable text colour, and the gradient starts from its own colours", async () => {
    await mount({});
    await tab("Background");
    expect(field("Background color")!.value).toBe("#f2e8d8");
    await set("Background color", "#22232a");
    expect(preview().backgroundColor).toBe("#22232a");
    expect(await textColor()).toBe("#ffffff");
    await tab("Background");
    await press(button("Gradient"));
    expect([field("Start color")!.value, field("End color")!.value, field("Background color")]).toEqual(["#e1e6ce", "#b8c9aa", undefined]);
    expect(preview().backgroundImage).toBe("linear-gradient(135deg, #e1e6ce, #b8c9aa)");
    expect(await textColor()).toBe("#253225");
    await tab("Background");
    await press(button("Solid"));
    expect([field("Background color")!.value, await textColor()]).toEqual(["#f2e8d8", "#181818"]);
  });

  it("Reset styling brings back the chosen template's text and keeps the background", async () => {
    await mount({});
    await press(document.querySelector("button[aria-label=Nightfall]"));
    await tab("Text");
    await set("Text size", "40");
    await set("Text color", "#ff0000");
    await press([...document.querySelectorAll("label")].find((label) => label.textContent === "Bold")?.querySelector("input"));
    expect([field("Text size")!.value, field("Text color")!.value]).toEqual(["40", "#ff0000"]);
    await press(button("Reset styling"));
    expect([field("Text size")!.value, field("Text color")!.value, field("Italic")!.checked]).toEqual(["68", "#f3edec", true]);
    expect(preview().backgroundImage).toBe("linear-gradient(135deg, #253451, #161c30)");
  });
});

it("draws the card as it opens", async () => {
  await mount({});
  // The test document's canvas has no drawing surface, so the drawing, once tried, says so.
  expect(document.querySelector("[role=dialog] [role=alert]")?.textContent).toBe("This device could not create an image. You can still copy the quotation.");
  expect(button("Save image")?.disabled).toBe(true);
});
