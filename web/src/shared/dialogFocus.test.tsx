// The screens' own dialogs hold the keyboard as a person expects: opened from a button, the focus
// is on the field one types in at once (else the first control), Tab and Shift+Tab go round inside
// it, Escape closes it and the focus goes back to the button. The opener is pressed as the web
// view presses it: a pointer press that leaves the focus on the page (so the dialog library's own
// return, to what had the focus, would land on the page).
import { act, useState, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Note, Translation } from "../native/types";
import { AppPreferencesProvider } from "../preferences/AppPreferencesProvider";
import { defaultAppPreferences } from "../preferences/appPreferences";
import { para, verse } from "../reader/testNodes";
import type { SelectedVerse } from "../reader/verseActions";
import { NoteLinkDialog } from "../notes/NoteLinkDialog";
import { PassageChooser } from "../notes/PassageChooser";
import { GuidedPrayerDialog } from "../personal/daily/GuidedPrayerDialog";
import { NewPlanDialog } from "../personal/PlansScreen";
import { VerseCardDialog } from "../personal/VerseCardDialog";
import { NewSermonDialog, QuotationDialog } from "../sermons/SermonsScreen";
import { HelpSection } from "../settings/sections/HelpSection";
import { CommentaryImportDialog } from "../study/commentaries/CommentaryImportDialog";
import { installFakeHost, tick, type FakeHost } from "../test/fakeHost";
import { createShellStores, ShellStoresContext } from "./ShellStores";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const web: Translation = {
  id: 7, name: "World English Bible", abbreviation: "WEB", language: "en", attribution: "", direction: "ltr",
  books: [{ code: "JHN", name: "John", chapters: [1, 2, 3] }],
};
const chapter = async () => ({ number: 3, content: [para("p", verse("16"), "For God so loved the world. ", verse("17"), "Not to judge the world. ")] });
const note: Note = { id: 4, linkKey: "note-4", title: "Hope", plainText: "An anchor of the soul." } as unknown as Note;
const opened: SelectedVerse[] = [{ translationId: 7, bookCode: "JHN", chapter: 3, bookName: "John", abbreviation: "WEB", direction: "ltr", language: "en", verse: "16", text: "For God so loved the world." }];
const never = () => new Promise<never>(() => {});

// Each dialog as its screen opens it, and the control the focus should start on.
const dialogs: { name: string; dialog: (close: () => void) => ReactNode; first: string }[] = [
  { name: "the passage chooser", dialog: (close) => <PassageChooser translations={[web]} mode="quote" onChoose={async () => {}} onClose={close} loadChapter={chapter} />, first: "select[aria-label='Passage Bible']" },
  { name: "Link to a note", dialog: (close) => <NoteLinkDialog notes={[note]} selfId={null} onChoose={() => {}} onClose={close} />, first: "input[aria-label='Find a note to link']" },
  { name: "Start a reading plan", dialog: (close) => <NewPlanDialog translations={[web]} today="2026-12-18" busy={false} onClose={close} onStart={never} />, first: "input[maxlength='120']" },
  { name: "Guided prayer", dialog: (close) => <GuidedPrayerDialog date="2026-12-18" onClose={close} />, first: "footer button:not([disabled])" },
  { name: "the verse card", dialog: (close) => <VerseCardDialog verses={opened} onClose={close} />, first: "header button" },
  { name: "New sermon project", dialog: (close) => <NewSermonDialog busy={false} onCancel={close} onCreate={never} />, first: "input[maxlength='120']" },
  { name: "Add quotation", dialog: (close) => <QuotationDialog onCancel={close} onAdd={() => {}} />, first: "textarea" },
];

function Screen({ dialog }: { dialog: (close: () => void) => ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <input aria-label="Behind the dialog" />
      <button type="button" data-opener onClick={() => setOpen(true)}>Open</button>
      {open && dialog(() => setOpen(false))}
    </>
  );
}

let root: Root;
let container: HTMLElement;
let host: FakeHost;
const settle = async () => {
  for (let round = 0; round < 8; round += 1) await act(async () => await tick());
};
const shown = () => document.querySelector<HTMLElement>("[role=dialog]");
const tabbable = (scope: Element) =>
  [...scope.querySelectorAll<HTMLElement>("button, input, select, textarea, a[href], [tabindex]")].filter(
    (element) => !element.hasAttribute("disabled") && element.tabIndex >= 0 && !element.closest("[hidden], [inert]") && !element.closest("fieldset:disabled"),
  );
const escape = async () => {
  await act(async () => void (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));
  await settle();
};

async function render(screen: ReactNode) {
  const stores = createShellStores();
  await stores.library.reload();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () =>
    root.render(
      <AppPreferencesProvider initial={defaultAppPreferences}>
        <ShellStoresContext.Provider value={stores}>
          {screen}
        </ShellStoresContext.Provider>
      </AppPreferencesProvider>,
    ),
  );
}
async function press(opener: HTMLElement) {
  await act(async () => {
    opener.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    opener.click();
  });
  await settle();
  expect(shown()).not.toBeNull();
  return opener;
}
async function open(dialog: (close: () => void) => ReactNode) {
  await render(<Screen dialog={dialog} />);
  return press(container.querySelector<HTMLButtonElement>("[data-opener]")!);
}

beforeEach(() => {
  host = installFakeHost({ get_library: async () => ({ translations: [web], position: null }), get_chapter: chapter });
});
afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  host.remove();
  vi.restoreAllMocks();
});

describe.each(dialogs)("$name", ({ dialog, first }) => {
  it("opens with the focus on its first field or control", async () => {
    await open(dialog);
    expect(document.activeElement).toBe(shown()!.querySelector(first));
  });

  it("keeps Tab and Shift+Tab inside", async () => {
    await open(dialog);
    const inside = tabbable(shown()!);
    // Tab from the last control lands on the guard after the dialog, which hands the focus round.
    const guards = [...document.querySelectorAll<HTMLElement>("[data-base-ui-focus-guard]")];
    expect(guards.length).toBeGreaterThanOrEqual(2);
    await act(async () => guards.at(-1)!.focus());
    expect(document.activeElement).toBe(inside[0]);
    await act(async () => guards[0].focus());
    expect(document.activeElement).toBe(inside.at(-1));
  });

  it("closes with Escape and gives the focus back to what opened it", async () => {
    const opener = await open(dialog);
    await escape();
    expect(shown()).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});

// Dialogs on the dialog library that come with their own button.
const withButtons: { name: string; screen: ReactNode; button: string }[] = [
  { name: "Add commentary JSON", screen: <CommentaryImportDialog disabled={false} onFile={() => {}} />, button: "Add commentary JSON" },
  { name: "the licences", screen: <HelpSection />, button: "View licences" },
];

it.each(withButtons)("$name gives the focus back to its button after Escape", async ({ screen, button }) => {
  await render(screen);
  const opener = [...container.querySelectorAll("button")].find((element) => element.textContent?.trim() === button)!;
  await press(opener);
  expect(shown()!.contains(document.activeElement)).toBe(true);
  await escape();
  expect(shown()).toBeNull();
  expect(document.activeElement).toBe(opener);
});
